#!/usr/bin/env bash
# Checks each bundled exercise sheet: it is read without fault, every one of
# its references is right on it (as the answers of a submission: the first
# references of its exercises, then the second ones where there are, and so
# on), its audit is clean (no mutant of a reference survives every
# instance, the equivalent ones aside), and every other mutant is
# caught by a hidden instance (hidden_catches.py reads the audit's JSON): a
# mistake must not pass the grader because only the visible tables, which
# the students see, tell it from the reference. Its practice copy
# (--practice, what a student may hold) reads as a sheet on which the same
# references are right, and holds no line of a hidden instance that the
# sheet holds nowhere else (found here by the sheet's own line rules: a
# hidden instance's block runs to the next "=== " line, an exercise's own
# hidden instance to the next "=== " or "--- " line).
#
#   check_sheets.sh RAEVAL_CHECK SHEET...
source "$(dirname "$0")/../preamble.sh"

(($# >= 2)) || usage "RAEVAL_CHECK SHEET..."
program=$1
shift

for sheet in "$@"; do
  name=$(basename "$sheet")
  # answers K: for each exercise its K-th reference, or its last one.
  most=$(awk '/^=== exercise /{n=0} /^--- reference /{n++; if (n > m) m = n} END {print m + 0}' "$sheet")
  if ((most == 0)); then
    fail "$name: no reference"
    continue
  fi
  for ((k = 1; k <= most; k++)); do
    awk -v k="$k" '
      function flush() { if (id != "") { print "=== " id; print (n >= k ? ref[k] : ref[n]) } }
      /^=== / { flush(); id = ""; n = 0 }
      /^=== exercise / { id = $3 }
      /^--- reference / && id != "" { ref[++n] = substr($0, 15) }
      END { flush() }' "$sheet" >"$work/references-$k.answers"
    if "$program" "$sheet" "$work/references-$k.answers" >"$work/report" 2>&1; then
      echo "ok   $name: references $k are right"
    else
      echo "FAIL $name: references $k are not all right:"
      cat "$work/report"
      failures=$((failures + 1))
    fi
  done
  if ! "$program" --practice "$sheet" >"$work/practice.sheet" 2>"$work/practice.err"; then
    fail "$name: no practice copy: $(cat "$work/practice.err")"
  else
    for ((k = 1; k <= most; k++)); do
      "$program" "$work/practice.sheet" "$work/references-$k.answers" >"$work/report" 2>&1 ||
        fail "$name: references $k are not all right on the practice copy: $(cat "$work/report")"
    done
    awk '
      /^=== / { hidden = ($2 == "instance" && $4 == "hidden") }
      /^--- / { if (own) own = 0; if ($2 == "instance" && $4 == "hidden") own = 1 }
      /^=== / { own = 0 }
      NF { print ((hidden || own) ? "H " : "K ") $0 }' "$sheet" >"$work/lines"
    leaked=$(awk '
      FILENAME == ARGV[1] { line = substr($0, 3); if ($1 == "K") kept[line] = 1; else hid[line] = 1; next }
      ($0 in hid) && !($0 in kept) { print }' "$work/lines" "$work/practice.sheet")
    if [[ -n $leaked ]]; then
      fail "$name: the practice copy holds lines of hidden instances: $leaked"
    else
      echo "ok   $name: its practice copy is a sheet with its references right and no hidden row"
    fi
  fi
  "$program" --audit "$sheet" >"$work/audit" 2>&1
  status=$?
  if ((status == 0)) && grep -q ', 0 survive, ' "$work/audit"; then
    echo "ok   $name: $(tail -1 "$work/audit")"
  else
    echo "FAIL $name: the audit (status $status):"
    cat "$work/audit"
    failures=$((failures + 1))
  fi
  "$program" --audit --json "$sheet" >"$work/audit.json" 2>&1
  python3 "$(dirname "$0")/hidden_catches.py" "$sheet" "$work/audit.json" >"$work/unseen" 2>&1
  status=$?
  if ((status == 0)); then
    echo "ok   $name: every mutant but the equivalent ones is caught by a hidden instance"
  else
    echo "FAIL $name: mutants that no hidden instance catches (status $status):"
    cat "$work/unseen"
    failures=$((failures + 1))
  fi
done
echo "$# sheets checked, $failures failed"
((failures == 0))
