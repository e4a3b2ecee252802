// JSON strings: the one encoding of text in every JSON the system writes
// (the checker's reports, the page's trace and analysis, the page's sheets).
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

#include <cstddef>
#include <string>
#include <string_view>

// Appends text to json as a JSON string, quotes included.
void appendJsonString(std::string& json, std::string_view text);

// text as a JSON string.
std::string jsonString(std::string_view text);

// The bytes of text, from at (< text.size()), that one character of its
// JSON string stands for: a well-formed UTF-8 sequence, or else one byte.
std::size_t jsonCharacterBytes(std::string_view text, std::size_t at);
