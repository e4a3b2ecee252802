#!/usr/bin/env python3
"""raeval-check's class report at a class's scale.

Run through bench/run.sh --class. A class of SUBMISSIONS students (2,000 by
default) is made from a bundled sheet's mistakes: each student answers each
exercise with one of its references, one of the audit's mutants of them (the
usual mistakes: raeval-check --audit --json), a reference with a letter
dropped (an error) or nothing, drawn from a seeded generator, so the same
class comes every time. The class is graded alone (--batch --json) and with
the class report (--batch --json --class-report), the two runs alternating,
REPS times each; the figure is the processor time of raeval-check's process
(user and system, read from the children's rusage), which a loaded machine
changes little. It prints the medians, their ratio (target: at most 1.5),
the page's size (target: under 2 MB), and, where node and Chromium are
there, the longest task the browser's main thread ran while the page
opened, scrolled to its end and unfolded its lists
(bench/web_class_report.mjs; target: none over 50 ms). The target is held
against the task's processor time, which the trace gives; the long-task
observer's figures, by the clock, are printed beside it with the machine's
load, which stretches them.
"""

import argparse
import json
import os
import random
import resource
import shutil
import statistics
import subprocess
import sys

RIGHT, MUTANT, ERROR, MISSING = 0.45, 0.45, 0.05, 0.05


def pools(check, sheet):
    """Each exercise's answers to draw from: its references and their
    mutants, in the audit's order."""
    audit = json.loads(subprocess.run([check, "--audit", "--json", sheet], capture_output=True,
                                      text=True, check=False).stdout)
    found = {}
    for reference in audit["references"]:
        pool = found.setdefault(reference["exercise"], {"right": [], "wrong": []})
        pool["right"].append(reference["query"])
        pool["wrong"].extend(m["query"] for m in reference["mutants"])
    return found


def make_class(pool, folder, students, seed):
    rng = random.Random(seed)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for student in range(students):
        lines = [f"# student {student}"]
        for exercise, answers in pool.items():
            draw = rng.random()
            if draw < MISSING:
                continue
            if draw < MISSING + ERROR:
                query = rng.choice(answers["right"])
                at = rng.randrange(len(query))
                query = query[:at] + query[at + 1:]
            elif draw < MISSING + ERROR + RIGHT or not answers["wrong"]:
                query = rng.choice(answers["right"])
            else:
                query = rng.choice(answers["wrong"])
            lines += [f"=== {exercise}", query]
        with open(os.path.join(folder, f"s{student:05d}.answers"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")


def cpu_seconds(command):
    """The processor time of command's process, run to its end."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          check=False)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if done.returncode not in (0, 1):
        sys.exit(f"bench/class_report.py: {' '.join(command)} exited {done.returncode}")
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", default="build/default/raeval-check")
    parser.add_argument("--sheet", default="examples/sheets/university.sheet")
    parser.add_argument("--submissions", type=int, default=2000)
    parser.add_argument("--reps", type=int, default=3)
    parser.add_argument("--seed", type=int, default=45)
    parser.add_argument("--work", default="build/bench")
    parser.add_argument("--no-browser", action="store_true")
    args = parser.parse_args()

    folder = os.path.join(args.work, "class")
    page = os.path.join(args.work, "class.html")
    make_class(pools(args.check, args.sheet), folder, args.submissions, args.seed)
    alone = [args.check, "--batch", "--json", args.sheet, folder]
    with_page = [args.check, "--batch", "--json", "--class-report", page, args.sheet, folder]
    times = {"alone": [], "class": []}
    for _ in range(args.reps):
        times["alone"].append(cpu_seconds(alone))
        times["class"].append(cpu_seconds(with_page))
    medians = {k: statistics.median(v) for k, v in times.items()}
    ratio = medians["class"] / medians["alone"]
    size = os.path.getsize(page)
    print(f"class report: {args.submissions} submissions of {args.sheet}, "
          f"processor seconds, medians of {args.reps}")
    print(f"  graded alone       {medians['alone']:8.2f} s   runs "
          + " ".join(f"{t:.2f}" for t in times["alone"]))
    print(f"  with class report  {medians['class']:8.2f} s   runs "
          + " ".join(f"{t:.2f}" for t in times["class"]))
    print(f"  ratio              {ratio:8.3f}     (target 1.5: {'MET' if ratio <= 1.5 else 'MISSED'})")
    print(f"  page               {size:8d} bytes (target under 2 MB: "
          f"{'MET' if size < 2_000_000 else 'MISSED'})")
    if args.no_browser or shutil.which("node") is None or shutil.which("chromium") is None:
        print("  browser            not measured" + (" (node or chromium missing)" if not args.no_browser else ""))
        return
    here = os.path.dirname(os.path.abspath(__file__))
    measured = subprocess.run(["node", os.path.join(here, "web_class_report.mjs"), page],
                              capture_output=True, text=True, check=False)
    if measured.returncode != 0:
        print("  browser            not measured: " + measured.stderr.strip()[:300])
        return
    tasks = json.loads(measured.stdout)
    cpu = tasks["longestCpu"]
    print(f"  browser            longest task {cpu:.0f} ms of the main thread's processor time "
          f"(target none over 50 ms: {'MET' if cpu <= 50 else 'MISSED'}); by the clock, the "
          f"long-task observer's longest {tasks['longest']:.0f} ms, {tasks['over50']} over 50 ms; "
          f"loaded in {tasks['opened']:.0f} ms; load average {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
