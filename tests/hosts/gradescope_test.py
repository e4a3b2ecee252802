"""Gradescope's autograder as Gradescope runs it: run_autograder in a folder
laid out as /autograder (source/course.sheet, submission/, results/), with
raeval-check on the PATH; it leaves a results.json whose keys and types are
Gradescope's, and fails the run where the sheet is refused, for the staff."""

import json
import os
import shutil
import subprocess

import host_fixtures as f

RUN_AUTOGRADER = os.path.join(f.SOURCE, "docs", "gradescope", "run_autograder")
RESULT_KEYS = {"score", "output", "visibility", "stdout_visibility", "execution_time", "tests",
               "extra_data"}
TEST_KEYS = {"name", "number", "score", "max_score", "status", "output", "output_format",
             "visibility", "tags"}
VISIBILITIES = {"visible", "hidden", "after_due_date", "after_published"}


class GradescopeTest(f.ConformanceCases, f.HostTest):
    OUTCOMES = {f.ERROR_ANSWER: f.ZERO, f.UNREAD: f.ZERO}
    NOT_ON_HOST = {
        # A submission's file is a raeval input file, read by raeval-check
        # itself: its first line is the query, the lines below the student's
        # own tables; no setting names an exercise (the file's name does).
        "wrapped": "raeval-check's own rule for lines",
        "missing exercise": "the exercise is the file's name",
        # raeval-check writes each test's query whole.
        "1 MB wrong": "raeval-check's --gradescope output is not clipped",
        "1 MB error": "raeval-check's --gradescope output is not clipped",
    }

    # What the student reads where raeval-check's words are not the adapters'.
    SEES = {"decided wrong": ("a database of 2 rows that no instance holds",
                              "made for it", "'Dustin'"),
            "empty": ("ERROR: Table not found",)}

    def sees(self, case: f.Case) -> tuple:
        return self.SEES.get(case.name, case.sees)

    def run_case(self, case: f.Case) -> tuple:
        root = os.path.join(self.folder, "autograder")
        shutil.rmtree(root, ignore_errors=True)
        for folder in ("source", "submission", "results", "bin"):
            os.makedirs(os.path.join(root, folder))
        shutil.copy(self.sheet_of(case), os.path.join(root, "source", "course.sheet"))
        os.symlink(f.RAEVAL_CHECK, os.path.join(root, "bin", "raeval-check"))
        answer = case.answer if isinstance(case.answer, bytes) else case.answer.encode()
        with open(os.path.join(root, "submission", f"{case.exercise}.txt"), "wb") as out:
            out.write(answer + b"\n")
        run = subprocess.run([RUN_AUTOGRADER], capture_output=True, text=True, check=False,
                             env={**os.environ, "RAEVAL_AUTOGRADER": root,
                                  "PATH": os.path.join(root, "bin") + ":" + os.environ["PATH"]})
        with open(os.path.join(root, "results", "results.json"), encoding="utf-8") as file:
            results = self.conforming(json.load(file))
        ours = [t for t in results["tests"] if t["name"].startswith(f"{case.exercise} on ")]
        decision = [t for t in ours if t["name"].endswith(" on every database the sheet allows")]
        self.decision_points = sum(t["max_score"] for t in decision)
        self.decision_failed = any(t["status"] == "failed" for t in decision)
        if any(t["output"].startswith("wrong") for t in decision):
            # A decision that finds the answer wrong shows its database.
            self.assertIn("made for it", decision[0]["output"])
        if run.returncode != 0:
            return f.STAFF, f.strings(results), run.stdout + run.stderr + f.strings(results)
        points, possible = (sum(t[key] for t in ours) for key in ("score", "max_score"))
        outcome = f.FULL if points == possible else f.ZERO if points == 0 else f.PARTIAL
        return outcome, f.strings(results), run.stdout + run.stderr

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
