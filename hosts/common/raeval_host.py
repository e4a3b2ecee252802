"""What every host adapter shares: one run of raeval-check on one answer.

check() runs `raeval-check --json` on a sheet and one answer file and returns
the report's one submission as a dict (the keys of the JSON report, which the
manual page and the checker's guide list). Whatever keeps the checker from
judging the answer is raised as a CheckFailure for the course staff, never
turned into a grade: the sheet refused or a file unreadable (exit status 2),
a crash (a signal, another status, a report that does not parse) and the
run overrunning the time the adapter gives it.

The presentation helpers below turn an instance's verdict into the few lines
a host shows under a test (instance_lines) and into HTML (instance_html), so
that every host says the same thing the same way. This file is one module of
the standard library alone: the CodeRunner prototype ships it as a support
file, the Debian package installs it beside the Jupyter extension.
"""

from __future__ import annotations

import json
import os
import shutil
import subprocess

# Every adapter starts a Python for each submission: modules that only some
# paths need (html, signal, dataclasses' inspect) are not imported up front.

# The verdicts that say something about the answer; the rest stop the
# grading of an answer without judging it.
VERDICT_RIGHT = "right"
VERDICT_ERROR = "error"
VERDICT_LIMIT = "limit"
VERDICT_MISSING = "missing"

# raeval-check's exit statuses: 0 every answer right, 1 some answer not
# right, 2 a bad command line, an unreadable file or a refused sheet.
_JUDGED = (0, 1)
_REFUSED = 2


class CheckFailure(Exception):
    """The checker could not judge the answer; staff must see why.

    kind is "refused" (a refused sheet, a bad command line or an unreadable
    file: raeval-check said why on standard error), "crash" (it died or wrote
    no report) or "timeout" (it ran past the adapter's own time). detail is
    the checker's standard error, or what the adapter saw.
    """

    def __init__(self, kind: str, detail: str):
        super().__init__(f"{kind}: {detail}")
        self.kind = kind
        self.detail = detail

    def staff_text(self) -> str:
        what = {
            "refused": "raeval-check refused the run (exit status 2): the sheet is faulty "
            "or a file could not be read",
            "crash": "raeval-check failed without a report",
            "timeout": "raeval-check ran past the time the grader gives it",
        }[self.kind]
        return what + (":\n" + self.detail.strip() if self.detail.strip() else "")


def program(name: str, variable: str, folder: str = "/usr/bin") -> str:
    """The path of a raeval program: the environment variable if set, else
    the PATH's, else the one in folder, where the Debian package puts it."""
    return os.environ.get(variable) or shutil.which(name) or os.path.join(folder, name)


class Limits:
    """What one evaluation may spend (raeval-check's --time-limit and
    --memory-limit; None keeps its default) and how long the whole run may
    take before the adapter stops it (seconds; None: no end)."""

    def __init__(self, time: Optional[float] = None, memory_mib: Optional[int] = None,
                 run_seconds: Optional[float] = None):
        self.time = time
        self.memory_mib = memory_mib
        self.run_seconds = run_seconds


def limits_from_environment(run_seconds: Optional[float] = None) -> Limits:
    """The limits that RAEVAL_TIME_LIMIT (seconds), RAEVAL_MEMORY_LIMIT (MiB)
    and RAEVAL_RUN_SECONDS (the whole run; run_seconds without it) set."""
    def number(name, convert, default=None):
        value = os.environ.get(name, "")
        return convert(value) if value else default
    return Limits(time=number("RAEVAL_TIME_LIMIT", float),
                  memory_mib=number("RAEVAL_MEMORY_LIMIT", int),
                  run_seconds=number("RAEVAL_RUN_SECONDS", float, run_seconds))


def check(sheet: str, answer: str, exercise: Optional[str] = None,
          limits: Limits = Limits(), checker: Optional[str] = None) -> dict:
    """Checks the answer file against the sheet (one exercise when given) and
    returns the report's submission. Raises CheckFailure."""
    command = [checker or program("raeval-check", "RAEVAL_CHECK"), "--json"]
    if exercise:
        command += ["--exercise", exercise]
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


def score(answer: dict) -> float:
    """The answer's points as a fraction in [0, 1]."""
    possible = answer["pointsPossible"]
    return answer["points"] / possible if possible else 0.0


def points_text(result: dict) -> str:
    """An answer's or an instance's points: "2/3 points", "1/1 point"."""
    possible = result["pointsPossible"]
    return f"{result['points']}/{possible} point" + ("" if possible == 1 else "s")


def verdict_line(answer: dict) -> str:
    """"never-red: wrong-result, 0/3 points"."""
    return f"{answer['exercise']}: {answer['verdict']}, {points_text(answer)}"


def instance_title(instance: dict) -> str:
    """"textbook (visible)", "harbour (hidden)"."""
    return f"{instance['instance']} ({'visible' if instance['visible'] else 'hidden'})"


def error_place(answer: dict) -> Optional[tuple[str, int]]:
    """The ERROR: line of an error answer and the column (from 1; 0 when
    unknown) of its query where reading stopped, from its first instance in
    error; None for another verdict."""
    for instance in answer["instances"]:
        if instance["error"]:
            return instance["error"]["line"], instance["error"]["column"]
    return None


def limit_of(answer: dict) -> Optional[str]:
    """"time" or "memory" when the answer ran past a limit, else None."""
    for instance in answer["instances"]:
        if instance["limit"]:
            return instance["limit"]
    return None


def limit_text(limit: str) -> str:
    return f"past the {limit} limit of one evaluation"


def instance_lines(instance: dict) -> list[str]:
    """A few plain lines, one labelled fact each, that explain an instance's
    verdict (none for a right one), with the rows the report holds: a hidden
    instance's rows are there only where the sheet shows them."""
    lines: list[str] = []
    if instance["error"]:
        lines.append(instance["error"]["line"])
        if instance["error"]["column"]:
            lines.append(f"reading stopped at column {instance['error']['column']}")
    if instance["rule"]:
        lines.append(instance["rule"])
    if instance["limit"]:
        lines.append(limit_text(instance["limit"]))
    if instance["verdict"] == VERDICT_RIGHT or instance["answerRows"] is None:
        return lines
    if instance["answerSchema"] != instance["referenceSchema"]:
        lines.append(f"schema of the answer:    {instance['answerSchema']}")
        lines.append(f"schema of the reference: {instance['referenceSchema']}")
        return lines
    lines.append(f"rows: the answer {instance['answerRows']}, "
                 f"the reference {instance['referenceRows']}")
    order = instance["order"]
    if order:
        lines.append(f"first row out of order: {order['position']}")
        if order["answerRow"] is not None or order["referenceRow"] is not None:
            lines.append(f"  the answer's:    {order['answerRow'] or 'none'}")
            lines.append(f"  the reference's: {order['referenceRow'] or 'none'}")
    for key, label in (("missing", "missing"), ("excess", "in excess")):
        for row in instance[key]:
            times = f" (x{row['count']})" if row["count"] > 1 else ""
            lines.append(f"{label}: {row['row']}{times}")
    if not instance["visible"] and not (instance["missing"] or instance["excess"]):
        lines.append("the rows of this hidden instance are not shown")
    example = instance["counterexample"]
    if example:
        lines.append(f"smallest tables that show it ({example['rows']} of "
                     f"{example['instanceRows']} rows), as a raeval input file:")
        lines += _indented(example["input"])
        lines.append("the answer gives:")
        lines += _indented(example["answerResult"])
        lines.append("the reference gives:")
        lines += _indented(example["referenceResult"])
    return lines


def _indented(text: str) -> list[str]:
    return ["  " + line if line else "" for line in text.rstrip("\n").split("\n")]


def table_html(result: str) -> str:
    """A result table as raeval prints it (header line, a line per row) as
    an HTML table. Values stay as printed (strings in their quotes)."""
    import html  # pylint: disable=import-outside-toplevel
    lines = [line for line in result.split("\n") if line]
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


def instance_html(instance: dict) -> str:
    """An instance's verdict explained in HTML: the lines of instance_lines
    in a <pre>, a counterexample as its input file and both results as
    tables."""
    import html  # pylint: disable=import-outside-toplevel
    example = instance["counterexample"]
    lines = instance_lines({**instance, "counterexample": None})
    out = f"<pre>{html.escape(chr(10).join(lines))}</pre>" if lines else ""
    if example:
        out += (f"<p>Smallest tables that show it ({example['rows']} of "
                f"{example['instanceRows']} rows), as a raeval input file:</p>"
                f"<pre>{html.escape(example['input'])}</pre>"
                "<p>The answer gives:</p>" + table_html(example["answerResult"]) +
                "<p>The reference gives:</p>" + table_html(example["referenceResult"]))
    return out
