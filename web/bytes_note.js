// What the page says when a query's letter beyond ASCII meets tables that
// write such letters in other bytes (a file or a sheet saved in Latin-1):
// the letter typed in the editor is UTF-8, two bytes or more, and never
// matches the tables' one byte. Said after a run and with a Check alike.
import {SPECIAL_SIGNS, textToBytes} from './codec.js';

// The characters of a file's text that stand for a byte that is not UTF-8
// of 0x80 or more (codec.js).
const RAW_HIGH_BYTE = /[\uf780-\uf7ff]/;
// The letters typed beyond ASCII: any but the signs the page shows for bytes.
const TYPED = new RegExp(`(?![\\0-\\x7f]|${SPECIAL_SIGNS.source}).`, 'gu');

const hex = (bytes) => [...bytes].map((b) => b.toString(16).toUpperCase().padStart(2, '0')).join(' ');

// The one byte a letter takes in the tables' encoding (Windows-1252, which
// browsers read Latin-1 as), or null where it has none.
const decoder = new TextDecoder('windows-1252');
const ONE_BYTE = new Map(Array.from({length: 128}, (_, i) => [decoder.decode(Uint8Array.of(0x80 + i)), 0x80 + i]));

// The words for query (the query line's text) against tables (the text of
// the tables, whose they are: "this file's tables"), or null where the
// query holds no letter beyond ASCII or the tables no byte that is not
// UTF-8.
export function otherBytesNote(query, tables, whose) {
  const typed = [...new Set(query.match(TYPED) ?? [])];
  if (!typed.length || !RAW_HIGH_BYTE.test(tables)) return null;
  const named = typed.map((letter) => `${letter} (bytes ${hex(textToBytes(letter))})`);
  const there = typed.filter((letter) => ONE_BYTE.has(letter))
    .map((letter) => `${letter} as ${hex([ONE_BYTE.get(letter)])}`);
  const many = typed.length > 1;
  return `Your query's ${named.join(', ')} ${many ? 'are' : 'is'} written in UTF-8, while ${whose} write ` +
    `such letters in other bytes, one each${there.length ? ` (${there.join(', ')})` : ''}: they never match. ` +
    `Copy the ${many ? 'letters' : 'letter'} from the tables in the editor to use their ${many ? 'bytes' : 'byte'}.`;
}
