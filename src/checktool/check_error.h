// The failures of a raeval-check run that are no sheet's fault: a bad
// command line, a path that does not exist, a file or folder that cannot be
// read. The program prints the message after "raeval-check: " and exits
// with status 2; it prints nothing itself.
#pragma once

#include <stdexcept>
#include <string>

class CheckError : public std::runtime_error {
 public:
  explicit CheckError(const std::string& message) : std::runtime_error(message) {}
};
