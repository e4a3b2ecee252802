// Prints the engine's keywords from its own tables, for the check that the
// hosts' editor modes highlight them all: the operator keywords on one line,
// the condition keywords on the next, each separated by a blank.
#include <iostream>

#include "query/keywords.h"

int main() {
  const char* separator = "";
  for (const OperatorKeyword& entry : kOperatorKeywords) {
    std::cout << separator << entry.keyword;
    separator = " ";
  }
  std::cout << '\n';
  separator = "";
  for (const ConditionKeyword& entry : kConditionKeywords) {
    std::cout << separator << entry.keyword;
    separator = " ";
  }
  std::cout << '\n';
}
