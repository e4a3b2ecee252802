#!/usr/bin/env bash
# The answers that cost the grader most for their size (bench/cases.py makes
# them: a 9,999-byte AND/OR answer, 830 nested PRODUCTs, a join of 8
# never-empty tables, an answer its visible instance shows wrong, a visible
# instance of 100,000 rows, a 1 MB answer), each graded with every hint
# level by raeval-check within an address space of 128 MiB (half the
# benchmark's target of peak memory): each ends with its report and status 0
# or 1, never with "out of memory" or a signal. (The AND/OR answer's repair
# search, which held the whole query's text for each of its 10,636 edits,
# took 130 MB.)
# The time each takes is the benchmark's (bench/run.sh --cases), not this
# test's.
#
#   costly_answers.sh RAEVAL_CHECK SOURCE_DIR
source "$(dirname "$0")/../preamble.sh"
(($# == 2)) || usage RAEVAL_CHECK SOURCE_DIR
check=$(realpath "$1")
python3 "$2/bench/cases.py" --write "$work/cases" || fail "bench/cases.py could not write the cases"

for name in $(python3 "$2/bench/cases.py" --list); do
  status=0
  bash -c 'ulimit -v 131072 && exec "$@"' bash "$check" --json "$work/cases/$name.sheet" \
    "$work/cases/$name.answers" >"$work/report" 2>"$work/stderr" || status=$?
  if ((status > 1)); then
    fail "$name: exit status $status: $(head -c 300 "$work/stderr")"
  elif ! grep -q '"verdict"' "$work/report"; then
    fail "$name: no report"
  fi
done
((failures == 0))
