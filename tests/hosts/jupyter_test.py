"""The %%ra cell magic in an IPython shell, as a notebook runs it: the HTML it
returns for a result (over tables from a file, a variable and cells that
define them), an ERROR:, the operator tree, and a check of each kind of
answer against the sailors sheet."""

import base64
import contextlib
import hashlib
import html
import os
import re
import subprocess
import sys
import zipfile

import host_fixtures as f

try:
    from IPython.core.interactiveshell import InteractiveShell
except ImportError:
    print("SKIP IPython is missing (tools/install-deps.sh hosts)")
    sys.exit(77)

sys.path.insert(0, os.path.join(f.SOURCE, "hosts", "jupyter"))
os.environ["RAEVAL"] = f.RAEVAL
os.environ["RAEVAL_CHECK"] = f.RAEVAL_CHECK
os.environ.setdefault("RAEVAL_TRACE", os.path.join(os.path.dirname(f.RAEVAL), "raeval-trace"))

TABLES = "Boats(bid int, bname char(20), color char(10))\n101, 'Interlake', 'blue'\n" \
         "102, 'Interlake', 'red'\n103, 'Clipper', 'green'\n"
RED = "PROJECT(SELECT(Boats, EQ(color, 'red')), bid)"
# A line that says a test's or the answer's points: "NAME: VERDICT, P/Q points".
POINTS = re.compile(r"([^ ].*?): .*, (\d+)/(\d+) points?$")


@contextlib.contextmanager
def environment(**variables):
    """The process's environment with variables set (an empty value unsets
    one), as it was afterwards."""
    saved = {name: os.environ.get(name) for name in variables}
    try:
        for name, value in variables.items():
            if value:
                os.environ[name] = value
            else:
                os.environ.pop(name, None)
        yield
    finally:
        for name, value in saved.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value


RED_HTML = ('<table class="raeval-table"><caption>Boats</caption><tr><th>bid int</th></tr>'
            "<tr><td>102</td></tr></table>")


class JupyterTest(f.ConformanceCases, f.HostTest):
    OUTCOMES = {f.ERROR_ANSWER: f.ZERO}
    SETTING_NAMES = {"work": "RAEVAL_WORK_LIMIT", "memory_mib": "RAEVAL_MEMORY_LIMIT",
                     "time": "RAEVAL_TIME_LIMIT", "run_seconds": "RAEVAL_RUN_SECONDS"}

    # The notebook's user is both the student and the staff, and holds the
    # sheet: a refused sheet's reason is theirs to read.
    def sees(self, case: f.Case) -> tuple:
        return case.sees + case.staff if case.sheet == f.LEAKING_SHEET else case.sees

    def hidden_of(self, case: f.Case) -> tuple:
        return () if case.sheet == f.LEAKING_SHEET else case.hidden

    def run_case(self, case: f.Case) -> f.Shown:
        # A cell is text: a byte that is not UTF-8 cannot reach it.
        answer = case.answer.decode("utf-8", "replace") if isinstance(case.answer, bytes) \
            else case.answer
        settings = {name: str(value) for name, value in self.settings_of(case).items()}
        with environment(RAEVAL_CHECK=self.checker_of(case), **settings):
            if case.exercise:
                bundle = self.cell(f"--check {self.sheet_of(case)} {case.exercise}", answer)
            else:
                # The magic's line always names one; an empty name is what a
                # program that calls the check may give.
                import raeval_magic  # pylint: disable=import-outside-toplevel
                bundle, _ = self.shell.display_formatter.format(
                    raeval_magic.check_output(answer, self.sheet_of(case), ""))
        plain = bundle["text/plain"]
        seen = html.unescape(bundle["text/html"]) + "\n" + plain
        lines = plain.split("\n")
        head = POINTS.match(lines[0])
        if not head:
            staff = any(text in plain for text in ("raeval-check refused", "set up wrongly",
                                                   "ran out of time"))
            return f.Shown(f.STAFF if staff else f.UNREAD, seen, seen)
        points, possible = int(head.group(2)), int(head.group(3))
        outcome = f.FULL if points == possible else f.ZERO if points == 0 else f.PARTIAL
        # A row per test under the head, each "NAME: VERDICT, P/Q points".
        rows = [POINTS.match(line) for line in lines[1:]]
        rows = [row for row in rows if row]
        listed = tuple(sum(int(row.group(k)) for row in rows) for k in (2, 3))
        self.assertEqual(listed, (points, possible))
        decision = [row for row in rows if row.group(1).startswith("every database the sheet")]
        shown = None
        if decision:
            (row,) = decision
            shown = f.PASSED if 0 < int(row.group(2)) == int(row.group(3)) else f.FAILED
        return f.Shown(outcome, seen, seen, listed, shown)

    @classmethod
    def setUpClass(cls):
        cls.shell = InteractiveShell.instance()
        cls.shell.run_line_magic("load_ext", "raeval_magic")

    def cell(self, line: str, body: str) -> dict:
        """The mime bundle the front end gets for the cell %%ra LINE."""
        result = self.shell.run_cell(f"%%ra {line}\n{body}")
        self.assertTrue(result.success, result.error_in_exec)
        bundle, _ = self.shell.display_formatter.format(result.result)
        self.assertIn("text/plain", bundle)
        return bundle

    def test_result_from_a_file_a_variable_and_defined_tables(self):
        source = self.write("boats.txt", f"Boats\nsome boats\n{TABLES}")
        self.shell.user_ns["boat_tables"] = TABLES
        self.assertIn("<th>bid int</th><th>bname char(20)</th><th>color char(10)</th>",
                      self.cell("--define", TABLES)["text/html"])
        for line in (source, "boat_tables", ""):
            with self.subTest(line or "defined tables"):
                bundle = self.cell(line, RED)
                self.assertIn(RED_HTML, bundle["text/html"])
                self.assertEqual(bundle["text/plain"], "Boats(bid int)\n102")

    def test_tables_with_type_keywords_in_capitals(self):
        self.cell("", "PROJECT(Emp, name)")  # no Emp yet: an ERROR:, not a failure
        tables = self.write("emp.txt", "Emp(id INT, name CHAR(20))\n1, 'Ann'\n")
        self.assertEqual(self.cell(tables, "PROJECT(Emp, name)")["text/plain"],
                         "Emp(name char(20))\n'Ann'")

    def test_error_line_is_shown(self):
        bundle = self.cell("", "PROJECT(Boat, bid)")
        self.assertIn('<pre class="raeval-error">ERROR: Table not found</pre>',
                      bundle["text/html"])

    def test_tree_shows_each_operator_with_its_result(self):
        self.cell("--define", TABLES)
        # Blanks may stand inside a keyword: the engine's reading finds it.
        bundle = self.cell("--tree", RED.replace("SELECT", "SEL ECT"))
        self.assertIn(RED_HTML, bundle["text/html"])
        self.assertTrue(bundle["text/plain"].endswith(
            "PROJECT(bid): 1 row\n  SELECT(EQ(color, 'red')): 1 row\n    Boats: 3 rows"),
            bundle["text/plain"])
        self.assertIn("<code>SELECT(EQ(color, &#x27;red&#x27;))</code></summary><table",
                      bundle["text/html"])

    def test_tree_shows_where_reading_stopped(self):
        self.cell("--define", TABLES)
        html = self.cell("--tree", "PROJECT(SELECT(Boats, EQ(colour, 'red')), bid)")["text/html"]
        self.assertIn("ERROR: ", html)
        self.assertIn("reading stopped here", html)

    def test_runaway_query_is_stopped(self):
        self.cell("--define", "S(a int)\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n")
        product = "S"
        for name in "bcdefghi":
            product = f"PRODUCT({product}, RENAME(S, {name.upper()}({name})))"
        bundle = self.cell("--timeout 0.5", f"SELECT({product}, LT(a, b))")
        self.assertIn("ran past 0.5 s", bundle["text/html"])

    def test_check_gives_the_verdict_of_each_kind_of_answer(self):
        expected = {"right": "never-red: right, 4/4 points",
                    "wrong": "never-red: wrong-result, 0/4 points",
                    "error": "never-red: error, 0/4 points",
                    "runaway": "never-red: limit, 0/4 points"}
        os.environ.update(f.LIMITS_ENV)
        for kind, (verdict, query) in f.ANSWERS.items():
            with self.subTest(kind):
                html = self.cell(f"--check {f.SAILORS} {f.EXERCISE}", query)["text/html"]
                self.assertIn(expected[kind], html)
                self.assertIn(f"<td>harbour (hidden)</td><td>{verdict}</td>", html)
        # The counterexample as tables, the answer's and the reference's.
        html = self.cell(f"--check {f.SAILORS} {f.EXERCISE}", f.WRONG[1])["text/html"]
        self.assertIn("<p>on them the answer gives:</p><table", html)
        self.assertIn("<td>22</td>", html)

    def test_check_folds_each_hint_level_the_sheet_gives(self):
        os.environ.update(f.LIMITS_ENV)
        hinted = self.cell(f"--check {f.LIBRARY} all-poetry", f.POETRY_WRONG)
        quiet = self.cell(f"--check {f.LIBRARY} quiet-poetry", f.POETRY_WRONG)
        # The same points, the exercise's name apart.
        self.assertEqual(hinted["text/plain"].split("\n")[0].split(":")[1],
                         quiet["text/plain"].split("\n")[0].split(":")[1])
        self.assertEqual(hinted["text/html"].count('<details class="raeval-hint">'), 3)
        self.assertIn("\nhints:\n  hint 1, where\n", hinted["text/plain"])
        self.assertNotIn("raeval-hint", quiet["text/html"])
        self.assertNotIn("hints:", quiet["text/plain"])

    def test_the_work_setting_bounds_a_checked_evaluation(self):
        with environment(RAEVAL_CHECK=self.fakes.recording, RAEVAL_WORK_LIMIT="1234",
                         RAEVAL_TIME_LIMIT=""):
            self.cell(f"--check {f.SAILORS} {f.EXERCISE}", f.RIGHT[1])
        self.assertEqual(self.fakes.recorded_limits(), ("1234", False))

    def test_a_timeout_that_is_no_positive_number_is_said_in_a_line(self):
        self.cell("--define", TABLES)
        for value in ("abc", "-1", "0", "inf"):
            with self.subTest(value):
                bundle = self.cell(f"--timeout {value}", RED)
                self.assertEqual(bundle["text/plain"],
                                 f'--timeout is "{value}", not a positive number (the seconds '
                                 "a query may run)")

    def test_check_on_a_refused_sheet_says_so(self):
        sheet = self.write("refused.sheet", f.REFUSED_SHEET)
        html = self.cell(f"--check {sheet} {f.EXERCISE}", f.RIGHT[1])["text/html"]
        self.assertIn("raeval-check refused the run", html)


    def test_wheel_holds_what_it_records_and_runs_the_magic(self):
        made = subprocess.run([sys.executable, os.path.join(f.SOURCE, "hosts", "jupyter",
                                                            "make_wheel.py"), "1.0.0",
                               self.folder], capture_output=True, text=True, check=True)
        wheel = made.stdout.strip()
        self.assertEqual(os.path.basename(wheel), "raeval_magic-1.0.0-py3-none-any.whl")
        with zipfile.ZipFile(wheel) as archive:
            record = archive.read("raeval_magic-1.0.0.dist-info/RECORD").decode()
            for line in record.splitlines():
                name, hashed, size = line.rsplit(",", 2)
                if hashed:
                    data = archive.read(name)
                    expected = base64.urlsafe_b64encode(
                        hashlib.sha256(data).digest()).rstrip(b"=").decode()
                    self.assertEqual((hashed, int(size)), (f"sha256={expected}", len(data)))
            self.assertEqual(set(archive.namelist()),
                             {line.split(",")[0] for line in record.splitlines()})
        # Installed, it is the wheel alone on the path: a fresh interpreter
        # loads the extension from it and runs a cell.
        script = ("import sys; sys.path.insert(0, sys.argv[1]);"
                  "from IPython.core.interactiveshell import InteractiveShell;"
                  "sh = InteractiveShell.instance(); sh.run_line_magic('load_ext', 'raeval_magic');"
                  "import raeval_magic; assert raeval_magic.__file__.startswith(sys.argv[1]);"
                  "r = sh.run_cell_magic('ra', '--define', sys.argv[2]);"
                  "print(sh.run_cell_magic('ra', '', sys.argv[3])._repr_html_())")
        run = subprocess.run([sys.executable, "-c", script, wheel, TABLES, RED],
                             capture_output=True, text=True, check=False,
                             cwd=self.folder, env={**os.environ, "PYTHONPATH": ""})
        self.assertIn(RED_HTML, run.stdout, run.stderr)


if __name__ == "__main__":
    f.main()
