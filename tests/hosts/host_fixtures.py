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
# A sheet refused for its hidden instance, which breaks a foreign key: the
# reason ("999 is not in Member") quotes the hidden row, which the staff
# read and no student may.
LEAKING_SHEET = """=== schema
Member(mid int, name char(20))
Loan(mid int, bid int)
--- foreign-key Loan(mid) -> Member(mid)

=== instance shelf visible
Member(mid int, name char(20))
1, 'Ann'

Loan(mid int, bid int)
1, 10

=== instance stacks hidden
Member(mid int, name char(20))
1, 'Ann'

Loan(mid int, bid int)
999, 10

=== exercise never-red
--- reference PROJECT(Member, mid)
"""
HIDDEN_VALUE = "999"

LIBRARY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "library.sheet")

# What a host does with an answer: full marks, some, none, not graded for
# a fault of the answer (an ERROR:, no query) or of the grader (the staff's).
FULL, PARTIAL, ZERO, ERROR_ANSWER, UNREAD, STAFF = (
    "full", "partial", "zero", "error answer", "unread", "staff")
# How a host shows the decision's test: passed, or failed.
PASSED, FAILED = "passed", "failed"

# What a host that reads the student's text says of a NUL in it.
NUL_MESSAGE = "The answer holds a NUL character: write the query as plain text."

# The size of the 1 MB answers.
BIG = 1 << 20


class Case:
    """One submission: the student's text (str, or bytes for a file that is
    not UTF-8), the exercise the host names (None: a setup slip), the sheet
    (a path, or the text of a refused one), the checker (None: the real
    one; "undeciding": the real one with a decision of one step of work,
    which decides nothing) and the host's settings of what an evaluation
    and the run may spend (SETTINGS' keys: the tests' own limits where a
    case gives none); what the host does with it, what the student sees and
    does not see, and what the staff see. graded, where the host lists the
    answer's tests, is their points and possible points summed, which the
    answer's score is, and how the decision's test shows, which is listed
    wherever the decision is on."""

    def __init__(self, name, answer, outcome, exercise=EXERCISE, sheet=SAILORS, sees=(),
                 hidden=(), staff=(), graded=None, checker=None, settings=None):
        self.name, self.answer, self.outcome = name, answer, outcome
        self.exercise, self.sheet = exercise, sheet
        self.sees, self.hidden, self.staff = sees, hidden, staff
        self.graded, self.checker, self.settings = graded, checker, settings or {}
        # Whether the case is a setting that does not read (slip()).
        self.slip = False


# The settings of what one evaluation and the whole run may spend, by the
# names of raeval_host.Limits; each host names them its own way
# (ConformanceCases.SETTING_NAMES).
SETTINGS = ("work", "memory_mib", "time", "run_seconds")


def slip(key, value) -> Case:
    """A configuration slip: the host's setting key of value value, which
    does not read, is a staff error that names the setting and its value,
    never a mark."""
    case = Case(f"{key} is {value!r}", RIGHT[1], STAFF, settings={key: value},
                staff=(str(value),))
    case.slip = True
    return case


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
# place of the table read that has no row for the one missing, and the
# repair, which the checker could not fill, saying so.
POETRY_WRONG = ("MINUS(PROJECT(Loan, mid), PROJECT(MINUS(PRODUCT(PROJECT(Loan, mid), "
                "PROJECT(SELECT(Book, GTE(genre, 'poetry')), bid)), PROJECT(Loan, mid, bid)), mid))")
POETRY_HINTS = ("hint 1, where", "hint 2, what", "hint 3, repair", "columns 15-18: Loan",
                "no change of one or two places found that makes it right")
# Under 39 where the sailors sheet's young-and-good asks for under 40: right
# on every instance, decided wrong; the hints (the bundled sheets give every
# level) name its LT and repair it, the repair proved.
YOUNG_WRONG = "PROJECT(SELECT(Sailors, AND(LT(age, 39), GTE(rating, 8))), sname, age)"
YOUNG_PLACE = (29, 30)
YOUNG_HINTS = ("hint 1, where", "columns 29-30: LT", "hint 2, what",
               "a comparison's boundary", "hint 3, repair",
               "PROJECT(SELECT(Sailors, AND(LTE(age, 39), GTE(rating, 8))), sname, age) "
               "(right, proved)")

CASES = [
    Case("right", RIGHT[1], FULL, hidden=("wrong on a database", "hint 1"),
         graded=(4, 4, PASSED)),
    # Right on every instance, decided wrong: a sailor of 39 with a rating of 8.
    Case("decided wrong", YOUNG_WRONG, PARTIAL, exercise="young-and-good",
         sees=("a database of 2 rows that no instance holds", "made for it", "'Dustin'") +
         YOUNG_HINTS, graded=(3, 4, FAILED)),
    # Wrong on the visible instance: its rows and smallest tables, not the
    # schemas, which differ only in the table's name; and every hint level.
    # The decision is not tried, and listed: the tests add up to 2 of 4.
    Case("instance wrong", POETRY_WRONG, PARTIAL, exercise="all-poetry", sheet=LIBRARY,
         sees=("missing: 3", "1 row of 7", "3,'Cy'", "not tried") + POETRY_HINTS,
         hidden=("schema", " of 0"), graded=(2, 4, FAILED)),
    # The same answer to the same exercise where the sheet gives no hints:
    # none shown, and the same points.
    Case("instance wrong, no hints", POETRY_WRONG, PARTIAL, exercise="quiet-poetry",
         sheet=LIBRARY, sees=("missing: 3",), hidden=("hint 1", "repair", "Hints"),
         graded=(2, 4, FAILED)),
    # Wrong on both instances: the decision's test is listed, not tried.
    Case("not tried", WRONG[1], ZERO, sees=("not tried", "only an answer right on every "
                                            "instance is tried"), graded=(0, 4, FAILED)),
    # Right on every instance, not decided: its test is listed and fails,
    # its point not given.
    Case("undecided", RIGHT[1], PARTIAL, checker="undeciding",
         sees=("not decided", "this test's points are not given"), graded=(3, 4, FAILED)),
    Case("error", ERROR[1], ERROR_ANSWER, sees=("ERROR: Table not found",),
         graded=(0, 4, FAILED)),
    Case("empty", "\n  \n", UNREAD, sees=("The answer is empty",)),
    Case("NUL", "PROJECT(Sailors,\0 sid)", UNREAD, sees=(NUL_MESSAGE,)),
    Case("1 MB wrong", BIG_WRONG, ZERO, sees=("more characters",), graded=(0, 4, FAILED)),
    Case("1 MB error", BIG_ERROR, ERROR_ANSWER, sees=("ERROR: Scheme Mismatch",),
         graded=(0, 4, FAILED)),
    Case("not UTF-8", LATIN1_ERROR, ERROR_ANSWER, sees=("ERROR: Scheme Mismatch",),
         graded=(0, 4, FAILED)),
    # Wrapped over lines by an editor, after a blank line: read as one line.
    Case("wrapped", "\n" + RIGHT[1].replace(", PROJECT(", ",\n   PROJECT("), FULL,
         graded=(4, 4, PASSED)),
    Case("broken sheet", RIGHT[1], STAFF, sheet=REFUSED_SHEET, staff=("refused", "exercis")),
    # The reason the sheet is refused quotes its hidden instance: staff
    # read it, students do not.
    Case("sheet refused for a hidden row", RIGHT[1], STAFF, sheet=LEAKING_SHEET,
         hidden=(HIDDEN_VALUE,), staff=(f"{HIDDEN_VALUE} is not in Member",)),
    Case("missing exercise", RIGHT[1], STAFF, exercise=None, staff=("set up wrongly",)),
    # Six tables' product (400,000 rows built), stopped by the checker's
    # own clock set at a millisecond, long before its counted work and
    # values: the grader ran out of time, the staff's to see, never a mark.
    Case("out of time", "PROJECT(PRODUCT(PRODUCT(PRODUCT(Sailors, Reserves), PRODUCT(Boats, "
         "Sailors)), PRODUCT(Reserves, Sailors)), sname, age)", STAFF,
         exercise="young-and-good",
         settings={"time": 0.001, "work": 200_000_000, "memory_mib": 4096},
         staff=("ran out of time",)),
    # A whole number of seconds, which the checker reads as digits alone.
    Case("time is a million", RIGHT[1], FULL, settings={"time": 1e6}, graded=(4, 4, PASSED)),
    slip("work", "abc"),
    slip("work", 1.5),
    slip("memory_mib", -1),
    slip("time", "abc"),
    slip("run_seconds", 0),
]
# What the student sees of LATIN1_ERROR where reading stopped: the query,
# each wrong byte one U+FFFD, and the caret under the ")" after sidx.
LATIN1_CARET = "PROJECT(SELECT(Sailors, EQ(sname, '\u00e9\ufffd')), sidx)\n" + " " * 46 + "^"


class Fakes:
    """Stand-ins for raeval-check: two that fail as no real run should (one
    dies of a signal, one never ends) and three around the real one:
    undeciding gives its decision one step of work, so that it decides no
    answer; recording writes its arguments to self.record, a line each,
    then runs it;
    throttled runs it as on a machine loaded thirty times over (stopped 60
    ms of every 62; ten times over, 18 ms of every 20, for a sanitizers'
    build, itself many times slower, whose runs would otherwise reach the
    checker's own safety net of a minute), passing on its output and
    status."""

    def __init__(self, folder: str):
        self.crashing = self._script(folder, "crashing", "#!/bin/sh\nkill -SEGV $$\n")
        self.hanging = self._script(folder, "hanging", "#!/bin/sh\nexec sleep 30\n")
        self.record = os.path.join(folder, "arguments")
        self.undeciding = self._script(folder, "undeciding", (
            f"#!/bin/sh\nexec '{RAEVAL_CHECK}' --decide-work 1 \"$@\"\n"))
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


class Shown:
    """What a host did with a case: one of the outcomes, as the host shows
    it (ConformanceCases.OUTCOMES maps the table's to the host's), the text
    the student sees and the text the staff see; where the host lists the
    answer's tests, listed is their points and possible points summed and
    decision how the decision's test shows (PASSED, FAILED; None where it is
    not listed)."""

    def __init__(self, outcome, student, staff, listed=None, decision=None):
        self.outcome, self.student, self.staff = outcome, student, staff
        self.listed, self.decision = listed, decision


class ConformanceCases:
    """The table of CASES, run by a host's test: run_case(case) runs one as
    the host does and returns what it showed (Shown); the host's test checks
    its own limits in run_case, and that the answer's score is the listed
    tests' points where it lists them."""

    OUTCOMES = {}
    # Cases that do not arise on the host, each with the reason.
    NOT_ON_HOST = {}
    # The host's name of each setting of SETTINGS it reads, as its staff
    # read it in a slip's message.
    SETTING_NAMES = {}

    def expected_outcome(self, case: Case) -> str:
        return self.OUTCOMES.get(case.outcome, case.outcome)

    def sees(self, case: Case) -> tuple:
        """What the student sees of the case on this host."""
        return case.sees

    def staff_of(self, case: Case) -> tuple:
        """What the staff see of the case on this host."""
        return case.staff

    def graded_of(self, case: Case):
        """The case's graded on this host."""
        return case.graded

    def hidden_of(self, case: Case) -> tuple:
        """What the student does not see of the case on this host."""
        return case.hidden

    def sheet_of(self, case: Case) -> str:
        for name, text in (("refused.sheet", REFUSED_SHEET), ("leaking.sheet", LEAKING_SHEET)):
            if case.sheet == text:
                return self.write(name, text)
        return case.sheet

    def checker_of(self, case: Case) -> str:
        return self.fakes.undeciding if case.checker == "undeciding" else RAEVAL_CHECK

    def settings_of(self, case: Case) -> dict:
        """The case's settings by the host's names: the tests' own limits
        (TEST_WORK, 16 MiB), each setting the case gives over them."""
        given = {"work": TEST_WORK, "memory_mib": 16, **case.settings}
        return {self.SETTING_NAMES[key]: value for key, value in given.items()
                if key in self.SETTING_NAMES}

    def test_conformance_cases(self):
        for case in CASES:
            if case.name in self.NOT_ON_HOST:
                continue
            with self.subTest(case.name):
                shown = self.run_case(case)
                self.assertEqual(shown.outcome, self.expected_outcome(case))
                for text in self.sees(case):
                    self.assertIn(text, shown.student)
                for text in self.hidden_of(case):
                    self.assertNotIn(text, shown.student)
                for text in self.staff_of(case):
                    self.assertIn(text, shown.staff)
                for text in (shown.student, shown.staff):
                    self.assertNotIn("Traceback", text)
                for key in case.settings if case.slip else ():
                    if shown.outcome == self.OUTCOMES.get(STAFF, STAFF):
                        # One line names the setting and its value.
                        self.assertTrue(any(self.SETTING_NAMES[key] in line and
                                            str(case.settings[key]) in line
                                            for line in shown.staff.split("\n")), shown.staff)
                if len(case.answer) >= BIG:
                    # The query is never shown whole.
                    self.assertNotIn(case.answer[-4096:], shown.student)
                if shown.outcome in (self.OUTCOMES.get(FULL, FULL),
                                     self.OUTCOMES.get(PARTIAL, PARTIAL)):
                    self.assertIsNotNone(shown.listed)
                if shown.listed is not None:
                    # Every test that carries points is listed, the
                    # decision's included: they add up to the score.
                    self.assertEqual((*shown.listed, shown.decision), self.graded_of(case))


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
