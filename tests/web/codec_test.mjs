// The page's bytes and texts (web/codec.js) under node, on random bytes that
// reach the edges: NUL, CR, bytes that are no part of UTF-8, truncated and
// overlong sequences, surrogates, and the characters that stand for bytes
// (U+2400, U+21B5, U+F700 to U+F7FF) written as UTF-8 in the file itself.
// A file's bytes come back from the text shown for them; a string of the
// engine's JSON gives back the bytes the engine wrote it from (its rule
// written out again here, through a strict UTF-8 decoder); and byte arrays
// joined are their bytes one after the other.
//
//   node codec_test.mjs SOURCE_DIR
import assert from 'node:assert/strict';
import {join} from 'node:path';
import {pathToFileURL} from 'node:url';

const [source] = process.argv.slice(2);
const {bytesToText, joinBytes, jsonBytes, textToBytes} =
  await import(pathToFileURL(join(source, 'web', 'codec.js')).href);

// A deterministic generator (xorshift32), so that a failure shows again.
let seed = 0x2f6b3a91;
const below = (n) => {
  seed ^= seed << 13;
  seed ^= seed >>> 17;
  seed ^= seed << 5;
  return (seed >>> 0) % n;
};

const encode = (text) => [...new TextEncoder().encode(text)];
const PIECES = [
  () => [below(256)],
  () => [0x00], () => [0x0d], () => [0x0a], () => [0x41 + below(26)],
  () => encode('\u2400'), () => encode('\u21b5'), () => encode(String.fromCharCode(0xf700 + below(256))),
  () => encode('é'), () => encode('€'), () => encode('😀'),
  () => encode('😀').slice(0, 1 + below(3)),  // cut short
  () => [0xc0, 0x80 + below(64)],  // overlong
  () => [0xed, 0xa0 + below(32), 0x80],  // a surrogate
  () => [0xf4, 0x90, 0x80, 0x80],  // past U+10FFFF
];
function randomBytes() {
  const bytes = [];
  const pieces = below(24);
  for (let i = 0; i < pieces; ++i) bytes.push(...PIECES[below(PIECES.length)]());
  return Uint8Array.from(bytes);
}

// The engine's JSON string of bytes, decoded: each well-formed UTF-8
// sequence as its character, unless it is one of U+F700 to U+F7FF, and
// every other byte as U+F700 plus the byte (io/json_writer.h).
function engineString(bytes) {
  const strict = new TextDecoder('utf-8', {fatal: true, ignoreBOM: true});
  let text = '';
  for (let i = 0; i < bytes.length;) {
    let taken = 0;
    for (let length = 1; length <= 4 && !taken && i + length <= bytes.length; ++length) {
      try {
        const character = strict.decode(bytes.subarray(i, i + length));
        const code = character.codePointAt(0);
        if ([...character].length === 1 && !(code >= 0xf700 && code <= 0xf7ff)) {
          text += character;
          taken = length;
        }
      } catch {
        // not a whole character of that length
      }
    }
    if (!taken) {
      text += String.fromCharCode(0xf700 + bytes[i]);
      taken = 1;
    }
    i += taken;
  }
  return text;
}

const same = (a, b) => Buffer.from(a).equals(Buffer.from(b));
for (let round = 0; round < 5000; ++round) {
  const bytes = randomBytes();
  const shown = bytesToText(bytes);
  assert.ok(same(textToBytes(shown), bytes), `the file's bytes from its text: [${bytes}]`);
  assert.ok(same(jsonBytes(engineString(bytes)), bytes), `the bytes of a JSON string: [${bytes}]`);
  const parts = [];
  for (let at = 0; at < bytes.length || parts.length === 0;) {
    const size = below(Math.max(1, bytes.length - at + 2));
    parts.push(bytes.slice(at, at + size));
    at += size;
  }
  assert.ok(same(joinBytes(parts), bytes), `joined from ${parts.length} parts: [${bytes}]`);
}
assert.equal(joinBytes([]).length, 0);
console.log('5000 random files: their bytes back from the text shown, from a JSON string, and joined');
