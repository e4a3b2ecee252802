"""What every host adapter shares: how an answer is read, one run of
raeval-check on it, its grade, and the lines and HTML that explain it.

answer_line() is the one rule by which every host reads a student's text
(hosts.md, "How an answer is read"). check() runs `raeval-check --json` on a
sheet and the answer file and returns the report's one submission as a dict
(the keys of the JSON report, which the manual page and the checker's guide
list). Whatever keeps the checker from judging the answer is raised as a
CheckFailure for the course staff, never turned into a grade: a setup slip
(no exercise named), the sheet refused or a file unreadable (exit status 2),
a crash (a signal, another status, a report that does not parse) and the run
overrunning the time the adapter gives it. grade() is the answer's score,
the decision's part included.

The presentation helpers turn an instance's verdict, the decision on
every database the sheet allows and the hints the sheet gives a wrong answer
into the few lines a host shows under a test (instance_lines,
decision_lines, hint_levels) and into HTML (instance_html, decision_html,
hints_html), so that every host says the same thing the same way, and no
line they show runs past LINE_LIMIT characters. Hints never count towards
the grade. This file is one module of
the standard library alone: the CodeRunner prototype ships it as a support
file, the Debian package installs it beside the Jupyter extension.
"""

from __future__ import annotations

import json
import os
import shutil
import subprocess

# Every adapter starts a Python for each submission: modules that only some
# paths need (html, signal) are not imported up front.

# The verdicts that say something about the answer; the rest stop the
# grading of an answer without judging it.
VERDICT_RIGHT = "right"
VERDICT_WRONG_RESULT = "wrong-result"
VERDICT_WRONG_SCHEMA = "wrong-schema"
VERDICT_ERROR = "error"
VERDICT_LIMIT = "limit"
VERDICT_MISSING = "missing"

# The decision's kinds, of an answer that every instance accepts.
DECIDED_PROVED = "proved"
DECIDED_UP_TO = "up-to"
DECIDED_WRONG = "wrong"
DECIDED_UNDECIDED = "undecided"

# raeval-check's exit statuses: 0 every answer right, 1 some answer not
# right, 2 a bad command line, an unreadable file or a refused sheet.
_JUDGED = (0, 1)
_REFUSED = 2

# The longest line a host shows (a query's echo, a caret line, a row): a
# longer one is cut, saying how much was left out.
LINE_LIMIT = 240
# The rows missing or in excess listed for an instance; the rest are counted.
ROWS_LISTED = 20

# The blanks stripped from each line of an answer.
BLANKS = b" \t\r\f\v"


class CheckFailure(Exception):
    """The checker could not judge the answer; staff must see why.

    kind is "setup" (the question or exercise is set up wrongly: detail says
    what to set), "refused" (a refused sheet, a bad command line or an
    unreadable file: raeval-check said why on standard error), "crash" (it
    died or wrote no report) or "timeout" (it ran past the adapter's own
    time). detail is the checker's standard error, or what the adapter saw.
    """

    def __init__(self, kind: str, detail: str):
        super().__init__(f"{kind}: {detail}")
        self.kind = kind
        self.detail = detail

    def staff_text(self) -> str:
        what = {
            "setup": "the question is set up wrongly",
            "refused": "raeval-check refused the run (exit status 2): the sheet is faulty "
            "or a file could not be read",
            "crash": "raeval-check failed without a report",
            "timeout": "raeval-check ran past the time the grader gives it",
        }[self.kind]
        return what + (":\n" + self.detail.strip() if self.detail.strip() else "")


# What a student reads where the grader, not the answer, failed.
STUDENT_FAILURE = ("The grader could not check this answer: the fault is the grader's or the "
                   "question's, not the answer's, and it is not marked. The course staff can "
                   "see why.")


def setup_failure(missing: str) -> CheckFailure:
    """The CheckFailure of a setting the adapter needs and was not given."""
    return CheckFailure("setup", missing)


class Unreadable(Exception):
    """The student's text holds no query; str(error) says so to the student."""


def answer_line(raw) -> bytes:
    """The query of a student's text (bytes or str), as the one line that
    raeval-check reads: the text's lines, each stripped of blanks at both
    ends, the empty ones dropped, joined by one blank (a query wrapped over
    several lines in an editor reads as written on one). Its bytes stay as
    they are: raeval reads any byte. Raises Unreadable for a text with no
    query."""
    data = raw.encode("utf-8") if isinstance(raw, str) else bytes(raw)
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    lines = [line.strip(BLANKS) for line in data.split(b"\n")]
    line = b" ".join(part for part in lines if part)
    if not line:
        raise Unreadable("The answer is empty: write the query, on one line or wrapped over "
                         "several.")
    if b"\0" in line:
        raise Unreadable("The answer holds a NUL character: write the query as plain text.")
    return line


def write_answer(raw, path: str) -> None:
    """Writes the query of a student's text (answer_line) to path, as a
    raeval input file of one line. Raises Unreadable."""
    line = answer_line(raw)
    with open(path, "wb") as out:
        out.write(line + b"\n")


def program(name: str, variable: str, folder: str = "/usr/bin") -> str:
    """The path of a raeval program: the environment variable if set, else
    the PATH's, else the one in folder, where the Debian package puts it."""
    return os.environ.get(variable) or shutil.which(name) or os.path.join(folder, name)


class Limits:
    """What one evaluation may spend and how long the whole run may take.

    work is raeval-check's --work-limit (steps of work, counted: an answer
    past it gets the verdict limit at the same step on every machine and
    under any load), memory_mib its --memory-limit and time its --time-limit
    (seconds: only the checker's safety net for work the steps count
    poorly); None keeps the checker's default. run_seconds is how long the
    whole run may take before the adapter stops it (the host's own job
    limit; None: no end)."""

    def __init__(self, time: float | None = None, memory_mib: int | None = None,
                 run_seconds: float | None = None, work: int | None = None):
        self.work = work
        self.time = time
        self.memory_mib = memory_mib
        self.run_seconds = run_seconds


def limits_from_environment(run_seconds: float | None = None) -> Limits:
    """The limits that RAEVAL_WORK_LIMIT (steps), RAEVAL_MEMORY_LIMIT (MiB),
    RAEVAL_TIME_LIMIT (seconds, the safety net) and RAEVAL_RUN_SECONDS (the
    whole run; run_seconds without it) set."""
    def number(name, convert, default=None):
        value = os.environ.get(name, "")
        return convert(value) if value else default
    return Limits(work=number("RAEVAL_WORK_LIMIT", int),
                  time=number("RAEVAL_TIME_LIMIT", float),
                  memory_mib=number("RAEVAL_MEMORY_LIMIT", int),
                  run_seconds=number("RAEVAL_RUN_SECONDS", float, run_seconds))


def check(sheet: str, answer: str, exercise: str | None = None,
          limits: Limits = Limits(), checker: str | None = None) -> dict:
    """Checks the answer file against the sheet (one exercise when given) and
    returns the report's submission. Raises CheckFailure."""
    command = [checker or program("raeval-check", "RAEVAL_CHECK"), "--json"]
    if exercise:
        command += ["--exercise", exercise]
    if limits.work is not None:
        command += ["--work-limit", str(int(limits.work))]
    if limits.time is not None:
        command += ["--time-limit", f"{limits.time:g}"]
    if limits.memory_mib is not None:
        command += ["--memory-limit", str(limits.memory_mib)]
    command += ["--", sheet, answer]
    try:
        run = subprocess.run(command, capture_output=True, timeout=limits.run_seconds,
                             check=False)
    except subprocess.TimeoutExpired as expired:
        raise CheckFailure("timeout", f"stopped after {expired.timeout:g} s") from None
    except OSError as error:
        raise CheckFailure("crash", f"cannot run {command[0]}: {error}") from None
    stderr = run.stderr.decode("utf-8", "replace")
    if run.returncode == _REFUSED:
        raise CheckFailure("refused", stderr)
    if run.returncode not in _JUDGED:
        raise CheckFailure("crash", _status_text(run.returncode) + "\n" + stderr)
    try:
        report = json.loads(run.stdout.decode("utf-8"))
        (submission,) = report["submissions"]
        submission["sheet"] = report["sheet"]
    except (ValueError, KeyError, TypeError) as error:
        raise CheckFailure("crash", f"its report does not read: {error}\n{stderr}") from None
    return submission


def check_one(sheet: str, answer: str, exercise: str | None, limits: Limits = Limits(),
              checker: str | None = None) -> dict:
    """check() on one exercise, which a host must name: the submission's one
    answer. Raises CheckFailure, a setup one where exercise is empty."""
    if not exercise:
        raise setup_failure("no exercise is named: the grader checks one exercise of the sheet")
    return the_answer(check(sheet, answer, exercise, limits, checker))


def _status_text(status: int) -> str:
    import signal  # pylint: disable=import-outside-toplevel
    if status < 0:
        try:
            return f"killed by signal {signal.Signals(-status).name}"
        except ValueError:
            return f"killed by signal {-status}"
    return f"exit status {status}"


def the_answer(submission: dict) -> dict:
    """The submission's one answer (a run with --exercise has exactly one)."""
    (answer,) = submission["answers"]
    return answer


# Text.

def text(value: str | None) -> str:
    """A string of the report as the text it spells: the report writes a
    byte that is not UTF-8 as U+F700 plus the byte; each such byte shows as
    U+FFFD, one character, as a wrong byte shows in an editor."""
    if not value:
        return ""
    if not any(0xF700 <= ord(c) <= 0xF7FF for c in value):
        return value
    return _bytes_of(value).decode("utf-8", "replace")


def _bytes_of(value: str) -> bytes:
    out = bytearray()
    for char in value:
        code = ord(char)
        out += bytes([code - 0xF700]) if 0xF700 <= code <= 0xF7FF else char.encode("utf-8")
    return bytes(out)


def shown(line: str, limit: int = LINE_LIMIT) -> str:
    """A line as a host shows it: cut after limit characters, saying how many
    were left out."""
    if len(line) <= limit:
        return line
    return line[:limit] + f" ... ({len(line) - limit} more characters)"


def shown_text(value: str) -> str:
    """A text of several lines, each line shown()."""
    return "\n".join(shown(line) for line in value.split("\n"))


def rows_text(count: int) -> str:
    """"1 row", "3 rows"."""
    return f"{count} row" + ("" if count == 1 else "s")


def caret_lines(query: str, column: int, last: int = 0) -> list[str]:
    """The query of the report (query) and a line with a ^ under column (a
    byte of the query, from 1), and under each character up to the byte last
    where last is past column, as many characters of it as LINE_LIMIT lets
    show around that place; the query alone where column is 0."""
    data = _bytes_of(query)
    if column <= 0:
        return [shown(text(query))]
    before = data[:column - 1].decode("utf-8", "replace")
    marked = len(data[column - 1:max(last, column)].decode("utf-8", "replace"))
    after = data[column - 1:].decode("utf-8", "replace")
    keep = LINE_LIMIT // 2
    head = ""
    if len(before) > keep:
        head = f"... ({len(before) - keep} characters) "
        before = before[-keep:]
    tail = ""
    if len(after) > keep:
        tail = f" ... ({len(after) - keep} more characters)"
        after = after[:keep]
    return [head + before + after + tail,
            " " * len(head + before) + "^" * max(1, min(marked, len(after)))]


# Points.

class Grade:
    """An answer's points as a host gives them: the checker's points and
    total, the decision's share among them (decision_points of
    decision_possible, none where the decision did not run), just as the
    checker gives them."""

    def __init__(self, answer: dict):
        self.points = answer["points"]
        self.possible = answer["pointsPossible"]
        self.decision_points = answer.get("decisionPoints") or 0
        self.decision_possible = answer.get("decisionPointsPossible") or 0

    @property
    def fraction(self) -> float:
        """The score in [0, 1]."""
        return self.points / self.possible if self.possible else 0.0

    def text(self) -> str:
        """"2/3 points"."""
        return points_text(self.points, self.possible)

    def decision_text(self) -> str:
        """The decision's points, "0/1 point"; empty where it holds none."""
        if not self.decision_possible:
            return ""
        return points_text(self.decision_points, self.decision_possible)


def points_text(points: int, possible: int) -> str:
    """"2/3 points", "1/1 point"."""
    return f"{points}/{possible} point" + ("" if possible == 1 else "s")


def verdict_line(answer: dict) -> str:
    """"never-red: wrong-result, 0/3 points"."""
    return f"{answer['exercise']}: {answer['verdict']}, {Grade(answer).text()}"


def instance_title(instance: dict) -> str:
    """"textbook (visible)", "harbour (hidden)"."""
    return f"{instance['instance']} ({'visible' if instance['visible'] else 'hidden'})"


def instance_points(instance: dict) -> str:
    return points_text(instance["points"], instance["pointsPossible"])


# The decision.

DECISION_TITLE = "every database the sheet allows"


def decision_verdict(decision: dict) -> str:
    """The decision's verdict: right, wrong-result or not decided."""
    return {DECIDED_PROVED: VERDICT_RIGHT, DECIDED_UP_TO: VERDICT_RIGHT,
            DECIDED_WRONG: VERDICT_WRONG_RESULT}.get(decision["kind"], "not decided")


def decision_passed(decision: dict) -> bool:
    return decision["kind"] != DECIDED_WRONG


def decision_lines(decision: dict, with_example: bool = True) -> list[str]:
    """The decision on every database the sheet allows, in a few lines: what
    it found and, for a wrong answer, the database that shows it."""
    kind = decision["kind"]
    if kind == DECIDED_PROVED:
        return ["right on every database the sheet allows: proved"]
    if kind == DECIDED_UP_TO:
        return [f"right up to {rows_text(decision['rows'])}: no database the sheet allows of up "
                f"to {rows_text(decision['rows'])} in all tells the answer from the reference; "
                "larger ones were not tried"]
    if kind == DECIDED_WRONG:
        lines = [f"wrong on a database the sheet allows, of {rows_text(decision['rows'])}, "
                 "that no instance holds"]
        if with_example and decision["counterexample"]:
            lines += counterexample_lines(decision["counterexample"])
        return lines
    return ["not decided: the search for a database that tells the answer from the "
            "reference was cut short"]


# Hints.

# The hint levels, in the order the checker gives them: level n is
# HINT_LEVELS[n - 1], named by its title.
HINT_LEVELS = ("where", "what kind of mistake", "a repair")
# What a level says where the checker filled none, in the checker's words.
NO_REPAIR = "no change of one or two places found that makes it right"
NO_KIND = "nothing found to say"


def hint_title(level: int, levels: int) -> str:
    """"hint 1 of 3: where"."""
    return f"hint {level} of {levels}: {HINT_LEVELS[level - 1]}"


def repair_right_text(repair: dict) -> str:
    """How the checker's decision calls a repair right, proved or up to
    the rows it tried."""
    if repair["right"] == DECIDED_PROVED:
        return ("the checker's decision proves it right: no database the sheet allows, however "
                "large, tells it from the reference")
    rows = rows_text(repair["rows"])
    return (f"the checker's decision finds it right up to {rows}: no database the sheet allows "
            f"of up to {rows} in all tells it from the reference; larger ones were not tried")


def hint_levels(answer: dict) -> list[tuple[str, list[str]]]:
    """The hints the checker gives the answer, level by level: for each
    level its sheet gives (answer["hints"]["levels"], none where "hints" is
    null or absent), its title and the lines that say it. Level 1 names the
    columns of the query to change, with their text, and marks them under
    the query; level 2 the kind of mistake; level 3 the repaired query and
    how the decision calls it right. A level the checker could not fill
    says so."""
    hints = answer.get("hints")
    if not hints:
        return []
    levels = min(hints["levels"], len(HINT_LEVELS))
    out = []
    for level in range(1, levels + 1):
        if level == 1:
            where = hints["where"]
            lines = ([shown(f"change columns {where['first']} to {where['last']} of the query: "
                            f"{text(where['text'])}")] +
                     caret_lines(answer["query"], where["first"], where["last"])
                     if where else [NO_REPAIR])
        elif level == 2:
            lines = [hints["kind"] or NO_KIND]
        else:
            repair = hints["repair"]
            lines = ([shown(f"a repaired query: {text(repair['query'])}"),
                      repair_right_text(repair)]
                     if repair else [NO_REPAIR])
        out.append((hint_title(level, levels), lines))
    return out


def hint_lines(answer: dict) -> list[str]:
    """The hints of hint_levels as plain lines: each title, its lines
    indented below it."""
    lines = []
    for title, said in hint_levels(answer):
        lines.append(title)
        lines += ["  " + line for line in said]
    return lines


def hints_html(answer: dict) -> str:
    """The hints of hint_levels in HTML, each level folded in a <details>
    that the student opens when they want it; empty where there are none."""
    import html  # pylint: disable=import-outside-toplevel
    return "".join(f'<details class="raeval-hint"><summary>{html.escape(title.capitalize())}'
                   f"</summary>{_pre(said)}</details>" for title, said in hint_levels(answer))


# An instance's verdict.

def error_place(answer: dict) -> tuple[str, int] | None:
    """The ERROR: line of an error answer and the column (a byte, from 1; 0
    when unknown) of its query where reading stopped, from its first instance
    in error; None for another verdict."""
    for instance in answer["instances"]:
        if instance["error"]:
            return instance["error"]["line"], instance["error"]["column"]
    return None


def limit_of(answer: dict) -> str | None:
    """"time" or "memory" when the answer ran past a limit, else None."""
    for instance in answer["instances"]:
        if instance["limit"]:
            return instance["limit"]
    return None


def limit_text(limit: str) -> str:
    return f"past the {limit} limit of one evaluation"


def counterexample_size(example: dict) -> str:
    """"3 rows of 24, and no fewer rows can", "2 rows, made for it, ...": an
    instance's rows, or a database made for the answer (instanceRows 0)."""
    size = rows_text(example["rows"])
    size += (f" of {example['instanceRows']}" if example["instanceRows"] > 0
             else ", made for it")
    return size + (", and no fewer rows can" if example["certified"]
                   else ", none of which can go")


def counterexample_lines(example: dict) -> list[str]:
    lines = [f"the smallest tables that show it ({counterexample_size(example)}), "
             "as a raeval input file:"]
    lines += _indented(example["input"])
    lines.append("on them the answer gives:")
    lines += _indented(example["answerResult"])
    lines.append("and the reference gives:")
    lines += _indented(example["referenceResult"])
    return lines


def _rows_lines(label: str, rows: list) -> list[str]:
    lines = []
    for row in rows[:ROWS_LISTED]:
        times = f" ({row['count']} times)" if row["count"] > 1 else ""
        lines.append(shown(f"{label}: {text(row['row'])}{times}"))
    if len(rows) > ROWS_LISTED:
        lines.append(f"... and {len(rows) - ROWS_LISTED} more {label}")
    return lines


def instance_lines(instance: dict, with_example: bool = True) -> list[str]:
    """A few plain lines that explain an instance's verdict (none for a
    right one), as its verdict says: the columns of a wrong schema, the rows
    of a wrong result with the rows the report holds (a hidden instance's are
    there only where the sheet shows them) and the smallest tables."""
    verdict = instance["verdict"]
    lines: list[str] = []
    if verdict == VERDICT_ERROR and instance["error"]:
        lines.append(text(instance["error"]["line"]))
        if instance["error"]["column"]:
            lines.append(f"reading stopped at column {instance['error']['column']}")
    elif verdict == VERDICT_LIMIT and instance["limit"]:
        lines.append("the answer ran " + limit_text(instance["limit"]))
    elif instance["rule"]:
        lines.append(instance["rule"])
    elif verdict == VERDICT_WRONG_SCHEMA:
        lines.append(shown(f"the answer's schema:    {text(instance['answerSchema'])}"))
        lines.append(shown(f"the reference's schema: {text(instance['referenceSchema'])}"))
    elif verdict == VERDICT_WRONG_RESULT:
        lines.append(f"the answer has {rows_text(instance['answerRows'])}, the reference has "
                     f"{rows_text(instance['referenceRows'])}")
        order = instance["order"]
        if order:
            lines.append(f"the same rows in another order, first at row {order['position']}")
            if order["answerRow"] is not None or order["referenceRow"] is not None:
                lines.append(shown(f"the answer's row {order['position']}: "
                                   f"{text(order['answerRow']) or 'none'}"))
                lines.append(shown(f"the reference's row {order['position']}: "
                                   f"{text(order['referenceRow']) or 'none'}"))
        lines += _rows_lines("missing", instance["missing"])
        lines += _rows_lines("in excess", instance["excess"])
        if not instance["visible"] and not (instance["missing"] or instance["excess"] or order):
            lines.append("the rows of a hidden instance are not shown")
        if with_example and instance["counterexample"]:
            lines += counterexample_lines(instance["counterexample"])
    return lines


def _indented(value: str) -> list[str]:
    return ["  " + shown(line) if line else "" for line in text(value).rstrip("\n").split("\n")]


# HTML.

def table_html(result: str) -> str:
    """A result table as raeval prints it (header line, a line per row) as
    an HTML table. Values stay as printed (strings in their quotes)."""
    import html  # pylint: disable=import-outside-toplevel
    lines = [shown(line) for line in text(result).split("\n") if line]
    if not lines:
        return ""
    header = lines[0]
    name, _, attributes = header.partition("(")
    attributes = attributes.strip()
    attributes = attributes[:-1] if attributes.endswith(")") else attributes
    columns = [a.strip() for a in attributes.split(",")] if attributes.strip() else []
    out = [f'<table class="raeval-table"><caption>{html.escape(name)}</caption><tr>']
    out += [f"<th>{html.escape(c)}</th>" for c in columns]
    out.append("</tr>")
    for row in lines[1:]:
        out.append("<tr>" + "".join(f"<td>{html.escape(v)}</td>" for v in split_row(row)) +
                   "</tr>")
    out.append("</table>")
    return "".join(out)


def split_row(row: str) -> list[str]:
    """A printed row's values: split at the commas outside quotes."""
    values, current, quoted = [], "", False
    for char in row:
        if char == "'":
            quoted = not quoted
        if char == "," and not quoted:
            values.append(current)
            current = ""
        else:
            current += char
    values.append(current)
    return values


def _pre(lines: list[str]) -> str:
    import html  # pylint: disable=import-outside-toplevel
    return f"<pre>{html.escape(chr(10).join(lines))}</pre>" if lines else ""


def counterexample_html(example: dict) -> str:
    """The smallest tables as their input file, and both results as tables."""
    import html  # pylint: disable=import-outside-toplevel
    return (f"<p>The smallest tables that show it ({counterexample_size(example)}), as a "
            f"raeval input file:</p><pre>{html.escape(shown_text(text(example['input'])))}</pre>"
            "<p>On them the answer gives:</p>" + table_html(example["answerResult"]) +
            "<p>and the reference gives:</p>" + table_html(example["referenceResult"]))


def instance_html(instance: dict) -> str:
    """An instance's verdict explained in HTML: instance_lines in a <pre>,
    the smallest tables as their input file and both results as tables."""
    example = instance["counterexample"]
    out = _pre(instance_lines(instance, with_example=False))
    if example and instance["verdict"] == VERDICT_WRONG_RESULT:
        out += counterexample_html(example)
    return out


def decision_html(decision: dict) -> str:
    """The decision explained in HTML, as instance_html an instance."""
    out = _pre(decision_lines(decision, with_example=False))
    if decision["kind"] == DECIDED_WRONG and decision["counterexample"]:
        out += counterexample_html(decision["counterexample"])
    return out


def place_in_text(raw, column: int) -> tuple[int, int]:
    """Where the byte column (from 1) of answer_line(raw) stands in the
    student's text: its line and character there, both from 0."""
    data = raw.encode("utf-8") if isinstance(raw, str) else bytes(raw)
    bom = 3 if data.startswith(b"\xef\xbb\xbf") else 0
    offset = 0  # bytes of the joined line before the current line
    last = (0, 0)
    for row, line in enumerate(data[bom:].split(b"\n")):
        stripped = line.strip(BLANKS)
        lead = len(line) - len(line.lstrip(BLANKS))
        if stripped:
            if column - 1 < offset + len(stripped) + 1:
                within = max(0, column - 1 - offset)
                before = line[:lead + within]
                return row, len(before.decode("utf-8", "replace"))
            offset += len(stripped) + 1
            last = (row, len(line.rstrip(BLANKS).decode("utf-8", "replace")))
    return last
