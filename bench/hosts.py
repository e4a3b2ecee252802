#!/usr/bin/python3
"""The time from a submission to its results, for each host adapter, on one
answer of the bundled sailors sheet (never-red, a wrong answer: the checker
shrinks a counterexample), beside raeval-check --json alone in the same run:

  raeval-check --json      the checker by itself, the peer of every row
  python3 start-up         Debian's python3 importing json and subprocess:
                           the floor of the adapters that start a Python
  PrairieLearn             grade-ra on a job folder, until results.json
  Dodona                   the judge on its JSON, until its last command
  CodeRunner               the rendered template in a folder of the support
                           files (the binary copied and made executable, as
                           the template does), until its JSON
  Jupyter %%ra --check     the cell magic in a running IPython shell
  Jupyter %%ra             a query over the textbook's tables, likewise

Each figure is the median of REPS runs (21), the programs' start-up
included; the target is 100 ms. Run from the tree after `make static`:

    bench/hosts.py [--reps N] [--build build/default]
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
SHEET = os.path.join(ROOT, "examples", "sheets", "sailors.sheet")
EXERCISE = "never-red"
ANSWER = "PROJECT(Sailors, sid)"
PYTHON = "/usr/bin/python3"
TARGET_MS = 100


def coderunner_type_parameters() -> dict:
    """The template parameters of CodeRunner's question type as it ships."""
    sys.path.insert(0, os.path.join(ROOT, "hosts", "coderunner"))
    from make_prototype import PROTOTYPE_PARAMETERS  # pylint: disable=import-outside-toplevel
    return dict(PROTOTYPE_PARAMETERS)


def median_ms(run, reps: int) -> float:
    run()  # once to warm the caches
    times = []
    for _ in range(reps):
        start = time.perf_counter()
        run()
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--reps", type=int, default=21)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "default"))
    args = parser.parse_args()
    checker = os.path.join(args.build, "raeval-check")
    release = os.path.join(args.build, "release")
    if not os.path.exists(os.path.join(release, "raeval-coderunner-1.0.0.xml")):
        print("bench/hosts.py: run `make static` first", file=sys.stderr)
        return 2
    env = {**os.environ, "RAEVAL_CHECK": checker, "RAEVAL": os.path.join(args.build, "raeval")}
    work = tempfile.mkdtemp(prefix="raeval-bench-hosts-")
    rows = []
    try:
        answer_file = os.path.join(work, "answer.txt")
        with open(answer_file, "w", encoding="utf-8") as out:
            out.write(ANSWER + "\n")

        def alone():
            subprocess.run([checker, "--json", "--exercise", EXERCISE, SHEET, answer_file],
                           capture_output=True, check=False)
        rows.append(("raeval-check --json", median_ms(alone, args.reps)))

        def python_floor():
            subprocess.run([PYTHON, "-c", "import json, subprocess"], check=True)
        rows.append(("python3 start-up", median_ms(python_floor, args.reps)))

        grade = os.path.join(work, "grade")
        os.makedirs(os.path.join(grade, "student"))
        os.makedirs(os.path.join(grade, "tests"))
        shutil.copy(answer_file, os.path.join(grade, "student", "answer.ra"))
        shutil.copy(SHEET, os.path.join(grade, "tests", "sheet"))
        pl_env = {**env, "RAEVAL_GRADE_ROOT": grade, "RAEVAL_EXERCISE": EXERCISE}

        def prairielearn():
            shutil.rmtree(os.path.join(grade, "results"), ignore_errors=True)
            subprocess.run([PYTHON, os.path.join(ROOT, "hosts", "prairielearn", "grade-ra")],
                           env=pl_env, capture_output=True, check=True)
            assert os.path.exists(os.path.join(grade, "results", "results.json"))
        rows.append(("PrairieLearn", median_ms(prairielearn, args.reps)))

        dodona_input = json.dumps({"time_limit": 10, "memory_limit": 100000000,
                                   "sheet": "sailors.sheet", "exercise": EXERCISE,
                                   "resources": os.path.dirname(SHEET), "source": answer_file})

        def dodona():
            subprocess.run([PYTHON, os.path.join(ROOT, "hosts", "dodona", "judge", "run")],
                           input=dodona_input.encode(), env=env, capture_output=True, check=True)
        rows.append(("Dodona", median_ms(dodona, args.reps)))

        jobe = os.path.join(work, "jobe")
        os.makedirs(jobe)
        staged = os.path.join(args.build, "release-staging", "raeval-1.0.0-linux-x86_64")
        for name, path in (("raeval-check", os.path.join(staged, "raeval-check")),
                           ("raeval_host.py", os.path.join(ROOT, "hosts", "common",
                                                           "raeval_host.py")),
                           ("sailors.sheet", SHEET)):
            shutil.copy(path, os.path.join(jobe, name))
            os.chmod(os.path.join(jobe, name), 0o444)
        variables = os.path.join(work, "variables.json")
        with open(variables, "w", encoding="utf-8") as out:
            json.dump({"STUDENT_ANSWER": ANSWER, "QUESTION": {"parameters": {
                **coderunner_type_parameters(), "sheet": "sailors.sheet",
                "exercise": EXERCISE}}}, out)
        program = subprocess.run(
            ["php", os.path.join(ROOT, "tests", "hosts", "render_twig.php"),
             os.path.join(ROOT, "hosts", "coderunner", "template.py.twig"), variables],
            capture_output=True, text=True, check=True).stdout
        with open(os.path.join(jobe, "prog.py"), "w", encoding="utf-8") as out:
            out.write(program)

        def coderunner():
            for name in ("raeval-check-run", "answer.txt"):
                if os.path.exists(os.path.join(jobe, name)):
                    os.remove(os.path.join(jobe, name))
            subprocess.run([PYTHON, "prog.py"], cwd=jobe, capture_output=True, check=True)
        rows.append(("CodeRunner", median_ms(coderunner, args.reps)))

        sys.path.insert(0, os.path.join(ROOT, "hosts", "jupyter"))
        os.environ.update(env)
        from IPython.core.interactiveshell import InteractiveShell  # pylint: disable=import-outside-toplevel
        shell = InteractiveShell.instance()
        shell.run_line_magic("load_ext", "raeval_magic")
        rows.append(("Jupyter %%ra --check", median_ms(
            lambda: shell.run_cell_magic("ra", f"--check {SHEET} {EXERCISE}", ANSWER), args.reps)))
        textbook = os.path.join(work, "textbook.txt")
        with open(SHEET, encoding="utf-8") as sheet:
            tables = sheet.read().split("=== instance textbook visible\n")[1].split("\n\n===")[0]
        with open(textbook, "w", encoding="utf-8") as out:
            out.write(tables + "\n")
        rows.append(("Jupyter %%ra", median_ms(
            lambda: shell.run_cell_magic("ra", textbook, ANSWER), args.reps)))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    peer = rows[0][1]
    print(f"One answer of the sailors sheet ({EXERCISE}, wrong), median of {args.reps} runs:")
    print(f"{'adapter':<24}{'ms':>8}{'x checker':>11}  target {TARGET_MS} ms")
    for name, ms in rows:
        verdict = "ok" if ms <= TARGET_MS else "OVER"
        print(f"{name:<24}{ms:>8.1f}{ms / peer:>11.2f}  {verdict}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
