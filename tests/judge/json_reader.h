// A reader of the JSON raeval-check writes: objects, arrays, strings,
// numbers, true, false and null.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace judge {

struct Json {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> fields;

  // The field of that name; a null where there is none.
  const Json& operator[](const std::string& name) const;
  bool isNull() const { return kind == kNull; }
};

// The value text holds; raises std::runtime_error where it is no JSON.
Json parseJson(std::string_view text);

}  // namespace judge
