#!/usr/bin/env bash
# A read error after the input's first piece, made by strace. Skipped where
# strace is missing or cannot trace.
#
#   read_error.sh RAEVAL
source "$(dirname "$0")/../preamble.sh"
(($# == 1)) || usage RAEVAL
raeval=$1
if ! command -v strace >/dev/null || ! strace -o /dev/null true 2>/dev/null; then
  skip "strace is missing or cannot trace here: tools/install-deps.sh test"
fi
in=$work/input.txt
out=$work/output.txt

# Some pieces of 64 KiB: the query, line 2, a table of 7-byte rows.
{
  printf 'PROJECT(T, a)\n\nT(a int)\n'
  seq -f '%06g' 1 60000
} >"$in"

# The input file's read number when fails (2 to 6), each of them part way
# through the input: strace's log tells how many bytes the reads before it
# returned. The output holds the echo of every line those bytes hold whole
# (read stops short of a last line without its newline), then the error
# line; raeval exits with status 1 and says so on standard error. A
# sanitizer's leak check cannot run under strace, and is left out of it.
for when in 2 3 4 5 6; do
  status=0
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -o "$work/log" -P "$in" \
    -e trace=read -e inject=read:error=EIO:when=$when "$raeval" "$in" "$out" 2>"$work/stderr" ||
    status=$?
  read_bytes=$(awk '/^read\(/ && $NF ~ /^[0-9]+$/ { sum += $NF } END { print sum + 0 }' "$work/log")
  while IFS= read -r line; do
    printf '%s\n' "$line"
  done < <(head -c "$read_bytes" "$in") >"$work/expected"
  echo "ERROR: Cannot read input file" >>"$work/expected"
  [[ $status == 1 ]] || fail "read $when: exit status $status, expected 1"
  cmp -s "$work/expected" "$out" ||
    fail "read $when: the output differs after $read_bytes bytes read: its last lines are $(tail -n 3 "$out")"
  [[ $(cat "$work/stderr") == "Cannot open input file: $in" ]] ||
    fail "read $when: standard error differs: $(cat "$work/stderr")"
done
((failures == 0))
