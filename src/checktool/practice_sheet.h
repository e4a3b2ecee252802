// A sheet's practice copy: what a student may hold on their own machine to
// check answers there (the notebook magic's --check, the page), with
// nothing a student must not see beyond what such a check needs.
#pragma once

#include <string>
#include <string_view>

#include "check/sheet/sheet.h"

// The practice copy of sheet, whose text (its file's bytes) it was read
// from: that text, line for line, without its comment (the "#" lines before
// the first block, which are the teacher's), its hidden instances (sheet
// blocks and exercises' own), the names of hidden instances in
// "--- instances", and the exercises left with no instance (or whose
// "--- instances" named only hidden ones); a comment says so at its top.
// Everything else stays as the sheet has it, the references above all: a
// check needs them, so a student's copy shows them. Raises CheckError
// where no exercise would be left.
std::string practiceSheet(const Sheet& sheet, std::string_view text);
