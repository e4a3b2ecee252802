// The class report (check/class/class_report.h) in its forms: the page a
// teacher reads, one HTML file that holds everything it shows (its charts
// drawn in SVG, no script or file fetched), the grade book's CSV, and the
// JSON report's class section. Each shows the same facts, computed once;
// none shows a row the staff's report does not (a hidden instance's never).
#pragma once

#include <string>
#include <string_view>

#include "check/class/class_report.h"
#include "check/sheet/sheet.h"
#include "io/json_writer.h"

// The page: the sheet's totals, each exercise's standings, what the same
// students miss together, who needs help, and for each exercise its wrong
// answers grouped by their mistake, each group with an answer that stands
// for it, its repair and the smallest tables that show it. gradeBook is
// the file name the page links to for the CSV, beside it.
std::string classPage(const Sheet& sheet, const ClassReport& report, std::string_view gradeBook);

// The grade book: a header line "student", each exercise's id, "total";
// then a line per student with the points earned, in class order. Fields
// are quoted as CSV quotes them; a field that a spreadsheet would read as
// a formula (it starts with =, +, -, @, a tab or a carriage return) has a
// "'" put before it.
std::string gradeBookCsv(const ClassReport& report);

// The JSON report's class section, its value written as the next value of
// json: {"students","pointsPossible","histogram":[{"from","to","students"}],
// "exercises":[{"exercise","answers","standings":{NAME:N,...},"wrong",
// "says","groups":[{"kind","edits":[...],"shown","words","count","decidedWrong",
// "changes":[{"change","from","to","count"}],"example":{"student","query",
// "repair":{"query","right","rows"},"where":{"first","last","text"},
// "error":{"line","column"},"counterexample"},"students":[...]}],
// "apart":[{"kind","rows","count","students":[...]}],"instancesLetThrough"}],
// "missedTogether":[[N,...]],"needHelp":[{"student","points","missed":[...]}]}.
void classJson(JsonWriter& json, const ClassReport& report);
