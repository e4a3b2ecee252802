"""What the host adapters' conformance tests share: the programs under test,
the bundled sailors sheet, and one answer of each kind to it.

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
# A six-fold product, which the limits the tests set stop at once.
RUNAWAY = ("limit", "PROJECT(SELECT(PRODUCT(PRODUCT(PRODUCT(Sailors, RENAME(Sailors, S2(a, b, c, "
           "d))), PRODUCT(RENAME(Sailors, S3(e, f, g, h)), RENAME(Sailors, S4(i, j, k, l)))), "
           "PRODUCT(RENAME(Sailors, S5(m, n, o, p)), RENAME(Sailors, S6(q, r, s, t)))), "
           "LT(sid, a)), sid)")
ANSWERS = {"right": RIGHT, "wrong": WRONG, "error": ERROR, "runaway": RUNAWAY}
# What one evaluation may spend in these tests: the runaway stops fast.
LIMITS_ENV = {"RAEVAL_TIME_LIMIT": "0.5", "RAEVAL_MEMORY_LIMIT": "16"}

# A sheet the checker refuses (status 2): a block it does not know.
REFUSED_SHEET = "=== sheet Broken\n=== exercis typo\n"


class Fakes:
    """Stand-ins for raeval-check that fail as no real run should: one that
    dies of a signal, one that never ends."""

    def __init__(self, folder: str):
        self.crashing = self._script(folder, "crashing", "#!/bin/sh\nkill -SEGV $$\n")
        self.hanging = self._script(folder, "hanging", "#!/bin/sh\nexec sleep 30\n")

    @staticmethod
    def _script(folder: str, name: str, text: str) -> str:
        path = os.path.join(folder, name)
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)
        os.chmod(path, os.stat(path).st_mode | stat.S_IEXEC)
        return path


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


def expected(name: str) -> str:
    """A file of tests/hosts/expected: an adapter's output that a how-to shows."""
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "expected", name),
              encoding="utf-8") as file:
        return file.read()


def main():
    unittest.main(verbosity=2)
