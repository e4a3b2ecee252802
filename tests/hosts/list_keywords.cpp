// Prints the engine's keywords from its own tables, for the check that the
// hosts' editor modes highlight them all: the operator forms on one line,
// the condition keywords on the next, each separated by a blank.
#include <iostream>

#include "ops/forms.h"
#include "query/condition.h"

int main() {
  const char* separator = "";
  for (const auto& form : kOperatorForms) {
    std::cout << separator << form.keyword;
    separator = " ";
  }
  std::cout << '\n';
  separator = "";
  for (const auto& condition : kConditionKeywords) {
    std::cout << separator << condition.keyword;
    separator = " ";
  }
  std::cout << '\n';
}
