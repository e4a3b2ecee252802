"""Dodona's judge on the JSON Dodona hands it, with the exercise's resources
and the submission in a temporary folder: it exits 0 and writes a partial
output whose commands, keys, nesting and statuses are the host's, for each
kind of answer and each way the checker can fail."""

import filecmp
import json
import os
import re
import shutil
import subprocess

import host_fixtures as f

HOST = os.path.join(f.SOURCE, "hosts", "dodona")
JUDGE = os.path.join(HOST, "judge", "run")
EXAMPLE = os.path.join(HOST, "example-exercise", "never-red")
OUTPUT_LIMIT = 10 * 1024 * 1024
STATUSES = {"correct", "wrong", "compilation error", "runtime error", "time limit exceeded",
            "memory limit exceeded", "output limit exceeded", "internal error"}
# Each command: its required keys, the keys it may have, and the level it
# opens (or closes, with a leading "/").
COMMANDS = {
    "start-judgement": (set(), set(), "judgement"),
    "start-tab": ({"title"}, {"hidden", "permission"}, "tab"),
    "start-context": (set(), {"description"}, "context"),
    "start-testcase": ({"description"}, set(), "testcase"),
    "start-test": ({"expected"}, {"format", "description", "channel"}, "test"),
    "close-test": ({"generated", "status"}, {"accepted"}, "/test"),
    "close-testcase": (set(), {"accepted"}, "/testcase"),
    "close-context": (set(), {"accepted"}, "/context"),
    "close-tab": (set(), {"badgeCount"}, "/tab"),
    "close-judgement": (set(), {"accepted", "status"}, "/judgement"),
    "append-message": ({"message"}, set(), None),
    "annotate-code": ({"row", "text"}, {"column", "type", "rows", "columns"}, None),
    "escalate-status": ({"status"}, set(), None),
}
LEVELS = ["judgement", "tab", "context", "testcase", "test"]


class DodonaTest(f.ConformanceCases, f.HostTest):
    OUTCOMES = {f.FULL: "correct", f.PARTIAL: "wrong", f.ZERO: "wrong",
                f.ERROR_ANSWER: "compilation error", f.UNREAD: "compilation error",
                f.STAFF: "internal error"}
    SETTING_NAMES = {"work": "evaluation_work_limit", "memory_mib": "evaluation_memory_limit",
                     "time": "evaluation_time_limit", "run_seconds": "time_limit"}

    def run_case(self, case: f.Case) -> f.Shown:
        commands = self.judge(case.answer, self.sheet_of(case), self.checker_of(case),
                              exercise=case.exercise, **self.settings_of(case))
        student, staff = [], []
        for command in commands:
            message = command.get("message")
            if isinstance(message, dict) and message.get("permission") == "staff":
                staff.append(message["description"])
            else:
                student.append(f.strings(command))
            if command["command"] == "start-testcase":
                # The query is not repeated in each test.
                self.assertNotIn("PROJECT(", command["description"])
        # Each context's points, and the decision's test's status.
        listed, decision = [0, 0], None
        for at, command in enumerate(commands):
            if command["command"] != "start-context":
                continue
            points = re.search(r", (\d+)/(\d+) points?$", command["description"])
            listed = [listed[0] + int(points.group(1)), listed[1] + int(points.group(2))]
            if command["description"].startswith("every database the sheet allows: "):
                status = next(c for c in commands[at:] if c["command"] == "close-test")
                decision = f.PASSED if status["status"]["enum"] == "correct" else f.FAILED
        return f.Shown(self.final_status(commands), "\n".join(student), "\n".join(staff),
                       tuple(listed) if listed[1] else None, decision)

    def judge(self, query, sheet_path: str = f.SAILORS, checker: str = f.RAEVAL_CHECK,
              **settings) -> list:
        resources = os.path.join(self.folder, "mnt", "resources")
        shutil.rmtree(resources, ignore_errors=True)
        shutil.copy(sheet_path, self.write("mnt/resources/sheet", ""))
        source = self.write("mnt/submission/source", "")
        with open(source, "wb") as out:
            out.write(query + b"\n" if isinstance(query, bytes) else (query + "\n").encode())
        config = {"memory_limit": 100000000, "time_limit": 10, "sheet": "sheet",
                  "exercise": f.EXERCISE, "evaluation_work_limit": f.TEST_WORK,
                  "evaluation_memory_limit": 16, "programming_language": "relational-algebra",
                  "natural_language": "en", "resources": resources, "source": source,
                  "judge": os.path.dirname(JUDGE), "workdir": self.folder, **settings}
        config = {key: value for key, value in config.items() if value is not None}
        run = subprocess.run([JUDGE], input=json.dumps(config), capture_output=True, text=True,
                             check=False, env={**os.environ, "RAEVAL_CHECK": checker})
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertLessEqual(len(run.stdout.encode()) + len(run.stderr.encode()), OUTPUT_LIMIT)
        self.text = run.stdout
        return self.conforming([json.loads(line) for line in run.stdout.splitlines()])

    def conforming(self, commands: list) -> list:
        """Checks each command's keys and the nesting, and returns them."""
        open_levels = []
        for command in commands:
            name = command["command"]
            required, optional, level = COMMANDS[name]
            self.assertLessEqual(required, set(command), command)
            self.assertLessEqual(set(command) - {"command"}, required | optional, command)
            for key in ("status",):
                if key in command:
                    self.assertIn(command[key]["enum"], STATUSES)
                    self.assertIsInstance(command[key]["human"], str)
            if name == "annotate-code":
                self.assertIn(command.get("type", "info"), {"info", "warning", "error"})
                self.assertGreaterEqual(command["row"], 0)
                self.assertGreaterEqual(command.get("column", 0), 0)
            if name == "append-message" and isinstance(command["message"], dict):
                self.assertIn("description", command["message"])
            if level and level.startswith("/"):
                self.assertEqual(open_levels.pop(), level[1:], command)
            elif level:
                depth = LEVELS.index(level)
                self.assertEqual(open_levels, LEVELS[:depth], command)
                open_levels.append(level)
        self.assertEqual(open_levels, [])
        return commands

    @staticmethod
    def of(commands: list, name: str) -> list:
        return [c for c in commands if c["command"] == name]

    def final_status(self, commands: list) -> str:
        return self.of(commands, "close-judgement")[0]["status"]["enum"]

    def test_right_answer_is_correct_with_a_context_per_instance(self):
        commands = self.judge(f.RIGHT[1])
        self.assertEqual(self.final_status(commands), "correct")
        self.assertEqual([c["description"] for c in self.of(commands, "start-context")],
                         ["textbook (visible): right, 1/1 point",
                          "harbour (hidden): right, 2/2 points",
                          "every database the sheet allows: right up to 5 rows, 1/1 point"])
        self.assertEqual(self.of(commands, "close-tab")[0]["badgeCount"], 0)

    def test_wrong_answer_diffs_the_results_on_the_counterexample(self):
        commands = self.judge(f.WRONG[1])
        self.assertEqual(self.final_status(commands), "wrong")
        expected = [c["expected"] for c in self.of(commands, "start-test")]
        generated = [c["generated"] for c in self.of(commands, "close-test")]
        # Visible: both results on the smallest tables; hidden: counts alone.
        self.assertEqual((expected[0], generated[0]),
                         ("Sailors(sid int)", "Sailors(sid int)\n22"))
        self.assertEqual((expected[1], generated[1]),
                         ("Sailors(sid int)\n4 rows", "Sailors(sid int)\n7 rows"))
        # The decision's test, not tried, and failed.
        self.assertEqual(generated[2:], ["only an answer right on every instance is tried"])
        self.assertEqual(self.of(commands, "close-tab")[0]["badgeCount"], 3)

    def test_hints_have_a_tab_of_their_own_and_their_place_annotated(self):
        hinted = self.judge(f.POETRY_WRONG, f.LIBRARY, exercise="all-poetry")
        quiet = self.judge(f.POETRY_WRONG, f.LIBRARY, exercise="quiet-poetry")
        # The same status and points on each instance and the decision.
        self.assertEqual(self.final_status(hinted), self.final_status(quiet))
        self.assertEqual([c["description"] for c in self.of(hinted, "start-context")],
                         [c["description"] for c in self.of(quiet, "start-context")])
        self.assertEqual([c["title"] for c in self.of(quiet, "start-tab")], ["quiet-poetry"])
        start = hinted.index({"command": "start-tab", "title": "Hints"})
        messages = [c["message"]["description"] for c in hinted[start + 1:-2]]
        self.assertEqual([m.split("\n")[0] for m in messages],
                         ["hint 1, where", "hint 2, what", "hint 3, repair"])
        self.assertEqual(hinted[start + 4], {"command": "close-tab", "badgeCount": 0})
        # The place hint 1 names is annotated, the table the answer reads
        # in place of another; an exercise without hints annotates none.
        # Where the place stands in a text of two lines, the annotation
        # stands on it.
        self.assertFalse(self.of(quiet, "annotate-code"))
        (named,) = self.of(hinted, "annotate-code")
        self.assertEqual((named["row"], named["column"], named["columns"]), (0, 14, 4))
        self.assertIn("columns 15-18: Loan", named["text"])
        wrapped = f.YOUNG_WRONG.replace(", GTE(", ",\n  GTE(")
        (annotation,) = self.of(self.judge(wrapped, exercise="young-and-good"), "annotate-code")
        first, last = f.YOUNG_PLACE
        self.assertEqual((annotation["row"], annotation["column"], annotation["columns"],
                          annotation["type"]), (0, first - 1, last - first + 1, "info"))
        self.assertIn(f"columns {first}-{last}: LT", annotation["text"])

    def test_error_answer_is_annotated_where_reading_stopped(self):
        commands = self.judge(f.ERROR[1])
        # The output the how-to shows.
        self.assertEqual(self.text, f.expected("dodona-error.jsonl"))
        self.assertEqual(self.final_status(commands), "compilation error")
        self.assertEqual(self.of(commands, "annotate-code"),
                         [{"command": "annotate-code", "row": 0, "column": f.ERROR_COLUMN - 1,
                           "text": "ERROR: Table not found", "type": "error"}])

    def test_error_in_a_wrapped_answer_is_annotated_where_it_stands(self):
        # A blank line, then the query wrapped after its first comma: reading
        # stops on the second line of the text.
        commands = self.judge("\n  PROJECT(Sailor,\n sidd)")
        self.assertEqual(self.of(commands, "annotate-code"),
                         [{"command": "annotate-code", "row": 1, "column": 2 + f.ERROR_COLUMN - 1,
                           "text": "ERROR: Table not found", "type": "error"}])

    def test_runaway_answer_is_a_limit_exceeded(self):
        commands = self.judge(f.RUNAWAY[1])
        self.assertIn(self.final_status(commands),
                      {"time limit exceeded", "memory limit exceeded"})

    def test_checker_failures_are_internal_errors_staff_can_read(self):
        refused = self.write("refused.sheet", f.REFUSED_SHEET)
        cases = [("refused sheet", {"sheet_path": refused}, "refused"),
                 ("crash", {"checker": self.fakes.crashing}, "SIGSEGV"),
                 ("timeout", {"checker": self.fakes.hanging, "time_limit": 2.5},
                  "ran past the time")]
        for name, arguments, staff_sees in cases:
            with self.subTest(name):
                commands = self.judge(f.RIGHT[1], **arguments)
                self.assertEqual(self.final_status(commands), "internal error")
                staff = [c["message"]["description"] for c in self.of(commands, "append-message")
                         if c["message"].get("permission") == "staff"]
                self.assertIn(staff_sees, staff[0])


    def test_the_work_setting_bounds_an_evaluation_and_the_clock_is_left_to_the_checker(self):
        with open(os.path.join(EXAMPLE, "config.json"), encoding="utf-8") as file:
            shipped = {**json.load(file)["evaluation"], "evaluation_work_limit": None,
                       "evaluation_memory_limit": None}
        cases = [("shipped", shipped, None),
                 ("evaluation_work_limit", {"evaluation_work_limit": 1234}, "1234")]
        for name, settings, work in cases:
            with self.subTest(name):
                self.judge(f.RIGHT[1], checker=self.fakes.recording, **settings)
                self.assertEqual(self.fakes.recorded_limits(), (work, False))

    def test_example_exercise_is_judged_with_its_settings(self):
        with open(os.path.join(EXAMPLE, "config.json"), encoding="utf-8") as file:
            exercise = json.load(file)
        with open(os.path.join(HOST, "judge", "config.json"), encoding="utf-8") as file:
            settings = {**json.load(file), **exercise["evaluation"]}
        self.assertEqual(exercise["type"], "exercise")
        sheet = os.path.join(EXAMPLE, "evaluation", settings["sheet"])
        self.assertTrue(filecmp.cmp(sheet, f.SAILORS, shallow=False))
        # The description shows the visible instance's tables as the sheet has them.
        with open(os.path.join(EXAMPLE, "description", "description.en.md"),
                  encoding="utf-8") as file:
            shown = file.read().split("```text\n", 1)[1].split("```", 1)[0]
        with open(sheet, encoding="utf-8") as file:
            visible = file.read().split("=== instance textbook visible\n", 1)[1]
        self.assertEqual(shown, visible.split("\n\n===", 1)[0] + "\n")
        commands = self.judge(f.RIGHT[1], **settings)
        self.assertEqual(self.final_status(commands), "correct")


if __name__ == "__main__":
    f.main()
