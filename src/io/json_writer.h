// The one JSON writer of the system (the checker's reports, the page's trace
// and analysis, the page's sheets), and JSON strings: the one encoding of
// text in all of it.
//
// A JSON string holds its text's bytes exactly, and reads as text in any
// JSON reader. Well-formed UTF-8 is written as it is, with a quote, a
// backslash and the control characters (and DEL) escaped. Every other byte
// (one that is no part of well-formed UTF-8, or one of a character U+F700
// to U+F7FF, which stand for bytes here) is written as the character U+F700
// plus the byte, escaped: the byte 0xE9 alone is "\uf7e9". The bytes come
// back by writing each character of the decoded string as UTF-8, except
// U+F700 to U+F7FF, each of which is its one byte.
#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

// Appends text to json as a JSON string, quotes included.
void appendJsonString(std::string& json, std::string_view text);

// text as a JSON string.
std::string jsonString(std::string_view text);

// The bytes of text, from at (< text.size()), that one character of its
// JSON string stands for: a well-formed UTF-8 sequence, or else one byte.
std::size_t jsonCharacterBytes(std::string_view text, std::size_t at);

// Writes one JSON value compactly, with no white space but the line breaks
// asked for (lineBreak): objects and arrays nest, an object's members are a
// key and then a value, and the commas between members and elements are the
// writer's. The caller keeps the nesting well-formed (each begin ended, a
// key before each member's value); the writer does not check it.
class JsonWriter {
 public:
  JsonWriter& beginObject() { return begin('{'); }
  JsonWriter& endObject() { return end('}'); }
  JsonWriter& beginArray() { return begin('['); }
  JsonWriter& endArray() { return end(']'); }

  // The key of the object's next member; its value is written next.
  JsonWriter& key(std::string_view name);

  JsonWriter& string(std::string_view text);
  template <std::integral Integer>
  requires(!std::same_as<Integer, bool>) JsonWriter& number(Integer value) {
    return raw(std::to_string(value));
  }
  JsonWriter& boolean(bool value);
  JsonWriter& null();
  // The text where it applies, else null; likewise the number.
  JsonWriter& stringOrNull(bool applies, std::string_view text);
  template <std::integral Integer>
  requires(!std::same_as<Integer, bool>) JsonWriter& numberOrNull(bool applies, Integer value) {
    return applies ? number(value) : null();
  }
  // A value written as JSON elsewhere, taken as it is.
  JsonWriter& raw(std::string_view json);

  // A line break before the next element (after the comma that parts it
  // from the one before), for a person who reads the JSON.
  JsonWriter& lineBreak();

  // The JSON written so far.
  const std::string& text() const { return json_; }
  std::string take() && { return std::move(json_); }

 private:
  // Opens a value: a comma where a member or an element came before.
  void open();
  JsonWriter& begin(char bracket);
  JsonWriter& end(char bracket);

  std::string json_;
  bool comma_ = false;  // a member or an element came before in the object or array open
};
