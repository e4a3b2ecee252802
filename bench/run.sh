#!/usr/bin/env bash
# raeval against the sqlite3 shell on generated tables; prints the comparison
# table (also kept in build/bench/results.txt).
#
#   bench/run.sh            N = 1,000 to 1,000,000, 7 runs each, 1,000 small files
#   bench/run.sh --quick    N up to 100,000, 3 runs each, 200 small files
#   bench/run.sh --checker  only raeval-check: 300 answers x 3 instances, and
#                           the shrinking of a 10,000-row instance
#   bench/run.sh --raeval PATH   measures the raeval binary PATH instead of
#                           this tree's (another build, an older commit's),
#                           on the same data, sqlite3 beside it in the same run
#   bench/run.sh --no-checker    leaves out the checker's figures
#   bench/run.sh --decide   only the decision: every audit mutant and some
#                           equivalent rewrites of each bundled sheet's
#                           references, decided against them (bench/decide.cpp)
#   bench/run.sh --repairs  only the repairs: every audit mutant the decision
#                           calls wrong, and pairs of them, and students'
#                           mistakes (the judge's), one and two, repaired
#                           (bench/repairs.cpp)
#   bench/run.sh --cases    only the answers that cost the grader most for
#                           their size, each against its targets of processor
#                           time and memory (bench/cases.py)
#   bench/run.sh --steps    only the processor time per million counted steps
#                           over the bundled sheets' audits and those answers
#                           (bench/steps.cpp), and its spread
#   bench/run.sh --wrong-steps   only the hints' steps where wrong answers go
#                           wrong: every audit mutant, and pairs and triples
#                           of them, checked with hints (bench/wrong_steps.cpp)
#   bench/run.sh --class    only the class report: 2,000 submissions of the
#                           employees and the university sheets' mistakes,
#                           graded alone and with --class-report, the page's
#                           size and its longest task in Chromium
#                           (bench/class_report.py)
#
# Both runs end with the checker's figures (bench/check.py) and the
# decision's (bench/decide.cpp), the repairs' (bench/repairs.cpp), the
# hints' steps' (bench/wrong_steps.cpp), the costly answers'
# (bench/cases.py) and the class report's (bench/class_report.py), unless
# --no-checker is given.
#
# Further options go to bench/bench.py (--sizes, --reps, --only, --small-runs,
# --results).
# Generated inputs are kept under build/bench/data and reused while
# bench/gen.py is unchanged.
set -euo pipefail
called_from=$PWD
cd "$(dirname "$0")/.."

args=()
checker_only=0
checker=1
decide_only=0
repairs_only=0
cases_only=0
steps_only=0
wrong_steps_only=0
class_only=0
raeval=build/default/raeval
while (($#)); do
  case $1 in
    --checker) checker_only=1 ;;
    --no-checker) checker=0 ;;
    --decide) decide_only=1 ;;
    --repairs) repairs_only=1 ;;
    --cases) cases_only=1 ;;
    --steps) steps_only=1 ;;
    --wrong-steps) wrong_steps_only=1 ;;
    --class) class_only=1 ;;
    --quick) args+=(--sizes "1000,10000,100000" --reps 3 --small-runs 200) ;;
    --raeval)
      if (($# < 2)); then
        echo "bench/run.sh: --raeval needs a path" >&2
        exit 2
      fi
      raeval=$2
      [[ $raeval == /* ]] || raeval=$called_from/$raeval
      shift
      ;;
    *) args+=("$1") ;;
  esac
  shift
done

tools/install-deps.sh bench

cmake --preset default >/dev/null
cmake --build --preset default -j2 --target raeval raeval-check decide-bench \
  repair-bench steps-bench wrong-steps-bench >/dev/null

if ((decide_only)); then
  exec build/default/decide-bench examples/sheets/*.sheet
fi
if ((repairs_only)); then
  exec build/default/repair-bench examples/sheets/*.sheet
fi
if ((wrong_steps_only)); then
  exec build/default/wrong-steps-bench examples/sheets/*.sheet
fi
if ((cases_only)); then
  exec python3 bench/cases.py build/default/raeval-check
fi
if ((steps_only)); then
  mkdir -p build/bench/cases
  python3 bench/cases.py --write build/bench/cases
  exec build/default/steps-bench build/bench/cases examples/sheets/*.sheet
fi
class_report() {
  for sheet in employees university; do
    python3 bench/class_report.py --check build/default/raeval-check \
      --sheet "examples/sheets/$sheet.sheet" --work "build/bench/class-$sheet"
  done
}
if ((class_only)); then
  class_report
  exit
fi

work=build/bench
mkdir -p "$work"
for tool in floor measure copy; do
  if [[ ! -x $work/$tool || bench/$tool.cpp -nt $work/$tool ]]; then
    # copy is start-up's peer: linked statically, as raeval is.
    static=()
    [[ $tool == copy ]] && static=(-static)
    g++ -O2 "${static[@]}" -std=c++20 -o "$work/$tool" "bench/$tool.cpp"
  fi
done

if ((!checker_only)); then
  python3 bench/bench.py --raeval "$raeval" --floor "$work/floor" --measure "$work/measure" \
    --copy "$work/copy" --work "$work" "${args[@]}"
fi
if ((checker)); then
  python3 bench/check.py --check build/default/raeval-check --work "$work"
  echo
  build/default/decide-bench examples/sheets/*.sheet
  echo
  build/default/repair-bench examples/sheets/*.sheet
  echo
  build/default/wrong-steps-bench examples/sheets/*.sheet
  echo
  python3 bench/cases.py build/default/raeval-check
  echo
  class_report
fi
