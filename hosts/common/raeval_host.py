"""What every host adapter shares: how an answer is read, one run of
raeval-check on it, its grade, and the lines and HTML that explain it.

answer_line() is the one rule by which every host reads a student's text
(hosts.md, "How an answer is read"). check() runs `raeval-check --json` on a
sheet and the answer file and returns the report's one submission as a dict
(the keys of the JSON report, which the manual page and the checker's guide
list). Whatever keeps the checker from judging the answer is raised as a
CheckFailure for the course staff, never turned into a grade: a setup slip
(no exercise named), the sheet refused or a file unreadable (exit status 2),
the checker's own clock stopping its check (exit status 3: the grader ran
out of time, on a machine too loaded), a crash (a signal, another status, a
report that does not parse) and the run overrunning the time the adapter
gives it. grade() is the answer's score,
the decision's part included. limits() reads a host's settings of what
one evaluation may spend: a setting that does not read is a setup
CheckFailure that names it, never a traceback.

The presentation helpers turn an instance's verdict, the decision on
every database the sheet allows and the hints the sheet gives a wrong answer
into the few lines a host shows under a test (instance_lines,
decision_lines, hint_levels) and into HTML (instance_html, decision_html,
hints_html), so that every host says the same thing the same way, and no
line they show runs past LINE_LIMIT characters. Their words are the
checker's own, from its report (an instance's details, the decision's
test, each hint level's words): no host writes a sentence of its own about
an answer. Hints never count towards the grade. This file is one module of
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

# raeval-check's exit statuses: 0 every answer right, 1 some answer not
# right, 2 a bad command line, an unreadable file or a refused sheet, 3 the
# report written but the clock stopped the check (no grade).
_JUDGED = (0, 1)
_REFUSED = 2
_OUT_OF_TIME = 3

# The longest line a host shows (a query's echo, a caret line, a row): a
# longer one is cut, saying how much was left out.
LINE_LIMIT = 240

# The blanks stripped from each line of an answer.
BLANKS = b" \t\r\f\v"


class CheckFailure(Exception):
    """The checker could not judge the answer; staff must see why.

    kind is "setup" (the question or exercise is set up wrongly: detail says
    what to set), "refused" (a refused sheet, a bad command line or an
    unreadable file: raeval-check said why on standard error), "clock"
    (raeval-check's own clock, a safety net, stopped its check: its report
    is no grade), "crash" (it died or wrote no report) or "timeout" (it ran
    past the adapter's own time). detail is what the adapter saw, in one line; quoted is what
    raeval-check wrote on standard error, which may quote the sheet (a
    refused sheet's reason may hold a hidden instance's value): staff_text
    holds both, public_text, which a host may show anyone, detail alone.
    """

    WHAT = {
        "setup": "the question is set up wrongly",
        "refused": "raeval-check refused the run (exit status 2)",
        "clock": "the grader ran out of time (raeval-check's exit status 3)",
        "crash": "raeval-check failed without a report",
        "timeout": "raeval-check ran past the time the grader gives it",
    }

    def __init__(self, kind: str, detail: str = "", quoted: str = ""):
        super().__init__(f"{kind}: {detail} {quoted}".strip())
        self.kind = kind
        self.detail = detail.strip()
        self.quoted = quoted.strip()

    def public_text(self) -> str:
        """What failed, in one line, with nothing the checker quoted."""
        return self.WHAT[self.kind] + (": " + self.detail if self.detail else "")

    def staff_text(self) -> str:
        """public_text, then what the checker said, for the course staff."""
        return self.public_text() + ("\n" + self.quoted if self.quoted else "")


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
    limit; None: no end). Each is a positive number, work and memory_mib
    whole (limits() reads them from a host's settings)."""

    def __init__(self, time: float | None = None, memory_mib: int | None = None,
                 run_seconds: float | None = None, work: int | None = None):
        self.work = work
        self.time = time
        self.memory_mib = memory_mib
        self.run_seconds = run_seconds

    def arguments(self) -> list[str]:
        """raeval-check's options for these limits, each number written as
        the checker reads it: a whole one as digits, a fraction as a
        decimal, never with an exponent ("1000000", not "1e+06")."""
        options = []
        for option, value in (("--work-limit", self.work), ("--time-limit", self.time),
                              ("--memory-limit", self.memory_mib)):
            if value is not None:
                options += [option, number_text(value)]
        return options


def number_text(value: float) -> str:
    """A positive number as digits: "1000000", "0.5", "0.0000001"."""
    if float(value).is_integer():
        return str(int(value))
    import decimal  # pylint: disable=import-outside-toplevel  (only for a fraction)
    return format(decimal.Decimal(repr(float(value))), "f")


# What each limit is, for the message of a setting that does not read.
_LIMIT_WORDS = {"work": "the steps of work of one evaluation",
                "memory_mib": "the MiB one evaluation may take",
                "time": "the seconds of the checker's safety net",
                "run_seconds": "the seconds the whole check may take"}
_WHOLE = ("work", "memory_mib")


def setting_number(name: str, value, whole: bool, what: str = "") -> float | int | None:
    """A host's setting name of value value (a JSON number, or text, as an
    environment variable or a template parameter gives it) as a positive
    number, an int where whole; None where it is not set (None, "").
    Raises a setup CheckFailure that names the setting and its value for
    anything else: a word, zero or less, a fraction where whole, true or
    false, infinity."""
    if value is None or value == "":
        return None
    number = None
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        number = float(value)
    elif isinstance(value, str):
        try:
            number = float(value)
        except ValueError:
            number = None
    if number is not None and number > 0 and number != float("inf") and \
            (not whole or number.is_integer()):
        return int(number) if number.is_integer() else number
    kind = "a positive whole number" if whole else "a positive number"
    raise setup_failure(f"{name} is {json.dumps(value)}, not {kind}" +
                        (f" ({what})" if what else ""))


def setting_text(name: str, value, what: str) -> str | None:
    """A host's setting name that names something (a file, an exercise):
    its text, None where it is not set (None, ""). Raises a setup
    CheckFailure that names the setting and its value for anything but
    text."""
    if value is None or value == "":
        return None
    if isinstance(value, str):
        return value
    raise setup_failure(f"{name} is {json.dumps(value)}, not {what}")


def limits(settings: dict, run_seconds: float | None = None) -> Limits:
    """The Limits of a host's settings: settings maps each limit (work,
    memory_mib, time, run_seconds) to (the setting's name, its value); a
    setting left out or not set keeps the checker's default (run_seconds's
    given here). Raises a setup CheckFailure for a setting that does not
    read (setting_number)."""
    read = {key: setting_number(name, value, key in _WHOLE, _LIMIT_WORDS[key])
            for key, (name, value) in settings.items()}
    run = read.get("run_seconds")
    return Limits(work=read.get("work"), time=read.get("time"),
                  memory_mib=read.get("memory_mib"),
                  run_seconds=run if run is not None else run_seconds)


def limits_from_environment(run_seconds: float | None = None) -> Limits:
    """The limits that RAEVAL_WORK_LIMIT (steps), RAEVAL_MEMORY_LIMIT (MiB),
    RAEVAL_TIME_LIMIT (seconds, the safety net) and RAEVAL_RUN_SECONDS (the
    whole run; run_seconds without it) set. Raises a setup CheckFailure."""
    names = {"work": "RAEVAL_WORK_LIMIT", "memory_mib": "RAEVAL_MEMORY_LIMIT",
             "time": "RAEVAL_TIME_LIMIT", "run_seconds": "RAEVAL_RUN_SECONDS"}
    return limits({key: (name, os.environ.get(name)) for key, name in names.items()},
                  run_seconds)


def check(sheet: str, answer: str, exercise: str | None = None,
          limits: Limits = Limits(), checker: str | None = None) -> dict:
    """Checks the answer file against the sheet (one exercise when given) and
    returns the report's submission. Raises CheckFailure."""
    if not os.path.isfile(sheet):
        raise setup_failure(f"the sheet {sheet} is not there")
    command = [checker or program("raeval-check", "RAEVAL_CHECK"), "--json"]
    if exercise:
        command += ["--exercise", exercise]
    command += limits.arguments() + ["--", sheet, answer]
    try:
        run = subprocess.run(command, capture_output=True, timeout=limits.run_seconds,
                             check=False)
    except subprocess.TimeoutExpired as expired:
        raise CheckFailure("timeout", f"stopped after {number_text(expired.timeout)} s") \
            from None
    except OSError as error:
        raise CheckFailure("crash", f"cannot run {command[0]}: {error}") from None
    stderr = run.stderr.decode("utf-8", "replace")
    if run.returncode == _REFUSED:
        raise CheckFailure("refused", "the sheet is faulty, or a file could not be read",
                           stderr)
    if run.returncode == _OUT_OF_TIME:
        raise CheckFailure("clock", "its clock stopped the check before the counted work ran out "
                           "(a machine too loaded, or a time limit too small): check the answer "
                           "again", stderr)
    if run.returncode not in _JUDGED:
        raise CheckFailure("crash", _status_text(run.returncode), stderr)
    try:
        report = json.loads(run.stdout.decode("utf-8"))
        (submission,) = report["submissions"]
        submission["sheet"] = report["sheet"]
    except (ValueError, KeyError, TypeError) as error:
        raise CheckFailure("crash", f"its report does not read: {error}", stderr) from None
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


def decision_test(answer: dict) -> dict | None:
    """The report's decision test of answer, {"name", "verdict", "earned",
    "details"}: there wherever the decision is on, not tried included, so
    that the tests a host lists add up to the answer's points; None where
    the decision is off."""
    return answer.get("decisionTest")


def decision_passed(answer: dict) -> bool:
    """Whether the decision's test passes: only where it earns its points."""
    return decision_test(answer)["earned"]


def decision_example(answer: dict) -> dict | None:
    """The database on which the decision finds the answer wrong, if any."""
    return (answer.get("decision") or {}).get("counterexample")


def decision_lines(answer: dict, with_example: bool = True) -> list[str]:
    """What the decision's test says, in the checker's words: its details
    and, where the decision found the answer wrong, the database that shows
    it."""
    lines = [shown(line) for line in decision_test(answer)["details"]]
    example = decision_example(answer)
    if with_example and example:
        lines += counterexample_lines(example)
    return lines


# Hints.


def hint_levels(answer: dict) -> list[tuple[str, list[str]]]:
    """The hints the checker gives the answer, level by level, in its words:
    for each level its sheet gives (none where "hints" is null or absent),
    its name ("hint 1, where") and what it says; where level 1 names a
    place, the query with that place marked under it follows."""
    hints = answer.get("hints")
    if not hints:
        return []
    out = []
    for level, said in enumerate(hints["texts"], start=1):
        lines = [shown(said["says"])]
        where = hints["where"]
        if level == 1 and where:
            lines += caret_lines(answer["query"], where["first"], where["last"])
        out.append((said["name"], lines))
    return out


def hint_lines(answer: dict) -> list[str]:
    """The hints of hint_levels as plain lines: each name, its lines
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
    return "".join(f'<details class="raeval-hint"><summary>{html.escape(title)}'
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


def limited(answer: dict) -> dict | None:
    """The first instance on which the answer ran past a limit, or None."""
    for instance in answer["instances"]:
        if instance["verdict"] == VERDICT_LIMIT and instance["limit"]:
            return instance
    return None


def limit_message(answer: dict) -> str:
    """What a host that grades no answer past a limit says of it: the
    checker's words for the instance, and why it is not graded."""
    said = "; ".join(text(line) for line in limited(answer)["details"])
    return f"Not graded: {said}. Write the query so that it builds smaller tables."


def counterexample_lines(example: dict) -> list[str]:
    """The smallest tables that show a mistake, under the checker's
    headings: their raeval input file and both results."""
    lines = [example["heading"]]
    lines += _indented(example["input"])
    lines.append(example["answerHeading"])
    lines += _indented(example["answerResult"])
    lines.append(example["referenceHeading"])
    lines += _indented(example["referenceResult"])
    return lines


def instance_lines(instance: dict, with_example: bool = True) -> list[str]:
    """The checker's lines that explain an instance's verdict (none for a
    right one): its report's details (the rows of a hidden instance are
    there only where the sheet shows them), then the smallest tables."""
    lines = [shown(text(line)) for line in instance["details"]]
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
    """The smallest tables as their input file, and both results as tables,
    under the checker's headings."""
    import html  # pylint: disable=import-outside-toplevel
    return (f"<p>{html.escape(example['heading'])}</p>"
            f"<pre>{html.escape(shown_text(text(example['input'])))}</pre>"
            f"<p>{html.escape(example['answerHeading'])}</p>" +
            table_html(example["answerResult"]) +
            f"<p>{html.escape(example['referenceHeading'])}</p>" +
            table_html(example["referenceResult"]))


def instance_html(instance: dict) -> str:
    """An instance's verdict explained in HTML: instance_lines in a <pre>,
    the smallest tables as their input file and both results as tables."""
    example = instance["counterexample"]
    out = _pre(instance_lines(instance, with_example=False))
    if example and instance["verdict"] == VERDICT_WRONG_RESULT:
        out += counterexample_html(example)
    return out


def decision_html(answer: dict) -> str:
    """The decision's test explained in HTML, as instance_html an instance."""
    out = _pre(decision_lines(answer, with_example=False))
    if decision_example(answer):
        out += counterexample_html(decision_example(answer))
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
