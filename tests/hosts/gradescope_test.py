"""Gradescope's autograder as Gradescope runs it: run_autograder in a folder
laid out as /autograder (source/course.sheet, submission/, results/), with
raeval-check on the PATH; it leaves a results.json whose keys and types are
Gradescope's, and fails the run where the sheet is refused or a setting
does not read, with results hidden from the student that say why, for the
staff."""

import codecs
import json
import os
import re
import shutil
import subprocess

import host_fixtures as f

RUN_AUTOGRADER = os.path.join(f.SOURCE, "docs", "gradescope", "run_autograder")
RESULT_KEYS = {"score", "output", "visibility", "stdout_visibility", "execution_time", "tests",
               "extra_data"}
TEST_KEYS = {"name", "number", "score", "max_score", "status", "output", "output_format",
             "visibility", "tags"}
VISIBILITIES = {"visible", "hidden", "after_due_date", "after_published"}
# The most bytes a results.json may hold here: Gradescope states no limit,
# so the smallest a course host sets on its results (PrairieLearn's), which
# a 1 MB answer, shown clipped, stays far below.
RESULTS_LIMIT = 1_024_000
# The most characters of a query, a row or a line of tables that a test's
# output shows; a longer one is cut, saying how much was left out.
LINE_SHOWN = 240

# A byte that is no part of well-formed UTF-8 stands in raeval-check's JSON
# for itself as the character U+F700 plus the byte.
codecs.register_error("json-byte", lambda error: (
    "".join(chr(0xF700 + b) for b in error.object[error.start:error.end]), error.end))


def json_text(data: bytes) -> str:
    """data as a JSON string of raeval-check's holds it."""
    return data.decode("utf-8", "json-byte")


class GradescopeTest(f.ConformanceCases, f.HostTest):
    OUTCOMES = {f.ERROR_ANSWER: f.ZERO, f.UNREAD: f.ZERO}
    # run_autograder hands RAEVAL_WORK_LIMIT, RAEVAL_MEMORY_LIMIT and
    # RAEVAL_TIME_LIMIT to the checker, whose message names its option.
    SETTING_NAMES = {"work": "--work-limit", "memory_mib": "--memory-limit",
                     "time": "--time-limit"}
    VARIABLES = {"work": "RAEVAL_WORK_LIMIT", "memory_mib": "RAEVAL_MEMORY_LIMIT",
                 "time": "RAEVAL_TIME_LIMIT"}
    NOT_ON_HOST = {
        # A submission's file is a raeval input file, read by raeval-check
        # itself: its first line is the query, the lines below it the student's
        # own tables; no setting names an exercise (the file's name does).
        "wrapped": "raeval-check's own rule for lines",
        "missing exercise": "the exercise is the file's name",
        f.slip("run_seconds", 0).name: "Gradescope's own limit is the whole run's",
    }

    # What the student reads where the checker reads the file itself: a
    # text of blanks is no query, and a NUL is a byte of it.
    SEES = {"empty": ("ERROR: Table not found",), "NUL": ("ERROR: Scheme Mismatch",)}
    GRADED = {"empty": (0, 4, f.FAILED), "NUL": (0, 4, f.FAILED)}

    def sees(self, case: f.Case) -> tuple:
        return self.SEES.get(case.name, case.sees)

    def graded_of(self, case: f.Case):
        return self.GRADED.get(case.name, case.graded)

    def autograde(self, sheet: str, exercise: str, answer: bytes, checker: str = f.RAEVAL_CHECK,
                  **env) -> tuple:
        """Runs run_autograder on a submission of one answer file, the
        checker on the PATH: its run and its results.json's path."""
        root = os.path.join(self.folder, "autograder")
        shutil.rmtree(root, ignore_errors=True)
        for folder in ("source", "submission", "results", "bin"):
            os.makedirs(os.path.join(root, folder))
        shutil.copy(sheet, os.path.join(root, "source", "course.sheet"))
        os.symlink(checker, os.path.join(root, "bin", "raeval-check"))
        with open(os.path.join(root, "submission", f"{exercise}.txt"), "wb") as out:
            out.write(answer + b"\n")
        run = subprocess.run([RUN_AUTOGRADER], capture_output=True, text=True, check=False,
                             env={**os.environ, "RAEVAL_AUTOGRADER": root,
                                  "PATH": os.path.join(root, "bin") + ":" + os.environ["PATH"],
                                  **env})
        return run, os.path.join(root, "results", "results.json")

    def test_the_work_setting_bounds_an_evaluation_and_the_clock_is_left_to_the_checker(self):
        for work in (None, "1234"):
            with self.subTest(work):
                env = {"RAEVAL_WORK_LIMIT": work} if work else {}
                run, _ = self.autograde(f.SAILORS, f.EXERCISE, f.RIGHT[1].encode(),
                                        self.fakes.recording, **env)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(self.fakes.recorded_limits(), (work, False))

    def run_case(self, case: f.Case) -> f.Shown:
        answer = case.answer if isinstance(case.answer, bytes) else case.answer.encode()
        env = {self.VARIABLES[key]: str(value) for key, value in case.settings.items()}
        run, path = self.autograde(self.sheet_of(case), case.exercise, answer,
                                   self.checker_of(case), **env)
        self.assertLessEqual(os.path.getsize(path), RESULTS_LIMIT)
        with open(path, encoding="utf-8") as file:
            results = self.conforming(json.load(file))
        # Results hidden from the student show them nothing.
        student = "" if results.get("visibility") == "hidden" else f.strings(results)
        if run.returncode != 0:
            self.assertEqual(results.get("visibility"), "hidden")
            return f.Shown(f.STAFF, student, run.stdout + run.stderr + f.strings(results))
        ours = [t for t in results["tests"] if t["name"].startswith(f"{case.exercise} on ")]
        decision = [t for t in ours if t["name"].endswith(" on every database the sheet allows")]
        if any(t["output"].startswith("wrong") for t in decision):
            # A decision that finds the answer wrong shows its database.
            self.assertIn("made for it", decision[0]["output"])
        for test in ours:
            self.check_shown(test["output"], answer)
        listed = tuple(sum(t[key] for t in ours) for key in ("score", "max_score"))
        self.assertEqual(results["score"], listed[0])
        points, possible = listed
        outcome = f.FULL if points == possible else f.ZERO if points == 0 else f.PARTIAL
        shown = None
        if decision:
            (test,) = decision
            shown = f.PASSED if test["status"] == "passed" else f.FAILED
        return f.Shown(outcome, student, run.stdout + run.stderr, listed, shown)

    def check_shown(self, output: str, answer: bytes):
        """Checks that a test's output shows no line longer than LINE_SHOWN
        characters and a cut note, and that a caret line stands under the
        character of the query at which reading stopped, with the query cut
        around it as its note says."""
        lines = output.split("\n")
        for line in lines:
            if line.strip() != "^":
                shown = re.sub(r"^(query: )?(\.\.\. \(\d+ characters\) )?|"
                               r" \.\.\. \(\d+ more characters\)$", "", line)
                self.assertLessEqual(len(shown), LINE_SHOWN)
        stopped = re.search(r"^reading stopped at column (\d+)$", output, re.MULTILINE)
        if not stopped:
            return
        query = answer.split(b"\n")[0]
        column = int(stopped.group(1))
        at = len(json_text(query[:column - 1]))
        caret = next(i for i, line in enumerate(lines) if line.strip() == "^")
        shown = lines[caret - 1]
        cut = re.match(r"query: (\.\.\. \((\d+) characters\) )?", shown)
        before = int(cut.group(2) or 0)
        self.assertEqual(before, max(0, at - LINE_SHOWN // 2))
        self.assertEqual(len(lines[caret]) - 1, cut.end() + at - before)
        after = re.sub(r" \.\.\. \(\d+ more characters\)$", "", shown[cut.end():])
        self.assertEqual(after, json_text(query)[before:at + LINE_SHOWN // 2])

    def conforming(self, results: dict) -> dict:
        """Checks the keys and types Gradescope reads, and returns results."""
        self.assertLessEqual(set(results), RESULT_KEYS)
        self.assertIsInstance(results["score"], (int, float))
        for test in results["tests"]:
            self.assertLessEqual(set(test), TEST_KEYS)
            self.assertIsInstance(test["score"], (int, float))
            self.assertIsInstance(test["max_score"], (int, float))
            self.assertIn(test.get("status", "passed"), {"passed", "failed"})
            self.assertIn(test.get("visibility", "visible"), VISIBILITIES)
        return results


if __name__ == "__main__":
    f.main()
