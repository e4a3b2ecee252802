"""CodeRunner's prototype: the Moodle XML file holds what an imported
prototype and a question of its type need, and its template, rendered by
Twig (php) with the host's variables and run as Jobe runs it (in a folder of
the support files, neither executable nor writable), prints the JSON of a
combinator template grader for each kind of answer; a limit, a refused sheet
and a crash fail the run instead, their reason on standard error."""

import base64
import html
import json
import os
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

import host_fixtures as f

for tool in ("php", "/usr/share/php/Twig/autoload.php"):
    if not (shutil.which(tool) or os.path.exists(tool)):
        print(f"SKIP {tool} is missing (tools/install-deps.sh hosts)")
        sys.exit(77)

MAKE = os.path.join(f.SOURCE, "hosts", "coderunner", "make_prototype.py")
RENDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "render_twig.php")
# The fields of an exported CodeRunner question.
FIELDS = """coderunnertype prototypetype allornothing penaltyregime precheck hidecheck showsource
answerboxlines answerboxcolumns answerpreload globalextra useace resultcolumns template
iscombinatortemplate allowmultiplestdins answer validateonsave testsplitterre language acelang
sandbox grader cputimelimitsecs memlimitmb sandboxparams templateparams hoisttemplateparams
extractcodefromjson templateparamslang templateparamsevalpertry templateparamsevald twigall
uiplugin uiparameters attachments attachmentsrequired maxfilesize filenamesregex
filenamesexplain displayfeedback giveupallowed prototypeextra""".split()
GRADER_KEYS = {"fraction", "prologuehtml", "epiloguehtml", "instructorhtml", "testresults",
               "columnformats", "showoutputonly", "showdifferences", "graderstate", "files"}
# Jobe keeps 2 MB of a run's standard output.
STREAM_LIMIT = 2_000_000


def open_bytes(path: str) -> bytes:
    with open(path, "rb") as file:
        return file.read()


class CodeRunnerTest(f.ConformanceCases, f.HostTest):
    OUTCOMES = {f.ERROR_ANSWER: f.ZERO, f.UNREAD: f.ZERO}
    SETTING_NAMES = {"work": "work_limit", "memory_mib": "memory_limit", "time": "time_limit",
                     "run_seconds": "run_seconds"}

    # A failed run is what a student and the staff see alike: it never
    # shows what the checker quoted, but says where to read it.
    def hidden_of(self, case: f.Case) -> tuple:
        return case.hidden + case.staff if case.sheet == f.LEAKING_SHEET else case.hidden

    def staff_of(self, case: f.Case) -> tuple:
        if case.sheet in (f.REFUSED_SHEET, f.LEAKING_SHEET):
            return ("raeval-check refused the run", "run raeval-check on the question's sheet")
        return case.staff

    def run_case(self, case: f.Case) -> f.Shown:
        arguments = {"exercise": case.exercise or "", **self.settings_of(case)}
        if case.sheet == f.REFUSED_SHEET:
            arguments["sheet"] = f.REFUSED_SHEET
        elif case.sheet != f.SAILORS:
            arguments["extra_files"] = {"other.sheet": open_bytes(self.sheet_of(case))}
            arguments["sheet_name"] = "other.sheet"
        # A CodeRunner answer is text: a byte that is not UTF-8 cannot reach it.
        answer = case.answer.decode("utf-8", "replace") if isinstance(case.answer, bytes) \
            else case.answer
        run = self.run_template(answer, checker=self.checker_of(case), **arguments)
        self.assertLessEqual(len(run.stdout.encode("utf-8")), STREAM_LIMIT)
        if run.returncode != 0:
            self.assertEqual(run.stdout, "")
            return f.Shown(f.STAFF, run.stderr, run.stderr)
        self.assertEqual(run.stderr, "")
        result = self.conforming(json.loads(run.stdout))
        outcome = {1: f.FULL, 0: f.ZERO}.get(result["fraction"], f.PARTIAL)
        student = html.unescape(f.strings(result))
        if "testresults" not in result:
            return f.Shown(outcome, student, run.stderr)
        header, *rows = result["testresults"]
        points = [row[header.index("Points")].split("/") for row in rows]
        listed = tuple(sum(int(p[k]) for p in points) for k in (0, 1))
        self.assertAlmostEqual(result["fraction"], listed[0] / listed[1])
        decision = [row for row in rows
                    if row[header.index("Instance")] == "every database the sheet allows"]
        shown = None
        if decision:
            (row,) = decision
            shown = f.PASSED if row[header.index("iscorrect")] else f.FAILED
        return f.Shown(outcome, student, run.stderr, listed, shown)

    def setUp(self):
        super().setUp()
        self.xml = os.path.join(self.folder, "relalg.xml")
        subprocess.run([sys.executable, MAKE, "--exercise", f.EXERCISE, f.RAEVAL_CHECK,
                        f.SAILORS, self.xml], check=True)
        quiz = ElementTree.parse(self.xml).getroot()
        self.prototype, self.example = quiz.findall("question[@type='coderunner']")

    @staticmethod
    def support(question) -> dict:
        return {node.get("name"): base64.b64decode(node.text)
                for node in question.findall("testcases/file")}

    def run_template(self, answer: str, sheet: str = None, checker: str = None,
                     extra_files: dict = None, sheet_name: str = None, as_shipped: bool = False,
                     question=None, **parameters) -> subprocess.CompletedProcess:
        """Renders the prototype's template for a question of its type (the
        example question, unless question is another), in a folder of their
        support files, and runs it with Jobe's python3: with the question's
        parameters, the tests' limits (none where as_shipped) and parameters
        over them."""
        question = self.example if question is None else question
        job = os.path.join(self.folder, "jobe")
        shutil.rmtree(job, ignore_errors=True)
        os.makedirs(job)
        files = {**self.support(self.prototype), **self.support(question)}
        if sheet:
            files["sailors.sheet"] = sheet.encode()
        files.update(extra_files or {})
        if sheet_name:
            parameters["sheet"] = sheet_name
        if checker:
            with open(checker, "rb") as fake:
                files["raeval-check"] = fake.read()
        for name, data in files.items():
            with open(os.path.join(job, name), "wb") as out:
                out.write(data)
            os.chmod(os.path.join(job, name), 0o444)
        limits = {} if as_shipped else {"work_limit": f.TEST_WORK, "memory_limit": 16}
        merged = {**json.loads(self.prototype.findtext("templateparams")),
                  **json.loads(question.findtext("templateparams")), **limits, **parameters}
        variables = {"STUDENT_ANSWER": answer, "IS_PRECHECK": 0, "ANSWER_LANGUAGE": "python3",
                     "ATTACHMENTS": "", "TESTCASES": [],
                     "STUDENT": {"id": 7, "username": "s7", "firstname": "A", "lastname": "B",
                                 "email": "s7@example.org"},
                     "QUESTION": {"parameters": merged, "language": "python3",
                                  "name": question.findtext("name/text")}}
        with open(os.path.join(self.folder, "variables.json"), "w", encoding="utf-8") as out:
            json.dump(variables, out)
        with open(os.path.join(self.folder, "template"), "w", encoding="utf-8") as out:
            out.write(self.prototype.findtext("template"))
        program = subprocess.run(["php", RENDER, os.path.join(self.folder, "template"),
                                  os.path.join(self.folder, "variables.json")],
                                 capture_output=True, text=True, check=True).stdout
        with open(os.path.join(job, "prog.py"), "w", encoding="utf-8") as out:
            out.write(program)
        return subprocess.run(["/usr/bin/python3", "prog.py"], cwd=job, capture_output=True,
                              text=True, check=False)

    def graded(self, answer: str) -> dict:
        run = self.run_template(answer)
        self.assertEqual((run.returncode, run.stderr), (0, ""))
        return self.conforming(json.loads(run.stdout))

    def conforming(self, result: dict) -> dict:
        """Checks the keys and types CodeRunner reads, and returns result."""
        self.assertLessEqual(set(result), GRADER_KEYS)
        self.assertIsInstance(result["fraction"], (int, float))
        self.assertTrue(0 <= result["fraction"] <= 1)
        if "testresults" not in result:
            return result
        header, *rows = result["testresults"]
        self.assertEqual(len(result["columnformats"]),
                         len(header) - len({"iscorrect", "ishidden"} & set(header)))
        for row in rows:
            self.assertEqual(len(row), len(header))
            self.assertIn(row[header.index("iscorrect")], (0, 1))
            self.assertIn(row[header.index("ishidden")], (0, 1))
        return result

    def test_xml_holds_a_prototype_and_a_question_of_its_type(self):
        for question in (self.prototype, self.example):
            self.assertEqual([field for field in FIELDS if question.find(field) is None], [])
        self.assertEqual(self.prototype.findtext("prototypetype"), "2")
        self.assertEqual(self.prototype.findtext("grader"), "TemplateGrader")
        self.assertEqual(self.prototype.findtext("iscombinatortemplate"), "1")
        self.assertEqual(self.prototype.findtext("language"), "python3")
        self.assertEqual(self.example.findtext("prototypetype"), "0")
        self.assertEqual(self.example.findtext("coderunnertype"),
                         self.prototype.findtext("coderunnertype"))
        # A question of the type inherits the template: it leaves it empty.
        self.assertEqual(self.example.findtext("template") or "", "")
        with open(f.RAEVAL_CHECK, "rb") as binary:
            self.assertEqual(self.support(self.prototype)["raeval-check"], binary.read())
        self.assertIn("sailors.sheet", self.support(self.example))
        # Its sample answer is the exercise's reference, which is right.
        self.assertEqual(self.example.findtext("answer"), f.RIGHT[1])
        # Jobe's server may have an older C library: the binary is static
        # wherever the build links statically (a sanitizer's build cannot).
        elf = subprocess.run(["file", "-b", f.RAEVAL_CHECK], capture_output=True, text=True)
        if elf.returncode == 0 and os.environ.get("RAEVAL_LINKS_STATIC") == "1":
            self.assertIn("statically linked", elf.stdout)

    def test_a_teachers_own_sheet_makes_a_question_per_exercise(self):
        # The library sheet, as a teacher's own: a question per exercise,
        # each with its text, its sheet and its reference as sample answer,
        # which its template grades right.
        xml = os.path.join(self.folder, "library.xml")
        subprocess.run([sys.executable, MAKE, f.RAEVAL_CHECK, f.LIBRARY, xml], check=True)
        quiz = ElementTree.parse(xml).getroot()
        prototype, *questions = quiz.findall("question[@type='coderunner']")
        self.assertEqual(prototype.findtext("prototypetype"), "2")
        self.assertEqual([q.findtext("name/text") for q in questions],
                         ["raeval: all-poetry", "raeval: quiet-poetry"])
        with open(f.LIBRARY, "rb") as sheet:
            library = sheet.read()
        for question in questions:
            with self.subTest(question.findtext("name/text")):
                self.assertEqual(question.findtext("questiontext/text"),
                                 "<p>The ids of the members who borrowed every poetry book.</p>")
                self.assertEqual(self.support(question), {"library.sheet": library})
                self.assertIn(question.findtext("answer"), library.decode())
                run = self.run_template(question.findtext("answer"), question=question)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(json.loads(run.stdout)["fraction"], 1)
        # The questions alone, for a bank that has the type.
        subprocess.run([sys.executable, MAKE, "--questions-only", "--exercise", "quiet-poetry",
                        f.RAEVAL_CHECK, f.LIBRARY, xml], check=True)
        self.assertEqual([q.findtext("name/text") for q in ElementTree.parse(xml).getroot()
                          .findall("question[@type='coderunner']")], ["raeval: quiet-poetry"])

    def test_a_sheet_the_checker_refuses_makes_no_question_and_says_why(self):
        # Its reason reaches the teacher who builds the question, and no
        # student: CodeRunner shows a refused sheet's run as a failure alone.
        xml = os.path.join(self.folder, "leaking.xml")
        for arguments, reason in (([self.sheet_of(f.Case("", "", f.STAFF,
                                                          sheet=f.LEAKING_SHEET))],
                                   f"{f.HIDDEN_VALUE} is not in Member"),
                                  (["--exercise", "nowhere", f.SAILORS], "no exercise nowhere")):
            with self.subTest(reason):
                run = subprocess.run([sys.executable, MAKE, f.RAEVAL_CHECK, *arguments, xml],
                                     capture_output=True, text=True, check=False)
                self.assertEqual(run.returncode, 1)
                self.assertIn(reason, run.stderr)
                self.assertNotIn("Traceback", run.stderr)
                self.assertFalse(os.path.exists(xml))

    def test_right_answer_gets_full_marks(self):
        result = self.graded(f.RIGHT[1])
        self.assertEqual(result["fraction"], 1)
        self.assertEqual([row[:4] for row in result["testresults"][1:]],
                         [[1, "textbook (visible)", "right", "1/1"],
                          [1, "harbour (hidden)", "right", "2/2"],
                          [1, "every database the sheet allows", "right up to 5 rows", "1/1"]])

    def test_wrong_answer_shows_the_counterexample_and_hides_hidden_rows(self):
        result = self.graded(f.WRONG[1])
        self.assertEqual(result["fraction"], 0)
        header, visible, hidden, decision = result["testresults"]
        self.assertEqual(decision[:4], [0, "every database the sheet allows", "not tried", "0/1"])
        details = header.index("Details")
        self.assertEqual((visible[header.index("ishidden")], hidden[header.index("ishidden")]),
                         (0, 1))
        self.assertIn("<p>on them the answer gives:</p><table", visible[details])
        self.assertIn("<td>22</td>", visible[details])
        self.assertNotIn("<td>", hidden[details])

    def test_hints_follow_the_tests_each_level_folded_and_leave_the_fraction(self):
        with open(f.LIBRARY, encoding="utf-8") as sheet:
            files = {"other.sheet": sheet.read().encode()}
        results = {}
        for exercise in ("all-poetry", "quiet-poetry"):
            run = self.run_template(f.POETRY_WRONG, extra_files=files, sheet_name="other.sheet",
                                    exercise=exercise)
            self.assertEqual(run.returncode, 0, run.stderr)
            results[exercise] = self.conforming(json.loads(run.stdout))
        hinted, quiet = results["all-poetry"], results["quiet-poetry"]
        self.assertEqual(hinted["fraction"], quiet["fraction"])
        self.assertNotIn("epiloguehtml", quiet)
        epilogue = hinted["epiloguehtml"]
        self.assertEqual(epilogue.count('<details class="raeval-hint">'), 3)
        for title in ("hint 1, where", "hint 2, what", "hint 3, repair"):
            self.assertIn(f"<summary>{title}</summary>", epilogue)

    def test_error_answer_marks_the_column_where_reading_stopped(self):
        result = self.graded(f.ERROR[1])
        self.assertEqual(result["fraction"], 0)
        self.assertIn(f"{f.ERROR[1]}\n{' ' * (f.ERROR_COLUMN - 1)}^\nERROR: Table not found",
                      result["prologuehtml"])

    def test_answer_with_quotes_and_backslashes_reaches_the_checker_unchanged(self):
        result = self.graded('PROJECT(SELECT(Sailors, EQ(sname, \'a"\\\\b\')), sid)')
        self.assertIn("wrong-result", result["prologuehtml"])

    def test_the_work_setting_bounds_an_evaluation_and_the_clock_is_left_to_the_checker(self):
        cases = [("shipped", {"as_shipped": True}, ["--work-limit", "10000000"]),
                 ("work_limit", {"work_limit": 1234}, ["--work-limit", "1234"]),
                 # A question's own time_limit is still taken, as the safety net.
                 ("time_limit", {"time_limit": 30}, ["--time-limit", "30"])]
        for name, parameters, passed in cases:
            with self.subTest(name):
                run = self.run_template(f.RIGHT[1], checker=self.fakes.recording, **parameters)
                self.assertEqual(run.returncode, 0, run.stderr)
                arguments = self.fakes.recorded()
                at = arguments.index(passed[0])
                self.assertEqual(arguments[at:at + 2], passed)
                if name == "shipped":
                    self.assertNotIn("--time-limit", arguments)

    def test_a_grade_under_the_shipped_settings_is_the_same_under_load(self):
        # The example question as shipped, on answers of lots of work: one
        # graded, one past the work its type allows. The checker run as on
        # a machine loaded many times over (Fakes.throttled) gives the same
        # result, a clock that much faster than the work deciding nothing;
        # or, where that clock reaches the checker's own safety net (a
        # sanitizers' build under a loaded CI), no mark at all: the grader
        # ran out of time, which the staff read. Never another grade. (The
        # whole run's own limit, the host's job limit, is raised for the
        # slowed run: on a server that loaded, the host stops the job.)
        for answer, failed in ((f.UNDER_TEN_MILLION, False), (f.PAST_TEN_MILLION, True)):
            runs = [self.run_template(answer, as_shipped=True, checker=checker, run_seconds=600)
                    for checker in (f.RAEVAL_CHECK, self.fakes.throttled)]
            for loaded, run in enumerate(runs):
                if loaded and "the grader ran out of time" in run.stderr:
                    self.assertNotEqual(run.returncode, 0)
                    self.assertIn("The grader could not check this answer", run.stderr)
                    continue
                if failed:
                    self.assertNotEqual(run.returncode, 0)
                    self.assertIn("the answer ran past the time limit of one evaluation",
                                  run.stderr)
                else:
                    self.assertEqual((run.returncode, run.stderr), (0, ""))
                    self.assertEqual(json.loads(run.stdout)["fraction"], 1)
                if loaded:
                    self.assertEqual((runs[0].stdout, runs[0].stderr), (run.stdout, run.stderr))

    def test_limit_refused_sheet_and_crash_fail_the_run_without_a_mark(self):
        cases = [("runaway", {"answer": f.RUNAWAY[1]}, "ran past the"),
                 ("refused sheet", {"sheet": f.REFUSED_SHEET}, "refused"),
                 ("crash", {"checker": self.fakes.crashing}, "SIGSEGV"),
                 ("timeout", {"checker": self.fakes.hanging, "run_seconds": 0.5},
                  "ran past the time")]
        for name, arguments, reason in cases:
            with self.subTest(name):
                run = self.run_template(arguments.pop("answer", f.RIGHT[1]), **arguments)
                self.assertNotEqual(run.returncode, 0)
                self.assertEqual(run.stdout, "")
                self.assertIn(reason, run.stderr)


if __name__ == "__main__":
    f.main()
