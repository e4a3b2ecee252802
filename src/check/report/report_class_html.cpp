/*
 * Builds the class page as one self-contained HTML string. A Page object appends every part to a
 * single buffer in a fixed order: the head with the inline style sheet, the header and contents
 * list, the next-steps, totals, standings, missed-together and need-help sections, then one
 * section per exercise. Text from the sheet and the report passes through escaped, or through
 * studentName or markedQuery, which call it, before it enters the markup. Charts are inline SVG
 * whose horizontal places are percentages from percent, so they stretch with the page, and CSS
 * classes named s-<standing> give their colours. Long student lists are cut into parts of kPart
 * that the browser lays out only as they come near.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "check/hints/hints.h"
#include "check/report/report_class.h"
#include "check/report/report_details.h"
#include "check/run/run.h"
#include "text/byte_order_mark.h"
#include "text/chars.h"

namespace {

// The page's own look: readable from 390 px wide up, printable, every
// colour of a chart also said in words beside it.
constexpr const char* kStyle =
    R"(:root{color-scheme:light;--ink:#1b1b1b;--muted:#555;--line:#c8c8c8;--soft:#f4f4f2;--link:#0b57a4;
--right:#1a7f5a;--decided-wrong:#b35c00;--wrong-on-instance:#c0392b;--error:#8e3b8e;--not-allowed:#2f5597;--limit:#4b8bb8;--missing:#8a8a8a}
*{box-sizing:border-box}
body{margin:0;overflow-wrap:break-word;font:16px/1.5 system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;color:var(--ink);background:#fff}
header,nav,main{max-width:72rem;margin:0 auto;padding:0 1rem}
header{padding-top:1.5rem}
h1{font-size:1.75rem;line-height:1.2;margin:0 0 .25rem}
h2{font-size:1.35rem;margin:2.5rem 0 .75rem;padding-top:.5rem;border-top:2px solid var(--ink)}
h3{font-size:1.1rem;margin:1.75rem 0 .5rem}
h4{font-size:1rem;margin:0 0 .5rem}
a{color:var(--link)}
a.ex,.nw{white-space:nowrap}
a:focus-visible,summary:focus-visible,[tabindex]:focus-visible{outline:3px solid var(--link);outline-offset:2px}
.muted{color:var(--muted)}
nav ul{list-style:none;padding:0;margin:1rem 0 0;display:flex;flex-wrap:wrap;gap:.25rem .75rem}
nav a{display:inline-block;padding:.25rem 0}
code,pre{font:14px/1.45 ui-monospace,"SFMono-Regular",Menlo,Consolas,monospace}
code{overflow-wrap:anywhere}
pre{white-space:pre-wrap;overflow-wrap:anywhere;background:var(--soft);border:1px solid var(--line);padding:.5rem .75rem;margin:.25rem 0 .75rem}
mark{background:#ffe08a;color:inherit;padding:0 1px}
.num{text-align:right;font-variant-numeric:tabular-nums}
td.num{white-space:nowrap}
table{border-collapse:collapse;margin:.5rem 0 1rem}
th{overflow-wrap:normal}
th,td{padding:.3rem .6rem;border-bottom:1px solid var(--line);vertical-align:top;text-align:left}
thead th{border-bottom:2px solid var(--ink)}
.scroll{overflow-x:auto;max-width:100%}
.says{font-size:1.05rem}
ul.says li{margin:.35rem 0}
.chart{width:100%;display:block}
.chart text{font-size:12px;fill:var(--ink)}
.chart .bar{fill:#3d6b99}
.chart .axis{stroke:var(--ink);stroke-width:1}
.legend{list-style:none;padding:0;display:flex;flex-wrap:wrap;gap:.25rem 1rem;margin:.5rem 0}
.key{display:inline-block;width:.9em;height:.9em;margin-right:.35em;vertical-align:-.1em;border:1px solid rgba(0,0,0,.25)}
.s-right{fill:var(--right);background:var(--right)}
.s-decided-wrong{fill:var(--decided-wrong);background:var(--decided-wrong)}
.s-wrong-on-instance{fill:var(--wrong-on-instance);background:var(--wrong-on-instance)}
.s-error{fill:var(--error);background:var(--error)}
.s-not-allowed{fill:var(--not-allowed);background:var(--not-allowed)}
.s-limit{fill:var(--limit);background:var(--limit)}
.s-missing{fill:var(--missing);background:var(--missing)}
ol.stacks{list-style:none;padding:0;margin:0}
ol.stacks li{margin:0 0 1rem}
.stack{height:22px;border:1px solid var(--line)}
.stack rect{stroke:#fff;stroke-width:1}
.stack-head{display:flex;justify-content:space-between;gap:1rem;flex-wrap:wrap}
.counts{margin:.2rem 0 0;font-size:.9rem;color:var(--muted)}
.pair-bar{display:block;width:100%;min-width:5rem;height:10px;margin-top:.2rem;background:var(--soft)}
.pair-bar rect{fill:#3d6b99}
.group{border:1px solid var(--line);border-left:6px solid var(--wrong-on-instance);padding:.75rem 1rem;margin:0 0 1rem;break-inside:avoid}
.group.g-error,.group.g-limit{border-left-color:var(--error)}
.group.g-not-allowed{border-left-color:var(--not-allowed)}
.group.g-apart{border-left-color:var(--right)}
.count{font-variant-numeric:tabular-nums}
figure{margin:0}
dl{margin:.5rem 0}
dt{font-weight:600;margin-top:.5rem}
dd{margin:0 0 0 1rem}
details{margin:.5rem 0}
summary{cursor:pointer;padding:.2rem 0}
ul.students{columns:16rem;margin:.5rem 0;overflow-wrap:anywhere}
.part{content-visibility:auto;contain-intrinsic-size:auto 30rem}
table.help{table-layout:fixed;width:100%}
.c-student{width:40%}
.c-points{width:4.5rem}
.results{display:grid;grid-template-columns:repeat(auto-fit,minmax(14rem,1fr));gap:0 1rem}
.results p{margin:.25rem 0 0}
@media (max-width:600px){body{font-size:15px}h1{font-size:1.45rem}th,td{padding:.25rem .4rem}.minor{display:none}dd{margin-left:0}.group{padding:.5rem .6rem}}
@media print{nav{display:none}body{font-size:11pt}h2{break-before:auto;break-after:avoid}h3,h4{break-after:avoid}
a{color:inherit;text-decoration:none}*{-webkit-print-color-adjust:exact;print-color-adjust:exact}pre{border-color:#999}}
)";

// text for HTML: its markup characters written as entities.
std::string escaped(std::string_view text) {
  // Replaces each of the five characters that can end text or an attribute value with its entity,
  // so the result fits both element content and double- or single-quoted attributes; every other
  // byte, UTF-8 included, is copied unchanged.
  std::string out;
  // Reserves at least the input's size, since the output is never shorter than the input.
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A share of a whole as an SVG length in percent: "41.67%".
std::string percent(double part, double whole) {
  char text[32];
  // A zero or negative whole gives "0.00%" instead of dividing by zero, which matters when a class
  // has no students; for example, part 5 of whole 12 gives "41.67%".
  std::snprintf(text, sizeof text, "%.2f%%", whole > 0 ? 100.0 * part / whole : 0.0);
  return text;
}

// Number and noun with one or many chosen by n: count(1, "answer", "answers") gives "1 answer",
// and zero takes the plural, as in "0 students".
std::string count(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// A student's name as the submission names it, free to break after each
// "/" of a path.
std::string studentName(std::string_view name) {
  // Cuts the name after each slash and escapes each piece on its own; "a/b/c" becomes
  // "a/<wbr>b/<wbr>c", and no <wbr> follows a slash that ends the name.
  std::string out;
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t slash = name.find('/', at);
    // end includes the slash itself, so the slash stays with the piece before it and the break
    // opportunity falls after it.
    const std::size_t end = slash == std::string_view::npos ? name.size() : slash + 1;
    out += escaped(name.substr(at, end - at));
    if (slash != std::string_view::npos && end < name.size()) out += "<wbr>";
    at = end;
  }
  return out;
}

// The id of an exercise's section; the nav, the next-steps table and the pair table all link to it
// through exerciseLink, so they match sectionHead's id only as long as both use this function.
std::string anchorOf(const ExerciseClass& exercise) { return "ex-" + exercise.exercise; }

std::string exerciseLink(const ExerciseClass& exercise) {
  // The anchor is escaped because the exercise id comes from the sheet and may hold quotes or
  // markup characters.
  return "<a class=\"ex\" href=\"#" + escaped(anchorOf(exercise)) + "\">" +
         escaped(exercise.exercise) + "</a>";
}

// A line of the reports as the start of a sentence: its first letter a
// capital.
std::string capitalized(std::string_view line) {
  std::string text(line);
  // Only the first byte is changed, and only if it is an ASCII letter, so a line starting with a
  // multi-byte character is left as it is.
  if (!text.empty()) text[0] = toUpperAscii(text[0]);
  return text;
}

// A decision kind's words with its rows, lower-cased as a clause: "right,
// proved", "right up to 5 rows".
std::string rightWords(DecisionKind kind, std::size_t rows) {
  // withRows fills the row count into the decision kind's sentence; the first letter is then
  // lowered so the words can follow "Its repair (" or a count and colon.
  std::string words = withRows(decisionKindEntry(kind).says, rows);
  if (!words.empty()) words[0] = toLowerAscii(words[0]);
  return words;
}

// The query with place marked: the part a repair changes, or the character
// where reading stopped.
std::string markedQuery(std::string_view query, TextSpan place) {
  // spanText gives the characters of place within query; an empty span, or one it cannot find,
  // leaves the query unmarked.
  const std::string text = spanText(query, place);
  if (text.empty()) return escaped(query);
  // begin is the length of any byte order mark at the start of the query, because place counts
  // from 1 after that mark; with no mark and place.first 8, the mark opens at byte 7.
  const std::size_t begin = query.size() - withoutByteOrderMark(query).size();
  const std::size_t first = begin + place.first - 1;
  // The three pieces are escaped one by one so the <mark> tags themselves stay markup while the
  // query text around them is escaped.
  return escaped(query.substr(0, first)) + "<mark>" + escaped(text) + "</mark>" +
         escaped(query.substr(first + text.size()));
}

// The students who need help shown before the rest are folded.
constexpr std::size_t kHelpShown = 20;
// The rows or names of a long list that the browser lays out at once: a
// part beyond the window is laid out only as it comes near (content-
// visibility), so that no task of a class of thousands runs long.
constexpr std::size_t kPart = 100;

// Writes the page into out_ from the sheet and report it holds by reference, so both must outlive
// the Page; take() moves the buffer out and is meant to be called once.
class Page {
 public:
  Page(const Sheet& sheet, const ClassReport& report, std::string_view gradeBook)
      : sheet_(sheet), report_(report), gradeBook_(gradeBook) {}

  // The section order here sets the reading order; the ids each section opens with must match the
  // ones header() lists in the nav.
  std::string take() {
    head();
    out_ += "<body>\n";
    header();
    out_ += "<main id=\"main\">\n";
    nextSteps();
    totals();
    standings();
    together();
    needHelp();
    for (const ExerciseClass& exercise : report_.exercises) exerciseSection(exercise);
    out_ += "</main>\n</body>\n</html>\n";
    // Moving out leaves out_ in a valid but unspecified state, so a second take() would not return
    // the page again.
    return std::move(out_);
  }

 private:
  // A sheet without a title is named by its path, in the page title and in the header.
  std::string title() const { return sheet_.title.empty() ? sheet_.path : sheet_.title; }

  void head() {
    // The charset and viewport lines come first inside head, before the title and styles, so the
    // browser reads the encoding and a narrow screen uses its device width.
    out_ += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    out_ += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    out_ += "<title>What the class got wrong: " + escaped(title()) + "</title>\n";
    out_ += "<style>\n";
    // The style sheet is inlined so the page needs no other file; kStyle is a constant and is not
    // escaped.
    out_ += kStyle;
    out_ += "</style>\n</head>\n";
  }

  void header() {
    const std::size_t students = report_.students.size();
    out_ += "<header>\n<h1>What the class got wrong</h1>\n";
    out_ += "<p>" + escaped(title());
    // With a title shown, the path follows it in grey; without one, title() already is the path,
    // so it is not repeated.
    if (!sheet_.title.empty())
      out_ += " <span class=\"muted\">(" + escaped(sheet_.path) + ")</span>";
    // pointsPossible is cast to size_t only to choose between "point" and "points".
    out_ += "<br>" + count(students, "student", "students") + ", each out of " +
            count(static_cast<std::size_t>(report_.pointsPossible), "point", "points") + ".</p>\n";
    out_ += "</header>\n<nav aria-label=\"Contents\">\n<ul>\n";
    // These five ids are the ones sectionHead is given in nextSteps, totals, standings, together
    // and needHelp; renaming one means renaming both.
    for (const auto& [id, words] :
         {std::pair{"next", "Next steps"}, std::pair{"totals", "Totals"},
          std::pair{"standings", "Exercises"}, std::pair{"together", "Missed together"},
          std::pair{"help", "Who needs help"}}) {
      out_ += std::string("<li><a href=\"#") + id + "\">" + words + "</a></li>\n";
    }
    // After the fixed sections, one link per exercise, in report order, to the sections
    // exerciseSection writes.
    for (const ExerciseClass& exercise : report_.exercises) {
      out_ += "<li>" + exerciseLink(exercise) + "</li>\n";
    }
    out_ += "</ul>\n</nav>\n";
  }

  void sectionHead(std::string_view id, std::string_view heading) {
    // The section is labelled by its own heading through the "-h" id, so screen readers announce
    // the heading as the section's name; the caller closes the section.
    out_ += "<section id=\"" + escaped(id) + "\" aria-labelledby=\"" + escaped(id) + "-h\">\n";
    out_ += "<h2 id=\"" + escaped(id) + "-h\">" + escaped(heading) + "</h2>\n";
  }

  // The exercises, those with the most wrong answers first.
  std::vector<const ExerciseClass*> byWrong() const {
    // Pointers into report_.exercises, which stay valid because the report is only read while the
    // page is built.
    std::vector<const ExerciseClass*> order;
    for (const ExerciseClass& exercise : report_.exercises) order.push_back(&exercise);
    // A stable sort keeps exercises with equal wrong counts in report order, so the table does not
    // shuffle between runs.
    std::stable_sort(
        order.begin(), order.end(),
        [](const ExerciseClass* a, const ExerciseClass* b) { return a->wrong > b->wrong; });
    return order;
  }

  void nextSteps() {
    sectionHead("next", "Next steps");
    out_ +=
        "<p>What most went wrong in each exercise, the exercise with the most wrong answers "
        "first.</p>\n<table>\n<thead><tr><th scope=\"col\">Exercise</th><th scope=\"col\" "
        "class=\"num\">Wrong</th><th scope=\"col\">What most went wrong</th></tr></thead>\n"
        "<tbody>\n";
    // Each exercise's says line names its most common mistake; an exercise whose says is empty is
    // shown as having no wrong answer.
    for (const ExerciseClass* exercise : byWrong()) {
      out_ += "<tr><td>" + exerciseLink(*exercise) + "</td><td class=\"num\">" +
              std::to_string(exercise->wrong) + "</td><td>" +
              (exercise->says.empty() ? std::string("no wrong answer") : escaped(exercise->says)) +
              "</td></tr>\n";
    }
    out_ += "</tbody>\n</table>\n";
    // Gathers the exercises with at least one answer in the DECIDED_WRONG standing: answers the
    // instances accepted that the decision still found wrong.
    std::vector<const ExerciseClass*> through;
    for (const ExerciseClass& exercise : report_.exercises) {
      if (exercise.standings[standingIndex(Standing::DECIDED_WRONG)] > 0)
        through.push_back(&exercise);
    }
    if (through.empty()) {
      out_ +=
          "<p>No exercise's instances let a wrong answer through: every answer that every "
          "instance accepts is right on every database the sheet allows, as far as it was "
          "decided.</p>\n";
    } else {
      out_ +=
          "<p>The instances of these exercises let wrong answers through: the answers are "
          "right on every instance and wrong on a database the sheet allows. An instance "
          "that holds their smallest tables (in the exercise's groups below) would catch "
          "them.</p>\n<ul>\n";
      for (const ExerciseClass* exercise : through) {
        const std::size_t n = exercise->standings[standingIndex(Standing::DECIDED_WRONG)];
        out_ += "<li>" + exerciseLink(*exercise) + ": " + count(n, "answer", "answers") + "</li>\n";
      }
      out_ += "</ul>\n";
    }
    // The grade-book link is left out when no file name was given; the name is escaped both as the
    // href and as the link text.
    if (!gradeBook_.empty()) {
      out_ += "<p>For the grade book: <a href=\"" + escaped(gradeBook_) + "\">" +
              escaped(gradeBook_) +
              "</a>, each student's points on each exercise and in all (CSV, beside this "
              "page).</p>\n";
    }
    out_ += "</section>\n";
  }

  void totals() {
    // The histogram's bins come from the report; each bin covers the totals from..to, both ends
    // included.
    sectionHead("totals", "Totals");
    const std::vector<TotalsBin>& bins = report_.histogram;
    // most starts at 1, so a histogram whose bins all hold zero students draws zero-height bars
    // instead of dividing by zero.
    std::size_t most = 1;
    for (const TotalsBin& bin : bins) most = std::max(most, bin.students);
    // A bin of a single total shows "7"; a wider one shows "5–9" with an en dash.
    const auto binName = [](const TotalsBin& bin) {
      return bin.from == bin.to ? std::to_string(bin.from)
                                : std::to_string(bin.from) + "–" + std::to_string(bin.to);
    };
    // Horizontal places in percent, so that the labels keep their size at
    // any width; heights in pixels.
    constexpr int kTop = 22;
    // kHeight is the tallest bar in pixels; kTop leaves room for the count above it and 26 pixels
    // below hold the axis labels, 208 pixels in all.
    constexpr int kHeight = 160;
    // Each bin gets an equal share of the width; with 12 bins a slot is 8.33% and the bar fills
    // its middle 80%.
    const double slot = 100.0 / static_cast<double>(bins.size());
    out_ += "<figure>\n<svg class=\"chart\" height=\"" + std::to_string(kTop + kHeight + 26) +
            "\" role=\"img\" aria-labelledby=\"totals-t\">\n";
    out_ += "<title id=\"totals-t\">How many students got each total, from 0 to " +
            std::to_string(report_.pointsPossible) + " points</title>\n";
    for (std::size_t i = 0; i < bins.size(); ++i) {
      const TotalsBin& bin = bins[i];
      const double x = slot * static_cast<double>(i);
      // Integer arithmetic scales each bar to the fullest bin; with most 10, a bin of 3 students
      // gets 160 * 3 / 10 = 48 pixels.
      const int height = static_cast<int>(kHeight * bin.students / most);
      out_ += "<rect class=\"bar\" x=\"" + percent(x + slot * 0.1, 100) + "\" width=\"" +
              percent(slot * 0.8, 100) + "\" y=\"" + std::to_string(kTop + kHeight - height) +
              "\" height=\"" + std::to_string(height) + "\"></rect>\n";
      const std::string middle = percent(x + slot / 2, 100);
      // A count is written only above a bar that has students, so empty bins carry a label under
      // the axis and none above.
      if (bin.students > 0) {
        out_ += "<text x=\"" + middle + "\" y=\"" + std::to_string(kTop + kHeight - height - 5) +
                "\" text-anchor=\"middle\">" + std::to_string(bin.students) + "</text>\n";
      }
      // Where bars are many, every other label is left out on a narrow page.
      const bool minor = bins.size() > 11 && i % 2 == 1;
      out_ += std::string("<text") + (minor ? " class=\"minor\"" : "") + " x=\"" + middle +
              "\" y=\"" + std::to_string(kTop + kHeight + 18) + "\" text-anchor=\"middle\">" +
              binName(bin) + "</text>\n";
    }
    // The axis is drawn last so it lies over the bars' lower edges.
    out_ += "<line class=\"axis\" x1=\"0\" x2=\"100%\" y1=\"" + std::to_string(kTop + kHeight) +
            "\" y2=\"" + std::to_string(kTop + kHeight) + "\"></line>\n</svg>\n";
    out_ += "<figcaption>Students by their total points (below each bar), out of " +
            std::to_string(report_.pointsPossible) + ".</figcaption>\n</figure>\n";
    // The same bins as a table, folded, for readers who cannot see the chart.
    out_ +=
        "<details>\n<summary>The totals as a table</summary>\n<table>\n<thead><tr><th "
        "scope=\"col\">Points</th><th scope=\"col\" class=\"num\">Students</th></tr></thead>\n"
        "<tbody>\n";
    for (const TotalsBin& bin : bins) {
      out_ += "<tr><td>" + binName(bin) + "</td><td class=\"num\">" + std::to_string(bin.students) +
              "</td></tr>\n";
    }
    out_ += "</tbody>\n</table>\n</details>\n</section>\n";
  }

  void legend() {
    out_ += "<ul class=\"legend\" aria-label=\"The colours of the bars\">\n";
    // One key per standing in kStandings order, its colour from the s-<name> class and its meaning
    // in words, so colour is never the only cue.
    for (const Standing standing : kStandings) {
      out_ += "<li><span class=\"key s-" + std::string(standingName(standing)) +
              "\" aria-hidden=\"true\"></span>" + escaped(standingSays(standing)) + "</li>\n";
    }
    out_ += "</ul>\n";
  }

  void standings() {
    sectionHead("standings", "How each exercise's answers stand");
    out_ +=
        "<p>Each bar is the class, one answer a student: right; decided wrong (right on every "
        "instance, wrong on a database the sheet allows); wrong on an instance; an error; not "
        "allowed; too slow or too big; no answer.</p>\n";
    legend();
    out_ += "<ol class=\"stacks\">\n";
    // The bar's whole is the number of students, each answer one of them, so the segments of one
    // exercise add up to the full width when every student has a standing.
    const double students = static_cast<double>(report_.students.size());
    for (const ExerciseClass& exercise : report_.exercises) {
      const std::size_t right = exercise.standings[standingIndex(Standing::RIGHT)];
      out_ += "<li>\n<div class=\"stack-head\"><span>" + exerciseLink(exercise) +
              "</span><span class=\"num\">" + std::to_string(right) + " of " +
              std::to_string(report_.students.size()) + " right</span></div>\n";
      out_ += "<svg class=\"chart stack\" aria-hidden=\"true\" focusable=\"false\">\n";
      // at is the running count of answers already drawn; each standing's rect starts where the
      // previous one ended.
      double at = 0;
      for (const Standing standing : kStandings) {
        const std::size_t n = exercise.standings[standingIndex(standing)];
        // Standings with no answers get no rect, and below no count, so no zero-width segments or
        // "0" entries appear.
        if (n == 0) continue;
        out_ += "<rect class=\"s-" + std::string(standingName(standing)) + "\" x=\"" +
                percent(at, students) + "\" width=\"" + percent(static_cast<double>(n), students) +
                "\" y=\"0\" height=\"100%\"></rect>\n";
        at += static_cast<double>(n);
      }
      out_ += "</svg>\n<p class=\"counts\">";
      bool first = true;
      for (const Standing standing : kStandings) {
        const std::size_t n = exercise.standings[standingIndex(standing)];
        if (n == 0) continue;
        // The separator is written before every entry but the first, giving "right 12 · error 3".
        out_ += std::string(first ? "" : " · ") + "<span class=\"key s-" +
                std::string(standingName(standing)) + "\" aria-hidden=\"true\"></span>" +
                escaped(standingSays(standing)) + " " + std::to_string(n);
        first = false;
      }
      out_ += "</p>\n</li>\n";
    }
    out_ += "</ol>\n";
    // The table lists every standing, zeros included, unlike the bar and counts above; the scroll
    // region is focusable so it can be scrolled by keyboard.
    out_ +=
        "<details>\n<summary>The answers as a table</summary>\n<div class=\"scroll\" "
        "tabindex=\"0\" role=\"region\" aria-label=\"The answers of each exercise\">\n<table>\n"
        "<thead><tr><th scope=\"col\">Exercise</th>";
    for (const Standing standing : kStandings) {
      out_ += "<th scope=\"col\" class=\"num\">" + escaped(standingSays(standing)) + "</th>";
    }
    out_ += "</tr></thead>\n<tbody>\n";
    for (const ExerciseClass& exercise : report_.exercises) {
      out_ += "<tr><th scope=\"row\">" + escaped(exercise.exercise) + "</th>";
      for (const Standing standing : kStandings) {
        out_ += "<td class=\"num\">" + std::to_string(exercise.standings[standingIndex(standing)]) +
                "</td>";
      }
      out_ += "</tr>\n";
    }
    out_ += "</tbody>\n</table>\n</div>\n</details>\n</section>\n";
  }

  void together() {
    sectionHead("together", "Missed together");
    // missedTogether is a square matrix over the exercises in report order: entry [i][j] counts
    // students who missed both i and j, and the diagonal [i][i] those who missed i.
    const auto& both = report_.missedTogether;
    struct Pair {
      std::size_t i, j, both, either;
    };
    std::vector<Pair> pairs;
    for (std::size_t i = 0; i < both.size(); ++i) {
      // Only pairs above the diagonal are read, so each pair of exercises is taken once.
      for (std::size_t j = i + 1; j < both.size(); ++j) {
        // Pairs no student missed together are left out, so every kept pair has a nonzero both.
        if (both[i][j] == 0) continue;
        // either is by inclusion and exclusion: with 10 missing the first, 6 the second and 4
        // both, 10 + 6 - 4 = 12 missed either.
        pairs.push_back({i, j, both[i][j], both[i][i] + both[j][j] - both[i][j]});
      }
    }
    // The most together first: the largest share of those who missed
    // either that missed both, then the most who missed both.
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
      // Compares both/either of the two pairs by cross-multiplying, with no division; 4 of 12
      // against 3 of 6 compares 4 * 6 = 24 with 3 * 12 = 36, so the 3-of-6 pair comes first; equal
      // shares put the larger both first.
      return std::make_tuple(a.both * b.either, a.both) >
             std::make_tuple(b.both * a.either, b.both);
    });
    // Only the first eight pairs after sorting reach the table; the full matrix follows in the
    // folded table.
    constexpr std::size_t kPairsShown = 8;
    if (pairs.size() > kPairsShown) pairs.resize(kPairsShown);
    if (pairs.empty()) {
      out_ += "<p>No two exercises were missed by the same student.</p>\n";
    } else {
      out_ +=
          "<p>The pairs of exercises that the same students missed (answered wrong, or not "
          "at all): of the students who missed either, the share who missed both, the "
          "largest share first.</p>\n";
      out_ +=
          "<table>\n<thead><tr><th scope=\"col\">Exercises</th><th scope=\"col\" "
          "class=\"num\">Missed both</th><th scope=\"col\" class=\"num\">Missed "
          "either</th><th scope=\"col\" class=\"num\">Share</th></tr></thead>\n<tbody>\n";
      for (const Pair& pair : pairs) {
        // The bar's width is the share both/either, the same number rounded to whole percent in
        // the last column; 4 of 12 gives a 33.33% bar and "33%".
        const double both = static_cast<double>(pair.both);
        const double either = static_cast<double>(pair.either);
        out_ += "<tr><td>" + exerciseLink(report_.exercises[pair.i]) + " and " +
                exerciseLink(report_.exercises[pair.j]) +
                "<svg class=\"pair-bar\" aria-hidden=\"true\" focusable=\"false\"><rect x=\"0\" "
                "y=\"0\" height=\"100%\" width=\"" +
                percent(both, either) + "\"></rect></svg></td><td class=\"num\">" +
                std::to_string(pair.both) + "</td><td class=\"num\">" +
                std::to_string(pair.either) + "</td><td class=\"num\">" +
                std::to_string(std::lround(100 * both / either)) + "%</td></tr>\n";
      }
      out_ += "</tbody>\n</table>\n";
    }
    out_ +=
        "<details>\n<summary>Every pair, as a table of the students who missed "
        "both</summary>\n<div class=\"scroll\" tabindex=\"0\" role=\"region\" "
        "aria-label=\"Students who missed both of two exercises\">\n<table>\n<thead><tr><td>"
        "</td>";
    for (const ExerciseClass& exercise : report_.exercises) {
      out_ += "<th scope=\"col\" class=\"num\">" + escaped(exercise.exercise) + "</th>";
    }
    out_ += "</tr></thead>\n<tbody>\n";
    // Rows are indexed into report_.exercises by the matrix's own indices, so the matrix must have
    // one row per exercise, in the same order.
    for (std::size_t i = 0; i < both.size(); ++i) {
      out_ += "<tr><th scope=\"row\">" + escaped(report_.exercises[i].exercise) + "</th>";
      for (const std::size_t n : both[i])
        out_ += "<td class=\"num\">" + std::to_string(n) + "</td>";
      out_ += "</tr>\n";
    }
    out_ +=
        "</tbody>\n</table>\n</div>\n<p class=\"muted\">On the diagonal, the students who "
        "missed the exercise.</p>\n</details>\n</section>\n";
  }

  // The head of a table of students who need help.
  void helpTableHead(std::string_view label) {
    // The fixed layout with set column widths keeps every part's table aligned with the first,
    // since the rows beyond kHelpShown are spread over several tables.
    out_ += "<table class=\"help\" aria-label=\"" + escaped(label) +
            "\">\n<colgroup><col class=\"c-student\"><col class=\"c-points\"><col></colgroup>\n"
            "<thead><tr><th scope=\"col\">Student</th><th scope=\"col\" class=\"num\">Points</th>"
            "<th scope=\"col\">Missed</th></tr></thead>\n<tbody>\n";
  }

  void helpRow(std::size_t student) {
    // The name goes through studentName so long path-like names can break at their slashes inside
    // the narrow fixed column.
    out_ += "<tr><td>" + studentName(report_.students[student]) + "</td><td class=\"num\">" +
            std::to_string(report_.points[student]) + "</td><td>";
    bool first = true;
    for (const ExerciseClass& exercise : report_.exercises) {
      // missed decides, per exercise and student, whether the exercise is listed; the names are
      // joined by commas, each kept from breaking inside.
      if (!missed(exercise, student)) continue;
      out_ += std::string(first ? "" : ", ") + "<span class=\"nw\">" + escaped(exercise.exercise) +
              "</span>";
      first = false;
    }
    out_ += "</td></tr>\n";
  }

  void needHelp() {
    sectionHead("help", "Who needs help");
    // report_.needHelp holds indices into students and points, already in the order the page
    // shows, which the text below calls the fewest points first.
    const std::vector<std::size_t>& students = report_.needHelp;
    // An empty list closes the section here with a line instead of an empty table.
    if (students.empty()) {
      out_ += "<p>Every student has half the points or more.</p>\n</section>\n";
      return;
    }
    out_ += "<p>" + count(students.size(), "student has", "students have") +
            " fewer than half the points, the fewest first.</p>\n";
    // At most kHelpShown students show at once; with 250 in the list, 20 show and 230 are folded.
    const std::size_t shown = std::min(students.size(), kHelpShown);
    helpTableHead("Students with fewer than half the points");
    for (std::size_t i = 0; i < shown; ++i) helpRow(students[i]);
    out_ += "</tbody>\n</table>\n";
    if (shown < students.size()) {
      out_ += "<details>\n<summary>The other " + std::to_string(students.size() - shown) +
              " students</summary>\n";
      // Laid out a part at a time, as each comes into view.
      for (std::size_t from = shown; from < students.size(); from += kPart) {
        out_ += "<div class=\"part\">\n";
        const std::size_t to = std::min(students.size(), from + kPart);
        // The table's label counts students from 1, hence from + 1, so the first folded table is
        // labelled "21 to 120".
        helpTableHead("Students with fewer than half the points, " + std::to_string(from + 1) +
                      " to " + std::to_string(to));
        for (std::size_t i = from; i < to; ++i) helpRow(students[i]);
        out_ += "</tbody>\n</table>\n</div>\n";
      }
      out_ += "</details>\n";
    }
    out_ += "</section>\n";
  }

  void studentList(const std::vector<std::size_t>& members) {
    // The summary names one student as "The student", any other number as "The N students".
    const std::string what =
        members.size() == 1 ? "The student" : "The " + std::to_string(members.size()) + " students";
    out_ += "<details>\n<summary>" + what + "</summary>\n";
    // A long list in parts, each laid out as it comes into view.
    const bool parts = members.size() > kPart;
    for (std::size_t from = 0; from < members.size(); from += kPart) {
      if (parts) out_ += "<div class=\"part\">";
      out_ += "<ul class=\"students\">\n";
      for (std::size_t i = from; i < std::min(members.size(), from + kPart); ++i)
        out_ += "<li>" + escaped(report_.students[members[i]]) + "</li>\n";
      out_ += "</ul>\n";
      if (parts) out_ += "</div>\n";
    }
    out_ += "</details>\n";
  }

  // text as it stands, its last line break dropped.
  void preformatted(std::string_view text) {
    while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    // The loop drops every trailing line break, not only the last, so the block never ends in an
    // empty line.
    out_ += "<pre>" + escaped(text) + "</pre>\n";
  }

  void group(const ExerciseClass& exercise, const MistakeGroup& group) {
    // n counts the group's members, one per answer, which drives the count in the heading and the
    // wording of the decided-wrong sentence.
    const std::size_t n = group.members.size();
    // group.example indexes both exercise.answers and report_.students, so answers are held one
    // per student, in class order.
    const AnswerResult& answer = *exercise.answers[group.example];
    const std::string kind(groupKindName(group.kind));
    // The group kind becomes both a class, which picks the left border's colour, and a data
    // attribute.
    out_ += "<article class=\"group g-" + kind + "\" data-kind=\"" + kind + "\">\n<h4>";
    out_ += "<span class=\"count\">" + count(n, "answer", "answers") + "</span>: ";
    switch (group.kind) {
      case GroupKind::REPAIR:
      case GroupKind::SHOWN:
      case GroupKind::ERROR:
      case GroupKind::NOT_ALLOWED:
        out_ += escaped(group.words);
        break;
      case GroupKind::NOTHING_SHOWN:
        // This kind has no words to show, so a fixed sentence stands in its heading.
        out_ += "no repair found, and no smallest tables show the mistake";
        break;
      case GroupKind::LIMIT:
        // For a limit group, words names the limit passed, read as "past the <words> limit of one
        // evaluation".
        out_ += "past the " + escaped(group.words) + " limit of one evaluation";
        break;
    }
    out_ += "</h4>\n";
    if (!group.changes.empty()) {
      out_ += "<p>The repairs change ";
      // Joins the changes as a sentence: three of them read "a (2 answers), b (1 answer) and c (1
      // answer)"; a single change has no separator.
      for (std::size_t i = 0; i < group.changes.size(); ++i) {
        const GroupChange& change = group.changes[i];
        out_ += std::string(i == 0                          ? ""
                            : i + 1 == group.changes.size() ? " and "
                                                            : ", ") +
                "<code>" + escaped(change.change) + "</code> (" +
                count(change.count, "answer", "answers") + ")";
      }
      out_ += ".</p>\n";
    }
    if (group.decidedWrong > 0) {
      const std::size_t d = group.decidedWrong;
      // The subject follows how many of the n answers are decided wrong: all of one gives "It is",
      // all of five "All 5 are", two of five "2 of them are".
      const std::string who = d == n ? (n == 1 ? "It is" : "All " + std::to_string(n) + " are")
                                     : std::to_string(d) + " of them " + (d == 1 ? "is" : "are");
      out_ += "<p>" + who + " right on every instance: only the decision shows " +
              (d == 1 ? "it" : "them") + " wrong, on a database no instance holds.</p>\n";
    }
    out_ += "<dl>\n<dt>For example, " + studentName(report_.students[group.example]) +
            "'s answer</dt>\n";
    // The repair is looked up only when the answer has a mistake and that mistake has a repair;
    // otherwise repair stays null and no repair line is written.
    const Repair* repair =
        answer.mistake && answer.mistake->repair ? &*answer.mistake->repair : nullptr;
    // Marked: the place the repair changes, or the character where reading
    // stopped.
    TextSpan marked;
    // The repair's place is marked first; an error position is used only while nothing is marked.
    if (repair != nullptr) marked = repair->place;
    for (const InstanceResult& result : answer.instances) {
      // The first instance that failed with a known column marks that one character; later errors
      // are skipped because marked is no longer empty.
      if (result.verdict == Verdict::ERROR && result.errorColumn > 0 && marked.empty())
        marked = TextSpan{result.errorColumn, result.errorColumn};
    }
    out_ += "<dd><code>" + markedQuery(answer.query, marked) + "</code></dd>\n";
    if (repair != nullptr) {
      out_ += "<dt>Its repair (" + escaped(rightWords(repair->right, repair->rows)) +
              ")</dt>\n<dd><code>" + escaped(repair->query) + "</code></dd>\n";
    }
    // smallestTablesOf gives null when the answer has no counterexample, and then the tables and
    // both results are left out.
    if (const Counterexample* example = smallestTablesOf(answer)) {
      out_ += "<dt>" + escaped(capitalized(counterexampleHeading(*example))) + "</dt>\n<dd>";
      // The counterexample's tables are printed with the answer's query, then the answer's result
      // and the reference's result side by side in the results grid.
      preformatted(counterexampleInput(*example, answer.query));
      out_ += "<div class=\"results\"><div><p>" + escaped(capitalized(kAnswerGives)) + "</p>";
      preformatted(printedResult(Relation(example->answerResult)));
      out_ += "</div><div><p>" + escaped(capitalized(kReferenceGives)) + "</p>";
      preformatted(printedResult(Relation(example->referenceResult)));
      out_ += "</div></div></dd>\n";
    }
    out_ += "</dl>\n";
    // The members are folded under the example, so a large group does not push the next group far
    // down.
    studentList(group.members);
    out_ += "</article>\n";
  }

  void exerciseSection(const ExerciseClass& exercise) {
    // The exercise is looked up on the sheet by its id; when the sheet has none, the section shows
    // no exercise text and no reference.
    const Exercise* sheetExercise = sheet_.findExercise(exercise.exercise);
    sectionHead(anchorOf(exercise), exercise.exercise);
    if (sheetExercise != nullptr && !sheetExercise->text.empty()) {
      out_ += "<p>" + escaped(sheetExercise->text) + "</p>\n";
    }
    if (sheetExercise != nullptr) {
      // Only the first reference query is shown; this line reads front() and so needs the exercise
      // to list at least one reference.
      out_ += "<p>Reference: <code>" + escaped(sheetExercise->references.front().query) +
              "</code></p>\n";
    }
    // Given answers are all answers less those in the MISSING standing; with 30 answers and 4
    // missing, "26 answers given".
    const std::size_t given =
        exercise.answers.size() - exercise.standings[standingIndex(Standing::MISSING)];
    out_ += "<p>" + count(given, "answer", "answers") + " given, " +
            std::to_string(exercise.standings[standingIndex(Standing::RIGHT)]) + " right, " +
            std::to_string(exercise.wrong) + " wrong.</p>\n";
    // The says line already ends without a period, so one is added here.
    if (!exercise.says.empty()) out_ += "<p class=\"says\">" + escaped(exercise.says) + ".</p>\n";
    if (!exercise.groups.empty()) {
      out_ += "<h3>The wrong answers, by their mistake</h3>\n";
      for (const MistakeGroup& g : exercise.groups) group(exercise, g);
    }
    // Apart groups are answers that were not found wrong and not proved right for every database;
    // each is shown with its decision kind's words and its students.
    if (!exercise.apart.empty()) {
      out_ +=
          "<h3>Right, but not proved</h3>\n<p>Answers the checker found right on every "
          "instance and on every database it tried, without a proof for every "
          "database.</p>\n";
      for (const ApartGroup& apart : exercise.apart) {
        const std::size_t n = apart.members.size();
        // data-kind takes the decision kind's name, while the class g-apart alone sets the border
        // colour.
        out_ += "<article class=\"group g-apart\" data-kind=\"" +
                std::string(decisionKindName(apart.kind)) + "\">\n<h4><span class=\"count\">" +
                count(n, "answer", "answers") +
                "</span>: " + escaped(rightWords(apart.kind, apart.rows)) + "</h4>\n";
        studentList(apart.members);
        out_ += "</article>\n";
      }
    }
    out_ += "</section>\n";
  }

  // Held by reference: the Page reads the sheet and report and never owns or changes them.
  const Sheet& sheet_;
  const ClassReport& report_;
  // A view of the caller's file name, which must outlive the Page; an empty name leaves the
  // grade-book link out.
  std::string_view gradeBook_;
  // The whole page collects here, appended to by each section in turn and moved out by take().
  std::string out_;
};

}  // namespace

std::string classPage(const Sheet& sheet, const ClassReport& report, std::string_view gradeBook) {
  // A temporary Page is built and taken at once, so its references never outlive this call.
  return Page(sheet, report, gradeBook).take();
}
