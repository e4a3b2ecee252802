/*
 * Turns grading results into the short English lines and words that the plain text and Gradescope
 * reports print: the details of an instance's verdict, counterexample blocks, a decision test's
 * words, hint texts, and batch totals. The text helpers build on each other: rowsText and withRows
 * fill in row counts, decisionKindWords feeds both decisionTest and hintTexts, and
 * counterexampleLines joins counterexampleHeading, counterexampleInput and indentedLines.
 * rowsShown decides once whether a result's rows may appear, and callers pass that down as
 * showRows, so verdictDetails and shownCounterexample print rows or only counts from that single
 * flag. Each function returns fresh strings or appends to the vector it is given.
 */
#include "check/report/report_details.h"

#include "check/hints/query_place.h"
#include "check/report/shown_text.h"
#include "check/run/run.h"
#include "check/sheet/lines.h"
#include "text/chars.h"

namespace {

// Singular only for exactly 1: 0 gives "0 rows", 1 gives "1 row", 2 gives "2 rows".
std::string rowsText(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " row" : " rows"); }

// Lists at most kRowsListed rows of one side, each with a "(N times)" suffix where it occurs more
// than once, then one line counting the rest; with a limit of 5 and 8 rows that is 5 lines, then
// "... and 3 more missing".
void listRows(std::vector<std::string>& lines, const std::string& what,
              const std::vector<RowDifference>& rows) {
  for (std::size_t i = 0; i < rows.size() && i < kRowsListed; ++i) {
    std::string line = what + ": " + rows[i].text;
    if (rows[i].count > 1) line += " (" + std::to_string(rows[i].count) + " times)";
    lines.push_back(line);
  }
  if (rows.size() > kRowsListed)
    lines.push_back("... and " + std::to_string(rows.size() - kRowsListed) + " more " + what);
}

// Sums the duplicate counts, so a row present 3 times adds 3, not 1; verdictDetails uses this as
// the row count where rows are hidden.
std::uint64_t totalCount(const std::vector<RowDifference>& rows) {
  std::uint64_t total = 0;
  for (const RowDifference& row : rows) total += row.count;
  return total;
}

}  // namespace

// Finds each exercise's entry by a linear search over totals, so entries keep the order in which
// exercises are first met across submissions; t is taken after push_back because growing the
// vector may move earlier entries.
std::vector<ExerciseTotals> exerciseTotals(const std::vector<SubmissionResult>& submissions) {
  std::vector<ExerciseTotals> totals;
  for (const SubmissionResult& submission : submissions) {
    for (const AnswerResult& answer : submission.answers) {
      ExerciseTotals* t = nullptr;
      for (ExerciseTotals& existing : totals) {
        if (existing.exercise == answer.exercise) t = &existing;
      }
      if (t == nullptr) {
        totals.push_back(ExerciseTotals{answer.exercise});
        t = &totals.back();
      }
      // A MISSING answer is left out of answers but still adds its points and pointsPossible, so
      // possible points cover every answer.
      if (answer.verdict != Verdict::MISSING) ++t->answers;
      if (answer.verdict == Verdict::RIGHT) ++t->right;
      t->points += answer.points;
      t->pointsPossible += answer.pointsPossible;
    }
  }
  return totals;
}

// A submission with no answers counts as all right, as everyRight starts true.
std::size_t submissionsAllRight(const std::vector<SubmissionResult>& submissions) {
  std::size_t count = 0;
  for (const SubmissionResult& submission : submissions) {
    bool everyRight = true;
    for (const AnswerResult& answer : submission.answers)
      everyRight &= answer.verdict == Verdict::RIGHT;
    if (everyRight) ++count;
  }
  return count;
}

// Matches by instance name among the exercise's own instances only, which are indices into
// sheet.instances; nullptr where none matches.
const Instance* instanceOf(const Sheet& sheet, const Exercise& exercise,
                           const InstanceResult& result) {
  for (const std::size_t index : exercise.instances) {
    if (sheet.instances[index].name == result.instance) return &sheet.instances[index];
  }
  return nullptr;
}

// A visible result always shows its rows; a hidden one only where its sheet instance is found and
// sets counterexampleShown, so a result whose instance is unknown shows none.
bool rowsShown(const Instance* instance, const InstanceResult& result) {
  if (result.visible) return true;
  return instance != nullptr && instance->counterexampleShown;
}

// The unit follows possible alone: 3 of 1 gives "3/1 point", 2 of 3 gives "2/3 points".
std::string pointsText(long long points, long long possible) {
  return std::to_string(points) + "/" + std::to_string(possible) +
         (possible == 1 ? " point" : " points");
}

std::vector<std::string> indentedLines(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  for (const TextLine& line : splitLines(text)) {
    // Empty lines get no prefix, so they carry no trailing spaces.
    lines.push_back(line.text.empty() ? std::string() : prefix + std::string(line.text));
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::string counterexampleHeading(const Counterexample& example) {
  std::string size = rowsText(example.rows);
  // instanceRows above zero means the tables came from an instance ("3 rows of 24", with " in
  // another order" where reordered); zero means they were built for this answer ("3 rows, made for
  // it").
  if (example.instanceRows > 0) {
    size += " of " + std::to_string(example.instanceRows);
    if (example.reordered) size += " in another order";
  } else {
    size += ", made for it";
  }
  size += example.certified ? ", and no fewer rows can" : ", none of which can go";
  return "the smallest tables that show it (" + size + "), as a raeval input file:";
}

const Counterexample* shownCounterexample(const InstanceResult& result, bool showRows) {
  // Null where rows are not to be shown or the result has no counterexample.
  return showRows && result.counterexample ? &*result.counterexample : nullptr;
}

std::string counterexampleInput(const Counterexample& example, std::string_view query) {
  // An empty instance name leaves the comment line without an origin; the "#" line sits between
  // the query and the tables, as a raeval comment.
  std::string from = example.instance.empty() ? "" : " of instance " + example.instance;
  if (example.reordered) from += ", in another order,";
  return std::string(query) + "\n# the fewest rows" + from +
         " on which this answer and the reference differ\n" + tablesText(example.tables);
}

void counterexampleLines(std::vector<std::string>& lines, const Counterexample* example,
                         std::string_view query) {
  // Nothing is appended for a null example, so callers can pass shownCounterexample's result
  // straight in.
  if (example == nullptr) return;
  lines.push_back(counterexampleHeading(*example));
  // The input file and both results are each indented by two spaces under their heading; each
  // stored result is wrapped in a Relation before it is printed.
  for (const std::string& line : indentedLines(counterexampleInput(*example, query), "  "))
    lines.push_back(line);
  lines.emplace_back(kAnswerGives);
  for (const std::string& line :
       indentedLines(printedResult(Relation(example->answerResult)), "  "))
    lines.push_back(line);
  lines.emplace_back(kReferenceGives);
  for (const std::string& line :
       indentedLines(printedResult(Relation(example->referenceResult)), "  "))
    lines.push_back(line);
}

std::string outOfTimeNote() {
  return std::string(kOutOfTime) +
         ": the clock stopped this answer's check before its counted work ran out (a machine too "
         "loaded, or a --time-limit too small); what is said of it here is no grade. Check it "
         "again.";
}

std::vector<std::string> staffNoteTexts(const Sheet& sheet, const AnswerResult& answer) {
  std::vector<std::string> notes;
  // An answer to an exercise the sheet does not have gets no notes; otherwise there is one text
  // per stored staff difference, in order.
  const Exercise* exercise = sheet.findExercise(answer.exercise);
  if (exercise == nullptr) return notes;
  for (const ReferenceDifference& difference : answer.staffNotes) {
    notes.push_back(differenceText(*exercise, difference));
  }
  return notes;
}

std::string withRows(std::string_view text, std::size_t rows) {
  std::string result(text);
  // Only the first "N rows" is replaced, and 6 is the length of "N rows"; "Right up to N rows"
  // with 4 gives "Right up to 4 rows", and a text without it comes back unchanged.
  const std::size_t at = result.find("N rows");
  if (at != std::string::npos) result.replace(at, 6, rowsText(rows));
  return result;
}

DecisionKindWords decisionKindWords(DecisionKind kind, std::size_t rows) {
  const DecisionKindEntry& entry = decisionKindEntry(kind);
  // All three texts of the kind's entry get the same row count.
  return {withRows(entry.says, rows), withRows(entry.means, rows), withRows(entry.next, rows)};
}

// Builds the detail lines in a fixed order: what the kind means (or how far the clock let it get),
// a cut-short note, a refusal note, which reference was matched, the next step unless refused, and
// a hidden-rows note.
DecisionTest decisionTest(const AnswerResult& answer, std::size_t references) {
  DecisionTest test;
  // earned is false wherever decisionPoints is absent, even with a decision.
  test.earned = answer.decisionPoints && answer.decisionPoints->earned;
  // Without a decision the test is "not tried", with one explaining line and no counterexample.
  if (!answer.decision) {
    test.verdict = "not tried";
    test.details.emplace_back("only an answer right on every instance is tried");
    return test;
  }
  const AnswerDecision& decision = *answer.decision;
  const DecisionKindEntry& kind = decisionKindEntry(decision.kind);
  const DecisionKindWords words = decisionKindWords(decision.kind, decision.rows);
  test.verdict = words.says;
  // The kind's words start with a capital, so the first letter is lowered to read as a verdict:
  // "Right up to 4 rows" becomes "right up to 4 rows".
  test.verdict[0] = toLowerAscii(test.verdict[0]);
  // For an undecided search the clock stopped, decision.finished holds the largest row count fully
  // tried, if any, and that is all that is said.
  if (decision.kind == DecisionKind::UNDECIDED && answer.outOfTime) {
    // The clock stopped the search: what it finished is said, and no more.
    test.details.push_back(
        std::string(kOutOfTime) +
        (decision.finished ? " after trying every database of up to " + rowsText(*decision.finished)
                           : " before it finished the smallest databases"));
  } else {
    test.details.push_back(words.means);
  }
  // A cut-short UP_TO result finished every database of decision.rows rows but not the next size:
  // rows 4 reads "finished 4 rows and ran out of work in 5 rows".
  if (decision.kind == DecisionKind::UP_TO && decision.cutShort) {
    test.details.push_back("the search finished " + rowsText(decision.rows) +
                           " and ran out of work in " + rowsText(decision.rows + 1));
  }
  // Refuted means the kind would earn points but the points record says they were not earned; the
  // next-step advice is then withheld.
  const bool refuted = kind.earnsPoints && answer.decisionPoints && !answer.decisionPoints->earned;
  if (refuted) {
    test.details.emplace_back(
        "an instance tells your answer from the reference, so this test's points are not given");
  }
  // The matched reference is named only where the exercise has several; answer.reference is
  // zero-based, so 0 prints as "reference 1 (of 3)".
  if (kind.earnsPoints && references > 1 && answer.reference) {
    test.details.push_back("your answer gives the result of the exercise's reference " +
                           std::to_string(*answer.reference + 1) + " (of " +
                           std::to_string(references) + ")");
  }
  if (!refuted && !words.next.empty()) test.details.push_back(words.next);
  if (decision.rowsHidden) {
    test.details.emplace_back(
        "it holds the rows of a hidden instance in another order, which are not shown");
  }
  // The counterexample points into answer's decision, so the test must not outlive answer.
  if (decision.counterexample) test.counterexample = &*decision.counterexample;
  return test;
}

std::vector<HintText> hintTexts(const Hint& hint) {
  static constexpr const char* kNoRepair =
      "no change of one or two places found that makes it right";
  std::vector<HintText> texts;
  // Levels run from 1 up to the smaller of hint.levels and kHintLevels; level 1 says where, 2
  // what, and every level past 2 gives the repair.
  for (int level = 1; level <= hint.levels && level <= kHintLevels; ++level) {
    HintText text{"hint " + std::to_string(level), {}};
    if (level == 1) {
      text.name += ", where";
      if (hint.where) {
        // Levels 1 and 3 fall back to the same kNoRepair sentence where nothing was found.
        text.says = columnsText(hint.where->span) + ": " + hint.where->text;
      } else {
        text.says = kNoRepair;
      }
    } else if (level == 2) {
      text.name += ", what";
      text.says = hint.kind ? *hint.kind : "nothing found to say";
    } else {
      text.name += ", repair";
      if (hint.repair) {
        // The repair's kind of right is lowered and put in parentheses after the repaired query,
        // as in "... (right up to 4 rows)".
        std::string right = decisionKindWords(hint.repair->right, hint.repair->rows).says;
        right[0] = toLowerAscii(right[0]);
        text.says = hint.repair->query + " (" + right + ")";
      } else {
        text.says = kNoRepair;
      }
    }
    texts.push_back(std::move(text));
  }
  return texts;
}

std::vector<std::string> verdictDetails(const InstanceResult& result, bool showRows) {
  std::vector<std::string> lines;
  // RIGHT and MISSING add no lines.
  switch (result.verdict) {
    case Verdict::RIGHT:
    case Verdict::MISSING:
      break;
    case Verdict::WRONG_SCHEMA:
      lines.push_back("the answer's schema:    " + result.answerSchema);
      lines.push_back("the reference's schema: " + result.referenceSchema);
      break;
    case Verdict::ERROR:
      lines.push_back(result.errorLine);
      // A column of 0 means no column is known, so the column line is left out.
      if (result.errorColumn > 0)
        lines.push_back("reading stopped at column " + std::to_string(result.errorColumn));
      break;
    case Verdict::NOT_ALLOWED:
      lines.push_back(result.rule);
      break;
    case Verdict::LIMIT:
      // A "clock" limit is the wall clock and is said with kOutOfTime; any other limit is named in
      // the sentence.
      lines.push_back(result.limit == "clock"
                          ? std::string(kOutOfTime)
                          : "the answer ran past the " + result.limit + " limit of one evaluation");
      break;
    case Verdict::WRONG_RESULT: {
      lines.push_back("the answer has " + rowsText(result.answerRows) + ", the reference has " +
                      rowsText(result.referenceRows));
      // An order difference means the same rows in another order; only the first differing
      // position is given, with the rows there only where showRows.
      if (result.order) {
        const OrderDifference& order = *result.order;
        lines.push_back("the same rows in another order, first at row " +
                        std::to_string(order.position));
        if (showRows) {
          // Where a side has no row at that position, it says "none".
          lines.push_back("the answer's row " + std::to_string(order.position) + ": " +
                          (order.answerHasRow ? order.answerRow : "none"));
          lines.push_back("the reference's row " + std::to_string(order.position) + ": " +
                          (order.referenceHasRow ? order.referenceRow : "none"));
        }
      } else if (showRows) {
        listRows(lines, "missing", result.missing);
        listRows(lines, "in excess", result.excess);
      } else {
        // With rows hidden, only each side's summed count, duplicates included, is given.
        lines.push_back(rowsText(totalCount(result.missing)) + " missing, " +
                        rowsText(totalCount(result.excess)) +
                        " in excess (the rows of a hidden instance are not shown)");
      }
      break;
    }
  }
  return lines;
}
