/*
 * Encodes bytes as JSON strings and builds JSON values. The JsonWriter methods append to one
 * string and share the comma_ flag: each finished value sets it and open clears it, so commas fall
 * between siblings without tracking nesting.
 */
#include "io/json_writer.h"

#include <cstddef>

namespace {

constexpr char kHex[] = "0123456789abcdef";

// The characters that stand for one byte each.
constexpr unsigned kByteCharacters = 0xF700;

// The length of the well-formed UTF-8 sequence at text[at] whose character
// does not stand for a byte, or 0.
std::size_t utf8Length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  unsigned minimum = 0;
  unsigned code = 0;
  // The lead byte sets the length and the least code that length may carry; C0, C1 and F5 upward
  // never lead a well-formed sequence.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // This rejects overlong forms (E0 80 80 decodes to 0, below 0x800), surrogates and codes past
  // U+10FFFF; their bytes go out one by one as byte characters.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  // A well-formed U+F7E9 is itself escaped byte by byte, so a decoder cannot mistake it for the
  // lone byte 0xE9.
  if (code >= kByteCharacters && code <= kByteCharacters + 0xFF) return 0;
  return length;
}

// "\u" and four hexadecimal digits.
void appendEscape(std::string& json, unsigned code) {
  json += "\\u";
  // Four hex digits, most significant first: 0xF7E9 gives f, 7, e, 9.
  for (int shift = 12; shift >= 0; shift -= 4) json += kHex[(code >> shift) & 0xF];
}

}  // namespace

void appendJsonString(std::string& json, std::string_view text) {
  json += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    if (c == '"') {
      json += "\\\"";
    } else if (c == '\\') {
      json += "\\\\";
    } else if (c == '\n') {
      json += "\\n";
    } else if (c == '\t') {
      json += "\\t";
    } else if (c == '\r') {
      json += "\\r";
    } else if (u < 0x20 || u == 0x7F) {
      appendEscape(json, u);
    } else if (u < 0x80) {
      json += c;
    } else if (const std::size_t length = utf8Length(text, i); length > 0) {
      json.append(text.substr(i, length));
      // One less, because the loop's own increment steps past the last byte.
      i += length - 1;
    } else {
      appendEscape(json, kByteCharacters + u);
    }
  }
  json += '"';
}

std::size_t jsonCharacterBytes(std::string_view text, std::size_t at) {
  const std::size_t length = utf8Length(text, at);
  return length > 0 ? length : 1;
}

std::string jsonString(std::string_view text) {
  std::string json;
  appendJsonString(json, text);
  return json;
}

void JsonWriter::open() {
  if (comma_) json_ += ',';
  comma_ = false;
}

JsonWriter& JsonWriter::begin(char bracket) {
  open();
  json_ += bracket;
  return *this;
}

JsonWriter& JsonWriter::end(char bracket) {
  json_ += bracket;
  comma_ = true;
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  open();
  appendJsonString(json_, name);
  // open has cleared comma_, so the value that follows gets no comma.
  json_ += ':';
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view text) {
  open();
  appendJsonString(json_, text);
  comma_ = true;
  return *this;
}

JsonWriter& JsonWriter::boolean(bool value) { return raw(value ? "true" : "false"); }

JsonWriter& JsonWriter::null() { return raw("null"); }

JsonWriter& JsonWriter::stringOrNull(bool applies, std::string_view text) {
  return applies ? string(text) : null();
}

JsonWriter& JsonWriter::raw(std::string_view json) {
  open();
  json_ += json;
  comma_ = true;
  return *this;
}

JsonWriter& JsonWriter::lineBreak() {
  open();
  json_ += '\n';
  return *this;
}
