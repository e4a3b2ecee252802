// The bytes of a file and the text the page shows for them, one-to-one, so
// that a file run from the editor is the file that was loaded, byte for byte.
//
// UTF-8 text is shown as it is. A NUL byte is shown as ␀ and a carriage
// return as ↵ (a text area would otherwise drop both), and any byte that is
// not part of valid UTF-8 as one character of U+F700 to U+F7FF. Those
// characters, when the file itself holds them, are shown byte by byte the
// same way, so that the mapping has no collisions; typing ␀ or ↵ in the
// editor gives the byte.
export const SHOWN_NUL = 0x2400;
export const SHOWN_CR = 0x21b5;
const RAW_BYTE = 0xf700;

export function isShownSpecially(codePoint) {
  return codePoint === SHOWN_NUL || codePoint === SHOWN_CR ||
         (codePoint >= RAW_BYTE && codePoint <= RAW_BYTE + 0xff);
}

// The characters shown specially, and the name each is drawn with: NUL,
// CR, or the byte's two hexadecimal digits.
export const SPECIAL_SIGNS = /[\u2400\u21b5\uf700-\uf7ff]/;
export function signName(codePoint) {
  if (codePoint === SHOWN_NUL) return 'NUL';
  if (codePoint === SHOWN_CR) return 'CR';
  return (codePoint - RAW_BYTE).toString(16).toUpperCase().padStart(2, '0');
}

// The code point of the valid UTF-8 sequence at bytes[i], and its length;
// null when none starts there.
function utf8At(bytes, i) {
  const b = bytes[i];
  let length;
  let codePoint;
  let least;
  if (b < 0x80) return [b, 1];
  if (b >= 0xc2 && b <= 0xdf) [length, codePoint, least] = [2, b & 0x1f, 0x80];
  else if (b >= 0xe0 && b <= 0xef) [length, codePoint, least] = [3, b & 0x0f, 0x800];
  else if (b >= 0xf0 && b <= 0xf4) [length, codePoint, least] = [4, b & 0x07, 0x10000];
  else return null;
  if (i + length > bytes.length) return null;
  for (let k = 1; k < length; ++k) {
    const c = bytes[i + k];
    if ((c & 0xc0) !== 0x80) return null;
    codePoint = (codePoint << 6) | (c & 0x3f);
  }
  if (codePoint < least || codePoint > 0x10ffff) return null;
  if (codePoint >= 0xd800 && codePoint <= 0xdfff) return null;
  return [codePoint, length];
}

// The text shown for a file's bytes (a Uint8Array).
export function bytesToText(bytes) {
  const parts = [];
  let run = [];
  const flush = () => {
    if (run.length) parts.push(String.fromCodePoint(...run));
    run = [];
  };
  for (let i = 0; i < bytes.length;) {
    const b = bytes[i];
    if (b >= 0x20 && b < 0x80 || b === 0x0a || b === 0x09) {
      run.push(b);  // the common case, first
      ++i;
    } else if (b === 0) {
      run.push(SHOWN_NUL);
      ++i;
    } else if (b === 0x0d) {
      run.push(SHOWN_CR);
      ++i;
    } else {
      const found = utf8At(bytes, i);
      if (found && !isShownSpecially(found[0])) {
        run.push(found[0]);
        i += found[1];
      } else {
        const length = found ? found[1] : 1;
        for (let k = 0; k < length; ++k) run.push(RAW_BYTE + bytes[i + k]);
        i += length;
      }
    }
    if (run.length >= 4096) flush();
  }
  flush();
  return parts.join('');
}

// The byte arrays parts, one after the other, in one array: the page's one
// join of bytes.
export function joinBytes(parts) {
  if (parts.length === 1) return parts[0];
  const joined = new Uint8Array(parts.reduce((size, part) => size + part.length, 0));
  let at = 0;
  for (const part of parts) {
    joined.set(part, at);
    at += part.length;
  }
  return joined;
}

// The byte that the character c (a UTF-16 code unit) stands for where a
// string holds bytes as the engine's JSON does: U+F700 to U+F7FF; -1 for any
// other.
const rawByte = (c) => (c >= RAW_BYTE && c <= RAW_BYTE + 0xff ? c - RAW_BYTE : -1);

// The bytes of text: each character that byteOf (of its code unit) gives a
// byte for as that byte, every other as UTF-8.
function textBytes(text, byteOf) {
  const encoder = new TextEncoder();
  const parts = [];
  let start = 0;
  for (let i = 0; i < text.length; ++i) {
    const byte = byteOf(text.charCodeAt(i));
    if (byte < 0) continue;
    if (i > start) parts.push(encoder.encode(text.slice(start, i)));
    parts.push(Uint8Array.of(byte));
    start = i + 1;
  }
  if (start === 0) return encoder.encode(text);
  if (text.length > start) parts.push(encoder.encode(text.slice(start)));
  return joinBytes(parts);
}

// The bytes of a file shown as text: the inverse of bytesToText.
export const textToBytes = (text) =>
  textBytes(text, (c) => (c === SHOWN_NUL ? 0 : c === SHOWN_CR ? 0x0d : rawByte(c)));

// The bytes of a string that the engine wrote in its JSON (io/json_writer.h):
// each character as UTF-8, except U+F700 to U+F7FF, each of which stands for
// one byte.
export const jsonBytes = (text) => textBytes(text, rawByte);

// The text the page shows for a string of the engine's JSON.
export const jsonText = (text) => bytesToText(jsonBytes(text));

// The bytes of a string that holds one character per byte (the bundled
// files' form).
export function latin1Bytes(text) {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return bytes;
}

// The byte-order mark, as the editor shows it and as a file's bytes begin
// with it.
export const BYTE_ORDER_MARK = '\ufeff';
const MARK_BYTES = new TextEncoder().encode(BYTE_ORDER_MARK);

// The query line of an input file's bytes (a Uint8Array): the bytes of its
// first line, after a byte-order mark, without the line's end.
export function queryLine(input) {
  const end = input.indexOf(0x0a);
  const from = MARK_BYTES.every((b, i) => input[i] === b) ? MARK_BYTES.length : 0;
  return input.subarray(from, end < 0 ? input.length : end);
}

// Whether bytes hold nothing but blanks (spaces, tabs, carriage returns).
export const isBlank = (bytes) => bytes.every((b) => b === 0x20 || b === 0x09 || b === 0x0d);

// A text of a file or a sheet as a person reads it, rather than edits it:
// each byte of 0x80 or more that is not UTF-8 is the letter it stands for in
// Windows-1252 (what browsers read Latin-1 as), so that a sheet saved in
// Latin-1 reads "Genève" where the editor shows the byte itself.
const LEGIBLE_BYTES = /[\uf780-\uf7ff]+/g;
export const legibleText = (text) => text.replace(LEGIBLE_BYTES, (bytes) =>
  new TextDecoder('windows-1252').decode(Uint8Array.from(bytes, (c) => c.charCodeAt(0) - RAW_BYTE)));
