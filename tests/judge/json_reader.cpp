/*
 * Parses JSON text into a tree of Json values by recursive descent. A Reader keeps a view of the
 * text and the offset of the next unread character. value() skips whitespace, then picks an
 * object, array, string, literal or number by the character it finds, and calls itself for each
 * member. parseJson reads one value and then requires that only whitespace follows. Every error
 * throws std::runtime_error naming the offset where reading stopped.
 */
#include "json_reader.h"

#include <cstdlib>
#include <stdexcept>

namespace judge {

// A missing name yields a reference to one static null value, so callers can chain lookups such as
// a["b"]["c"] without checking each step.
const Json& Json::operator[](const std::string& name) const {
  static const Json none;
  const auto found = fields.find(name);
  return found == fields.end() ? none : found->second;
}

namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  Json value() {
    skip();
    if (at_ >= text_.size()) fail("the text ends");
    const char c = text_[at_];
    Json j;
    if (c == '{') {
      j.kind = Json::kObject;
      ++at_;
      skip();
      if (peek() == '}') {
        ++at_;
        return j;
      }
      while (true) {
        skip();
        const std::string name = string();
        skip();
        expect(':');
        // A repeated field name overwrites the earlier one, so the last occurrence wins.
        j.fields[name] = value();
        skip();
        if (peek() == ',') {
          ++at_;
          continue;
        }
        expect('}');
        return j;
      }
    }
    if (c == '[') {
      j.kind = Json::kArray;
      ++at_;
      skip();
      if (peek() == ']') {
        ++at_;
        return j;
      }
      while (true) {
        j.items.push_back(value());
        skip();
        if (peek() == ',') {
          ++at_;
          continue;
        }
        expect(']');
        return j;
      }
    }
    if (c == '"') {
      j.kind = Json::kString;
      j.text = string();
      return j;
    }
    if (word("true")) {
      j.kind = Json::kBool;
      j.boolean = true;
      return j;
    }
    if (word("false")) {
      j.kind = Json::kBool;
      return j;
    }
    // A null keeps the default kind kNull set in Json.
    if (word("null")) return j;
    j.kind = Json::kNumber;
    // A number is the longest run of sign, digit, point and exponent characters. strtod then
    // converts that run.
    const std::size_t start = at_;
    while (at_ < text_.size() &&
           std::string_view("+-0123456789.eE").find(text_[at_]) != std::string_view::npos) {
      ++at_;
    }
    if (start == at_) fail("no value");
    j.number = std::strtod(std::string(text_.substr(start, at_ - start)).c_str(), nullptr);
    return j;
  }

  void end() {
    skip();
    if (at_ != text_.size()) fail("text after the value");
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error("JSON at " + std::to_string(at_) + ": " + what);
  }
  char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  void skip() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\t' || text_[at_] == '\r')) {
      ++at_;
    }
  }
  void expect(char c) {
    if (peek() != c) fail(std::string("expected ") + c);
    ++at_;
  }
  bool word(std::string_view w) {
    // substr stops at the end of the text, so a shorter remainder simply compares unequal and
    // consumes nothing.
    if (text_.substr(at_, w.size()) != w) return false;
    at_ += w.size();
    return true;
  }
  static void putUtf8(std::string& into, unsigned code) {
    // A byte that is no UTF-8 is written as U+F700 plus the byte.
    if (code >= 0xF700 && code <= 0xF7FF) {
      into.push_back(static_cast<char>(code - 0xF700));
    } else if (code < 0x80) {
      into.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      // Otherwise the code is encoded as UTF-8 in two or three bytes; for example, 0xE9 becomes
      // 0xC3 0xA9.
      into.push_back(static_cast<char>(0xC0 | (code >> 6)));
      into.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      into.push_back(static_cast<char>(0xE0 | (code >> 12)));
      into.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      into.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  std::string string() {
    expect('"');
    std::string s;
    while (true) {
      if (at_ >= text_.size()) fail("a string does not end");
      const char c = text_[at_++];
      if (c == '"') return s;
      if (c != '\\') {
        s.push_back(c);
        continue;
      }
      const char e = text_[at_++];
      switch (e) {
        case 'n':
          s.push_back('\n');
          break;
        case 't':
          s.push_back('\t');
          break;
        case 'r':
          s.push_back('\r');
          break;
        case 'b':
          s.push_back('\b');
          break;
        case 'f':
          s.push_back('\f');
          break;
        case 'u': {
          const unsigned code =
              static_cast<unsigned>(std::stoul(std::string(text_.substr(at_, 4)), nullptr, 16));
          at_ += 4;
          putUtf8(s, code);
          break;
        }
        default:
          // Any other escaped character, such as a quote, backslash or slash, stands for itself.
          s.push_back(e);
      }
    }
  }

  std::string_view text_;
  // The offset of the next unread character; fail() reports it.
  std::size_t at_ = 0;
};

}  // namespace

Json parseJson(std::string_view text) {
  Reader reader(text);
  Json j = reader.value();
  // Rejects anything but whitespace after the first value.
  reader.end();
  return j;
}

}  // namespace judge
