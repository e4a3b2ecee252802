"""What the host adapters' conformance tests share: the programs under test,
the bundled sailors sheet, one answer of each kind to it, and the table of
conformance cases that every host runs as it runs a submission.

Each test is run by ctest as `python3 TEST.py RAEVAL_CHECK RAEVAL SOURCE_DIR`.
"""

import os
import stat
import sys
import tempfile
import unittest

RAEVAL_CHECK, RAEVAL, SOURCE = (os.path.abspath(a) for a in sys.argv[1:4])
del sys.argv[1:4]
SAILORS = os.path.join(SOURCE, "examples", "sheets", "sailors.sheet")
sys.path.insert(0, os.path.join(SOURCE, "hosts", "common"))

# An answer of each kind to one exercise of the sailors sheet: the verdict it
# gets, and its query.
EXERCISE = "never-red"
RIGHT = ("right", "MINUS(PROJECT(Sailors, sid), PROJECT(SELECT(PRODUCT(Reserves, "
         "RENAME(Boats, B(b, bname, color))), AND(EQ(bid, b), EQ(color, 'red'))), sid))")
WRONG = ("wrong-result", "PROJECT(Sailors, sid)")
# Reading stops at column 14, the table name that is not one.
ERROR = ("error", "PROJECT(Sailor, sid)")
ERROR_COLUMN = 14
# A six-fold product, which the work the tests allow (TEST_WORK) stops at once.
RUNAWAY = ("limit", "PROJECT(SELECT(PRODUCT(PRODUCT(PRODUCT(Sailors, RENAME(Sailors, S2(a, b, c, "
           "d))), PRODUCT(RENAME(Sailors, S3(e, f, g, h)), RENAME(Sailors, S4(i, j, k, l)))), "
           "PRODUCT(RENAME(Sailors, S5(m, n, o, p)), RENAME(Sailors, S6(q, r, s, t)))), "
           "LT(sid, a)), sid)")
ANSWERS = {"right": RIGHT, "wrong": WRONG, "error": ERROR, "runaway": RUNAWAY}
# What one evaluation may spend in these tests, counted: the runaway stops
# at once, every other answer here needs less.
TEST_WORK = 100_000
LIMITS_ENV = {"RAEVAL_WORK_LIMIT": str(TEST_WORK), "RAEVAL_MEMORY_LIMIT": "16"}


def empty_product_answer(copies: int, times_boats: bool = False) -> str:
    """RIGHT less the sids of an empty product of copies Sailors (and Boats,
    where times_boats): right, and as much work as the product's rows, which
    a condition no row meets steps over one by one (10 ** copies, times 4,
    on the visible instance; 8 ** copies, times 5, on the hidden one)."""
    product = "Sailors"
    for n in range(2, copies + 1):
        product = f"PRODUCT({product}, RENAME(Sailors, S{n}(a{n}, b{n}, c{n}, d{n})))"
    last = f"a{copies}"
    if times_boats:
        product, last = f"PRODUCT({product}, Boats)", "bid"
    never = f"AND(LT(sid, {last}), LT({last}, sid))"
    return f"MINUS({RIGHT[1]}, PROJECT(SELECT({product}, {never}), sid))"


# Two answers that need lots of work, around a limit of 10,000,000 steps:
# about half of it on the visible instance, and past it there.
UNDER_TEN_MILLION = empty_product_answer(6, times_boats=True)
PAST_TEN_MILLION = empty_product_answer(7)

# A sheet the checker refuses (status 2): a block it does not know.
REFUSED_SHEET = "=== sheet Broken\n=== exercis typo\n"

LIBRARY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "library.sheet")

# What a host does with an answer: full marks, some, none, not graded for
# a fault of the answer (an ERROR:, no query) or of the grader (the staff's).
FULL, PARTIAL, ZERO, ERROR_ANSWER, UNREAD, STAFF = (
    "full", "partial", "zero", "error answer", "unread", "staff")

# The size of the 1 MB answers.
BIG = 1 << 20


class Case:
    """One submission: the student's text (str, or bytes for a file that is
    not UTF-8), the exercise the host names (None: a setup slip), the sheet
    (a path, or the text of a refused one); what the host does with it, what
    the student sees and does not see, and what the staff see."""

    def __init__(self, name, answer, outcome, exercise=EXERCISE, sheet=SAILORS, sees=(),
                 hidden=(), staff=()):
        self.name, self.answer, self.outcome = name, answer, outcome
        self.exercise, self.sheet = exercise, sheet
        self.sees, self.hidden, self.staff = sees, hidden, staff


# The 1 MB answers: a string constant of 1 MB (wrong on the visible
# instance, whose counterexample echoes the query), and a query that stops
# reading after 1 MB of blanks.
BIG_WRONG = f"PROJECT(SELECT(Sailors, EQ(sname, '{'x' * BIG}')), sid)"
BIG_ERROR = "PROJECT(Sailors," + " " * BIG + "sidd)"
# Bytes that are not UTF-8 before the place where reading stops: the caret
# stands under the character, not the byte.
LATIN1_ERROR = b"PROJECT(SELECT(Sailors, EQ(sname, '\xc3\xa9\xe9')), sidx)"

# The division over Loan instead of Member (library.sheet), poetry as the
# genres from 'poetry' on, which no change of one or two places repairs, and
# what the hosts show of the hints that all-poetry gives it: each level, the
# two the checker could not fill saying so.
POETRY_WRONG = ("MINUS(PROJECT(Loan, mid), PROJECT(MINUS(PRODUCT(PROJECT(Loan, mid), "
                "PROJECT(SELECT(Book, GTE(genre, 'poetry')), bid)), PROJECT(Loan, mid, bid)), mid))")
POETRY_HINTS = ("1 of 3: where", "2 of 3: what kind of mistake", "3 of 3: a repair",
                "no change of one or two places found that makes it right")
# Under 39 where the sailors sheet's young-and-good asks for under 40: right
# on every instance, decided wrong; the hints (the bundled sheets give every
# level) name its LT and repair it, the repair proved.
YOUNG_WRONG = "PROJECT(SELECT(Sailors, AND(LT(age, 39), GTE(rating, 8))), sname, age)"
YOUNG_PLACE = (29, 30)
YOUNG_HINTS = ("1 of 3: where", "change columns 29 to 30 of the query: LT",
               "2 of 3: what kind of mistake", "3 of 3: a repair",
               "a repaired query: PROJECT(SELECT(Sailors, AND(LTE(age, 39), GTE(rating, 8))), "
               "sname, age)", "proves it right")

CASES = [
    Case("right", RIGHT[1], FULL, hidden=("every database the sheet allows: wrong", "1 of 3")),
    # Right on every instance, decided wrong: a sailor of 39 with a rating of 8.
    Case("decided wrong", YOUNG_WRONG, PARTIAL, exercise="young-and-good",
         sees=("wrong on a database the sheet allows", "made for it", "'Dustin'") + YOUNG_HINTS),
    # Wrong on the visible instance: its rows and smallest tables, not the
    # schemas, which differ only in the table's name; and every hint level.
    Case("instance wrong", POETRY_WRONG, PARTIAL, exercise="all-poetry", sheet=LIBRARY,
         sees=("missing: 3", "1 row of 7", "3,'Cy'") + POETRY_HINTS, hidden=("schema", " of 0")),
    # The same answer to the same exercise where the sheet gives no hints:
    # none shown, and the same points.
    Case("instance wrong, no hints", POETRY_WRONG, PARTIAL, exercise="quiet-poetry",
         sheet=LIBRARY, sees=("missing: 3",), hidden=("1 of 3", "repaired", "Hints")),
    Case("error", ERROR[1], ERROR_ANSWER, sees=("ERROR: Table not found",)),
    Case("empty", "\n  \n", UNREAD, sees=("The answer is empty",)),
    Case("1 MB wrong", BIG_WRONG, ZERO, sees=("more characters",)),
    Case("1 MB error", BIG_ERROR, ERROR_ANSWER, sees=("ERROR: Scheme Mismatch",)),
    Case("not UTF-8", LATIN1_ERROR, ERROR_ANSWER, sees=("ERROR: Scheme Mismatch",)),
    # Wrapped over lines by an editor, after a blank line: read as one line.
    Case("wrapped", "\n" + RIGHT[1].replace(", PROJECT(", ",\n   PROJECT("), FULL),
    Case("broken sheet", RIGHT[1], STAFF, sheet=REFUSED_SHEET, staff=("refused", "exercis")),
    Case("missing exercise", RIGHT[1], STAFF, exercise=None, staff=("set up wrongly",)),
]
# What the student sees of LATIN1_ERROR where reading stopped: the query,
# each wrong byte one U+FFFD, and the caret under the ")" after sidx.
LATIN1_CARET = "PROJECT(SELECT(Sailors, EQ(sname, '\u00e9\ufffd')), sidx)\n" + " " * 46 + "^"


class Fakes:
    """Stand-ins for raeval-check: two that fail as no real run should (one
    dies of a signal, one never ends) and two around the real one: recording
    writes its arguments to self.record, a line each, then runs it;
    throttled runs it as on a machine loaded thirty times over (stopped 60
    ms of every 62; ten times over, 18 ms of every 20, for a sanitizers'
    build, itself many times slower, whose runs would otherwise reach the
    checker's own safety net of a minute), passing on its output and
    status."""

    def __init__(self, folder: str):
        self.crashing = self._script(folder, "crashing", "#!/bin/sh\nkill -SEGV $$\n")
        self.hanging = self._script(folder, "hanging", "#!/bin/sh\nexec sleep 30\n")
        self.record = os.path.join(folder, "arguments")
        self.recording = self._script(folder, "recording", (
            f"#!/bin/sh\nprintf '%s\\n' \"$@\" > '{self.record}'\nexec '{RAEVAL_CHECK}' \"$@\"\n"))
        stopped = 0.018 if os.environ.get("RAEVAL_SANITIZED") == "1" else 0.06
        self.throttled = self._script(folder, "throttled", THROTTLED.replace(
            "CHECKER", RAEVAL_CHECK).replace("STOPPED", str(stopped)))

    def recorded(self) -> list:
        """The arguments of recording's last run."""
        with open(self.record, encoding="utf-8") as file:
            return file.read().split("\n")[:-1]

    def recorded_limits(self) -> tuple:
        """What recording's last run was given of --work-limit (None where
        not), and whether it was given --time-limit."""
        arguments = self.recorded()
        work = (arguments[arguments.index("--work-limit") + 1]
                if "--work-limit" in arguments else None)
        return work, "--time-limit" in arguments

    @staticmethod
    def _script(folder: str, name: str, text: str) -> str:
        path = os.path.join(folder, name)
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)
        os.chmod(path, os.stat(path).st_mode | stat.S_IEXEC)
        return path


# The checker run as on a loaded machine: the clock runs thirty times as
# fast as its work. It dies with this script (a stopped process would stay).
THROTTLED = """#!/usr/bin/python3
import ctypes, signal, subprocess, sys, time

def die_with_parent():
    ctypes.CDLL(None).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG

child = subprocess.Popen(["CHECKER"] + sys.argv[1:], preexec_fn=die_with_parent)
while child.poll() is None:
    time.sleep(0.002)
    child.send_signal(signal.SIGSTOP)
    time.sleep(STOPPED)
    child.send_signal(signal.SIGCONT)
sys.exit(child.returncode if child.returncode >= 0 else 128 - child.returncode)
"""


class HostTest(unittest.TestCase):
    """A temporary folder per test, and the fakes in it."""

    def setUp(self):
        self._folder = tempfile.TemporaryDirectory(prefix="raeval-host-")
        self.folder = self._folder.name
        self.fakes = Fakes(self.folder)

    def tearDown(self):
        self._folder.cleanup()

    def write(self, relative: str, text: str) -> str:
        path = os.path.join(self.folder, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)
        return path


class ConformanceCases:
    """The table of CASES, run by a host's test: run_case(case) runs one as
    the host does and returns what it did (one of the outcomes, as the host
    shows it: OUTCOMES maps the table's to the host's), the text the student
    sees and the text the staff see; the host's test checks its own limits
    in run_case."""

    OUTCOMES = {}
    # Cases that do not arise on the host, each with the reason.
    NOT_ON_HOST = {}

    def expected_outcome(self, case: Case) -> str:
        return self.OUTCOMES.get(case.outcome, case.outcome)

    def sees(self, case: Case) -> tuple:
        """What the student sees of the case on this host."""
        return case.sees

    def sheet_of(self, case: Case) -> str:
        if case.sheet == REFUSED_SHEET:
            return self.write("refused.sheet", REFUSED_SHEET)
        return case.sheet

    def test_conformance_cases(self):
        for case in CASES:
            if case.name in self.NOT_ON_HOST:
                continue
            with self.subTest(case.name):
                outcome, student, staff = self.run_case(case)
                self.assertEqual(outcome, self.expected_outcome(case))
                for text in self.sees(case):
                    self.assertIn(text, student)
                for text in case.hidden:
                    self.assertNotIn(text, student)
                for text in case.staff:
                    self.assertIn(text, staff)
                self.assertNotIn("Traceback", student)
                if len(case.answer) >= BIG:
                    # The query is never shown whole.
                    self.assertNotIn(case.answer[-4096:], student)


def strings(value) -> str:
    """Every string in a JSON value, a line each: what a host shows of it."""
    if isinstance(value, str):
        return value
    if isinstance(value, dict):
        value = list(value.values())
    if isinstance(value, list):
        return "\n".join(strings(v) for v in value)
    return ""


def expected(name: str) -> str:
    """A file of tests/hosts/expected: an adapter's output that a how-to shows."""
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "expected", name),
              encoding="utf-8") as file:
        return file.read()


def main():
    unittest.main(verbosity=2)
