"""PrairieLearn's grader entrypoint on jobs made in a temporary folder, as the
grader host lays them out (student/, tests/, data/data.json): it exits 0 and
leaves a results.json whose keys, types and limits are the host's, for each
kind of answer and each way the checker can fail."""

import filecmp
import importlib.machinery
import importlib.util
import json
import os
import re
import shutil
import subprocess

import host_fixtures as f

HOST = os.path.join(f.SOURCE, "hosts", "prairielearn")
ENTRYPOINT = os.path.join(HOST, "grade-ra")
QUESTION = os.path.join(HOST, "example-course", "questions", "raeval-never-red")
GRADING_OPTIONS = {"image", "entrypoint", "serverFilesCourse", "timeout", "enableNetworking",
                   "environment", "enabled", "comment"}
TEST_KEYS = {"name", "description", "points", "max_points", "message", "output", "images"}
# PrairieLearn reads results.json up to 1 MiB; grade-ra keeps to its own
# RESULTS_LIMIT, below.
RESULTS_LIMIT = 1024 * 1024
GRADE_RA = importlib.util.module_from_spec(importlib.util.spec_from_loader(
    "grade_ra", importlib.machinery.SourceFileLoader("grade_ra", ENTRYPOINT)))
GRADE_RA.__loader__.exec_module(GRADE_RA)


class PrairieLearnTest(f.ConformanceCases, f.HostTest):
    OUTCOMES = {f.ERROR_ANSWER: f.UNREAD}
    SETTING_NAMES = {"work": "RAEVAL_WORK_LIMIT", "memory_mib": "RAEVAL_MEMORY_LIMIT",
                     "time": "RAEVAL_TIME_LIMIT", "run_seconds": "RAEVAL_RUN_SECONDS"}

    def run_case(self, case: f.Case) -> f.Shown:
        settings = {name: str(value) for name, value in self.settings_of(case).items()}
        results = self.grade(case.answer, self.sheet_of(case), self.checker_of(case),
                             RAEVAL_EXERCISE=case.exercise or "", **settings)
        self.assertLessEqual(GRADE_RA.RESULTS_LIMIT, RESULTS_LIMIT)
        self.assertLessEqual(len(self.text.encode("utf-8")), GRADE_RA.RESULTS_LIMIT)
        if case.answer == f.LATIN1_ERROR:
            self.assertEqual(results["output"], f.LATIN1_CARET)
        if not results["gradable"]:
            outcome = f.STAFF if "grader failed" in results["message"] else f.UNREAD
            return f.Shown(outcome, f.strings(results), self.log)
        outcome = {1: f.FULL, 0: f.ZERO}.get(results["score"], f.PARTIAL)
        tests = results["tests"]
        listed = tuple(sum(t[key] for t in tests) for key in ("points", "max_points"))
        self.assertAlmostEqual(results["score"], listed[0] / listed[1])
        decision = [t for t in tests if t["name"].endswith(" on every database the sheet allows")]
        shown = None
        if decision:
            (test,) = decision
            shown = f.PASSED if 0 < test["points"] == test["max_points"] else f.FAILED
        return f.Shown(outcome, f.strings(results), self.log, listed, shown)

    def grade(self, query, sheet: str = f.SAILORS, checker: str = f.RAEVAL_CHECK,
              **env) -> dict:
        root = os.path.join(self.folder, "grade")
        shutil.rmtree(root, ignore_errors=True)
        path = self.write("grade/student/" + (env.get("RAEVAL_ANSWER_FILE") or "answer.ra"), "")
        with open(path, "wb") as out:
            out.write(query + b"\n" if isinstance(query, bytes) else (query + "\n").encode())
        shutil.copy(sheet, self.write("grade/tests/sheet", ""))
        self.write("grade/data/data.json", json.dumps(
            {"params": {}, "correct_answers": {}, "submitted_answers": {"_files": []},
             "format_errors": {}, "partial_scores": {}, "score": 0, "feedback": {},
             "variant_seed": 1, "options": {}, "raw_submitted_answers": {}, "gradable": True}))
        run = subprocess.run([ENTRYPOINT], capture_output=True, text=True, check=False,
                             env={**os.environ, **f.LIMITS_ENV, "RAEVAL_GRADE_ROOT": root,
                                  "RAEVAL_CHECK": checker, "RAEVAL_EXERCISE": f.EXERCISE,
                                  **env})
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.log = run.stdout
        path = os.path.join(root, "results", "results.json")
        self.assertLessEqual(os.path.getsize(path), RESULTS_LIMIT)
        with open(path, encoding="utf-8") as results:
            self.text = results.read()
        return self.conforming(json.loads(self.text))

    def conforming(self, results: dict) -> dict:
        """Checks the keys and types the host reads, and returns results."""
        self.assertIsInstance(results, dict)
        self.assertIsInstance(results.get("gradable", True), bool)
        if results.get("gradable", True):
            self.assertIsInstance(results["score"], (int, float))
            self.assertTrue(0 <= results["score"] <= 1, results["score"])
        else:
            self.assertNotIn("score", results)
            errors = results["format_errors"]
            self.assertTrue(isinstance(errors, str) or
                            all(isinstance(e, str) for e in errors), errors)
        for key in ("message", "output"):
            self.assertIsInstance(results.get(key, ""), str)
        for test in results.get("tests", []):
            self.assertLessEqual(set(test), TEST_KEYS)
            # The points show only where every test has both.
            self.assertIsInstance(test["points"], (int, float))
            self.assertIsInstance(test["max_points"], (int, float))
            self.assertLessEqual(test["points"], test["max_points"])
            for key in ("name", "message", "output"):
                self.assertIsInstance(test[key], str)
        return results

    def test_right_answer_scores_one_with_a_test_per_instance(self):
        results = self.grade(f.RIGHT[1])
        self.assertEqual(results["score"], 1)
        # The decision is a test with a point of its own.
        self.assertEqual([t["name"] for t in results["tests"]],
                         ["never-red on textbook (visible)", "never-red on harbour (hidden)",
                          "never-red on every database the sheet allows"])
        self.assertEqual([t["max_points"] for t in results["tests"]], [1, 2, 1])
        self.assertEqual(results["tests"][2]["message"], "right up to 5 rows")

    def test_wrong_answer_scores_zero_with_the_counterexample(self):
        results = self.grade(f.WRONG[1])
        # The file the how-to shows.
        self.assertEqual(self.text, f.expected("prairielearn-wrong.json"))
        self.assertEqual(results["score"], 0)
        self.assertTrue(results["gradable"])
        # The instances' tests, the decision's, not tried, then the hints'
        # (the sheet gives every level).
        visible, hidden, decision = results["tests"][:3]
        self.assertEqual([t["max_points"] for t in results["tests"]], [1, 2, 1, 0, 0, 0])
        self.assertEqual((decision["points"], decision["message"]), (0, "not tried"))
        self.assertEqual(visible["message"], "wrong-result")
        self.assertIn("in excess: 22", visible["output"])
        self.assertIn("22,'Dustin',7,45", visible["output"])
        # The hidden instance's rows stay hidden.
        self.assertIn("0 rows missing, 3 rows in excess (the rows of a hidden instance are not "
                      "shown)", hidden["output"])
        self.assertNotIn("'Ben'", hidden["output"])

    def test_hints_are_a_test_of_no_points_per_level_and_leave_the_score(self):
        hinted = self.grade(f.POETRY_WRONG, f.LIBRARY, RAEVAL_EXERCISE="all-poetry")
        quiet = self.grade(f.POETRY_WRONG, f.LIBRARY, RAEVAL_EXERCISE="quiet-poetry")
        self.assertEqual(hinted["score"], quiet["score"])
        self.assertGreater(hinted["score"], 0)
        hints = hinted["tests"][len(quiet["tests"]):]
        self.assertEqual([t["name"] for t in hints],
                         ["all-poetry: hint 1, where", "all-poetry: hint 2, what",
                          "all-poetry: hint 3, repair"])
        self.assertEqual({(t["points"], t["max_points"]) for t in hints}, {(0, 0)})
        self.assertFalse(any("hint" in t["name"] for t in quiet["tests"]))
        # The place: its columns and text, marked under the query.
        young = self.grade(f.YOUNG_WRONG, RAEVAL_EXERCISE="young-and-good")
        where, _, repair = young["tests"][-3:]
        first, last = f.YOUNG_PLACE
        self.assertEqual(where["message"], f"columns {first}-{last}: LT")
        self.assertEqual(where["output"].split("\n"),
                         [f.YOUNG_WRONG, " " * (first - 1) + "^" * (last - first + 1)])
        self.assertTrue(repair["message"].endswith(" (right, proved)"), repair["message"])

    def test_error_answer_is_not_gradable_and_says_where_reading_stopped(self):
        results = self.grade(f.ERROR[1])
        self.assertFalse(results["gradable"])
        self.assertEqual(results["format_errors"],
                         [f"column {f.ERROR_COLUMN}: ERROR: Table not found"])

    def test_error_in_a_wrapped_answer_says_its_line_and_column(self):
        results = self.grade("\nPROJECT(Sailor,\n  sid)")
        self.assertEqual(results["format_errors"],
                         [f"line 2, column {f.ERROR_COLUMN}: ERROR: Table not found"])
        # The query shown is the line read, the caret under the same name.
        self.assertEqual(results["output"],
                         "PROJECT(Sailor, sid)\n" + " " * (f.ERROR_COLUMN - 1) + "^")

    def test_runaway_answer_is_not_graded(self):
        results = self.grade(f.RUNAWAY[1])
        self.assertFalse(results["gradable"])
        self.assertIn("limit", results["format_errors"][0])
        self.assertIn("limit", self.log)

    def test_the_work_setting_bounds_an_evaluation_and_the_clock_is_left_to_the_checker(self):
        with open(os.path.join(QUESTION, "info.json"), encoding="utf-8") as file:
            environment = json.load(file)["externalGradingOptions"]["environment"]
        # The question as shipped: none of the tests' limits, the checker's own.
        shipped = {**environment, **{name: "" for name in f.LIMITS_ENV}}
        cases = [("shipped", shipped, None),
                 ("RAEVAL_WORK_LIMIT", {"RAEVAL_WORK_LIMIT": "1234"}, "1234")]
        for name, env, work in cases:
            with self.subTest(name):
                self.grade(f.RIGHT[1], checker=self.fakes.recording, **env)
                self.assertEqual(self.fakes.recorded_limits(), (work, False))

    def test_checker_failures_reach_staff_and_give_no_grade(self):
        refused = self.write("refused.sheet", f.REFUSED_SHEET)
        cases = [("refused sheet", {"sheet": refused}, "refused"),
                 ("crash", {"checker": self.fakes.crashing}, "SIGSEGV"),
                 ("timeout", {"checker": self.fakes.hanging, "RAEVAL_RUN_SECONDS": "0.5"},
                  "ran past the time")]
        for name, arguments, staff_sees in cases:
            with self.subTest(name):
                results = self.grade(f.RIGHT[1], **arguments)
                self.assertFalse(results["gradable"])
                self.assertIn("grader failed", results["message"])
                self.assertIn(staff_sees, self.log)

    def test_answers_to_a_whole_sheet_without_an_exercise(self):
        # Without RAEVAL_EXERCISE, the student's .answers file answers the
        # sheet: one test per exercise and instance, the sheet's score.
        # The whole sheet is checked in one run: given time enough on a
        # loaded machine and in a sanitizers' build (some 12 s idle there,
        # past the shipped 25 s under load), which this test is not about.
        results = self.grade(f"=== {f.EXERCISE}\n{f.RIGHT[1]}\n=== red-boats\n{f.ERROR[1]}",
                             RAEVAL_EXERCISE="", RAEVAL_ANSWER_FILE="sheet.answers",
                             RAEVAL_RUN_SECONDS="600")
        self.assertTrue(results["gradable"])
        # Eight exercises on two instances of 1 and 2 points and a decision of 1,
        # one on a third instance of 1; never-red is right, up to a size; each
        # decision is a test of its own, tried or not: the tests add up to
        # the score.
        self.assertEqual(len(results["tests"]), 8 * 3 + 1)
        self.assertAlmostEqual(results["score"], 4 / (8 * 4 + 1))
        self.assertEqual([sum(t[key] for t in results["tests"]) for key in
                          ("points", "max_points")], [4, 8 * 4 + 1])

    def test_example_question_is_one_the_host_takes_and_grades(self):
        with open(os.path.join(QUESTION, "info.json"), encoding="utf-8") as file:
            info = json.load(file)
        self.assertLessEqual({"uuid", "title", "topic"}, set(info))
        self.assertEqual((info["type"], info["gradingMethod"]), ("v3", "External"))
        options = info["externalGradingOptions"]
        self.assertLessEqual(set(options), GRADING_OPTIONS)
        self.assertTrue(isinstance(options["timeout"], int) and 0 < options["timeout"] <= 600)
        self.assertTrue(all(isinstance(v, str) for v in options["environment"].values()))
        # The image's entrypoint is the one the question names.
        with open(os.path.join(HOST, "Dockerfile"), encoding="utf-8") as file:
            dockerfile = file.read()
        self.assertIn(f'ENTRYPOINT ["{options["entrypoint"]}"]', dockerfile)
        self.assertIn(f"COPY grade-ra {options['entrypoint']}", dockerfile)
        # The editor writes the file the grader reads, in a mode the course has.
        with open(os.path.join(QUESTION, "question.html"), encoding="utf-8") as file:
            editor = re.search(r"<pl-file-editor ([^>]*)>", file.read()).group(1)
        attributes = dict(re.findall(r'([\w-]+)="([^"]*)"', editor))
        self.assertEqual(attributes["file-name"],
                         options["environment"].get("RAEVAL_ANSWER_FILE", "answer.ra"))
        mode = attributes["ace-mode"].rsplit("/", 1)[1]
        with open(os.path.join(HOST, "example-course", "clientFilesCourse", "ace", "mode",
                               f"mode-{mode}.js"), encoding="utf-8") as file:
            self.assertIn(f'ace.define("ace/mode/{mode}"', file.read())
        self.assertTrue(filecmp.cmp(os.path.join(QUESTION, "tests", "sheet"), f.SAILORS,
                                    shallow=False))
        results = self.grade(f.WRONG[1], **options["environment"])
        self.assertEqual([t["name"] for t in results["tests"]],
                         ["never-red on textbook (visible)", "never-red on harbour (hidden)",
                          "never-red on every database the sheet allows",
                          "never-red: hint 1, where", "never-red: hint 2, what",
                          "never-red: hint 3, repair"])

    def test_editor_mode_highlights_the_engine_keywords(self):
        listed = os.environ.get("RAEVAL_LIST_KEYWORDS")
        if not listed:
            self.skipTest("RAEVAL_LIST_KEYWORDS names no list_keywords")
        forms, conditions = subprocess.run([listed], capture_output=True, text=True,
                                           check=True).stdout.split("\n")[:2]
        with open(os.path.join(HOST, "example-course", "clientFilesCourse", "ace", "mode",
                               "mode-relalg.js"), encoding="utf-8") as file:
            mode = file.read()
        self.assertIn(f'"keyword": "{forms.replace(" ", "|")}"', mode)
        self.assertIn(f'"keyword.operator": "{conditions.replace(" ", "|")}"', mode)


if __name__ == "__main__":
    f.main()
