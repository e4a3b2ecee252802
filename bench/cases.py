#!/usr/bin/env python3
"""Answers that cost the grader most for their size, made afresh, and the
checker's processor time and peak memory on each against its targets.

    bench/cases.py RAEVAL_CHECK            # measures each case (median of 3)
    bench/cases.py --write DIR             # writes the cases' files to DIR
    bench/cases.py --list                  # their names, one a line

Each case is a sheet, an answers file and the options the checker is given,
always with the hints of every level:

- and-or: a wrong answer of 9,999 bytes, a SELECT whose condition is a
  balanced tree of AND and OR over comparisons; its repair tries pairs of
  its thousands of edits.
- products: 830 nested PRODUCTs of a one-row table (9,961 bytes), a wrong
  answer whose every candidate repair is a product of 831 factors.
- eight-tables: a wrong join of a chain of 8 tables, each never empty, one
  link condition left out.
- shown-wrong: a wrong answer that the visible instance already shows wrong
  (the sailors who reserved a green boat, not a red one).
- visible-100k: a right answer on a sheet whose visible instance holds
  100,000 rows, decided.
- megabyte: an answer of 1,000,000 bytes (a string of that length compared
  with a column), right.

Targets: 1 s of processor time and 256 MB of peak memory each, 0.5 s for
the megabyte. The checker's exit status is 0 or 1 with its report written,
never a failure of its own.
"""

import argparse
import os
import resource
import statistics
import subprocess
import sys
import tempfile

CPU_TARGET = {"megabyte": 0.5}
DEFAULT_CPU = 1.0
RSS_TARGET_MB = 256


def condition_tree(size):
    """A balanced AND/OR tree of comparisons of Emp's columns, `size` bytes
    long at most, and never true of the same rows as GT(age, 30)."""
    leaves = ["GT(age, %d)", "LT(id, %d)", "NEQ(dept, 'D%d')", "GTE(age, %d)", "LTE(id, %d)"]

    def tree(first, count, depth):
        if count == 1:
            return leaves[first % len(leaves)] % (first % 97)
        half = count // 2
        word = "AND" if depth % 2 == 0 else "OR"
        return f"{word}({tree(first, half, depth + 1)}, {tree(first + half, count - half, depth + 1)})"

    low, high = 1, 2
    while len(tree(0, high, 0)) <= size:
        low, high = high, high * 2
    while low + 1 < high:
        middle = (low + high) // 2
        if len(tree(0, middle, 0)) <= size:
            low = middle
        else:
            high = middle
    return tree(0, low, 0)


EMPLOYEES = """=== sheet Employees
--- hints all
=== schema
Emp(id int, name char(20), age int, dept char(8))
Dept(code char(8), floor int)
--- key Emp(id)
--- key Dept(code)
--- foreign-key Emp(dept) -> Dept(code)

=== instance tutorial visible
Emp(id int, name char(20), age int, dept char(8))
1, 'Ann', 34, 'D1'
2, 'Bob', 28, 'D2'
3, 'Cleo', 45, 'D1'
4, 'Dirk', 19, 'D3'
5, 'Eve', 31, 'D2'

Dept(code char(8), floor int)
'D1', 1
'D2', 2
'D3', 3

=== exercise over-thirty
--- reference PROJECT(SELECT(Emp, GT(age, 30)), name, dept)
"""


def and_or():
    prefix, suffix = "PROJECT(SELECT(Emp, ", "), name, dept)"
    query = prefix + condition_tree(9999 - len(prefix) - len(suffix)) + suffix
    return EMPLOYEES, "over-thirty", query


def products():
    sheet = """=== sheet One row
--- hints all
=== schema
T(a int)
--- never-empty T

=== instance one visible
T(a int)
1

=== exercise t
--- reference T
"""
    query = "T"
    for _ in range(830):
        query = f"PRODUCT(T, {query})"
    return sheet, "t", query


def eight_tables():
    n = 8
    lines = ["=== sheet Eight", "--- hints all", "=== schema"]
    for i in range(1, n + 1):
        lines.append(f"A{i}(k{i} int, n{i} int)")
    for i in range(1, n + 1):
        lines.append(f"--- key A{i}(k{i})")
        lines.append(f"--- never-empty A{i}")
    lines += ["", "=== instance chain visible"]
    for i in range(1, n + 1):
        lines.append(f"A{i}(k{i} int, n{i} int)")
        for k in range(1, 4):
            lines.append(f"{k}, {(k % 3) + 1}")
        lines.append("")

    def join(links):
        product = f"A{n}"
        for i in range(n - 1, 0, -1):
            product = f"PRODUCT(A{i}, {product})"
        condition = f"EQ(n1, k2)"
        for i in links:
            condition = f"AND({condition}, EQ(n{i}, k{i + 1}))"
        return f"PROJECT(SELECT({product}, {condition}), k1, k{n})"

    lines += ["=== exercise chain", "--- reference " + join(range(2, n)), ""]
    return "\n".join(lines), "chain", join([i for i in range(2, n) if i != 4])


def shown_wrong():
    with open(os.path.join(os.path.dirname(__file__), "..", "examples", "sheets",
                           "sailors.sheet")) as sheet:
        text = sheet.read()
    query = ("PROJECT(SELECT(PRODUCT(PRODUCT(Sailors, RENAME(Reserves, R(rsid, rbid, day))), "
             "Boats), AND(AND(EQ(sid, rsid), EQ(rbid, bid)), EQ(color, 'green'))), sname)")
    return text, "red-boats", query


def visible_rows(count):
    rows = "\n".join(f"{i}, {i % 1000}" for i in range(1, count + 1))
    sheet = f"""=== sheet Many rows
=== schema
T(a int, b int)
--- key T(a)

=== instance big visible
T(a int, b int)
{rows}

=== exercise pairs
--- reference PROJECT(T, b, a)
"""
    return sheet, "pairs", "PROJECT(SELECT(T, OR(GT(a, 0), LTE(a, 0))), b, a)"


def megabyte():
    sheet = """=== sheet Long
=== schema
T(a int, s char(8))

=== instance small visible
T(a int, s char(8))
1, 'x'
2, 'y'

=== exercise all
--- reference T
"""
    prefix, suffix = "SELECT(T, NEQ(s, '", "'))"
    return sheet, "all", prefix + "z" * (1_000_000 - len(prefix) - len(suffix)) + suffix


CASES = {
    "and-or": and_or,
    "products": products,
    "eight-tables": eight_tables,
    "shown-wrong": shown_wrong,
    "visible-100k": lambda: visible_rows(100_000),
    "megabyte": megabyte,
}


def write(directory):
    os.makedirs(directory, exist_ok=True)
    for name, make in CASES.items():
        sheet, exercise, query = make()
        with open(os.path.join(directory, name + ".sheet"), "w") as out:
            out.write(sheet)
        with open(os.path.join(directory, name + ".answers"), "w") as out:
            out.write(f"=== {exercise}\n{query}\n")


def measure(check, directory, name):
    """One run: the child's processor seconds, its status and the start of
    what it wrote on standard error."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    done = subprocess.run([check, "--json", os.path.join(directory, name + ".sheet"),
                           os.path.join(directory, name + ".answers")],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return cpu, done.returncode, done.stderr.decode()[:200]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("check", nargs="?")
    parser.add_argument("--write")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--only", nargs="*")
    options = parser.parse_args()
    if options.list:
        print("\n".join(CASES))
        return 0
    if options.write:
        write(options.write)
        return 0
    if not options.check:
        parser.error("RAEVAL_CHECK is needed")
    missed = 0
    with tempfile.TemporaryDirectory() as directory:
        write(directory)
        print(f"{'case':<14} {'CPU s':>8} {'target':>7} {'peak MB':>8} {'target':>7}  status")
        for name in CASES:
            if options.only and name not in options.only:
                continue
            runs = [measure(options.check, directory, name) for _ in range(options.runs)]
            cpu = statistics.median(run[0] for run in runs)
            status = runs[-1][1]
            peak = peak_of(options.check, directory, name)
            target = CPU_TARGET.get(name, DEFAULT_CPU)
            met = cpu <= target and peak <= RSS_TARGET_MB and status in (0, 1)
            missed += not met
            print(f"{name:<14} {cpu:8.3f} {target:7.1f} {peak:8.1f} {RSS_TARGET_MB:7d}  "
                  f"{status} {'met' if met else 'MISSED'} {runs[-1][2].strip()}")
    return 0


def peak_of(check, directory, name):
    """The case's peak memory in MB, from a process that runs it alone (a
    process's children's peak is the largest of all its children's)."""
    code = ("import resource, subprocess, sys; "
            "subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL); "
            "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)")
    out = subprocess.run([sys.executable, "-c", code, check, "--json",
                          os.path.join(directory, name + ".sheet"),
                          os.path.join(directory, name + ".answers")],
                         capture_output=True, text=True)
    return int(out.stdout.strip() or 0) / 1024


if __name__ == "__main__":
    sys.exit(main())
