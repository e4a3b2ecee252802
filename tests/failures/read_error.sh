#!/usr/bin/env bash
# A read error after the input's first piece, made by strace: the output
# holds the echo of the lines read whole, then the error line, and raeval
# exits with status 1 and says so on standard error. Skipped where strace is
# missing or cannot trace.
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

# Three pieces of 64 KiB and more: the query, line 2, a table of 8-byte rows.
{
  printf 'PROJECT(T, a)\n\nT(a int)\n'
  seq -f '%07g' 1 30000
} >"$in"

# The second read of the input file fails; the first reads one piece. A
# sanitizer's leak check cannot run under strace, and is left out of it.
status=0
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -o /dev/null -P "$in" -e trace=read -e inject=read:error=EIO:when=2 \
  "$raeval" "$in" "$out" 2>"$work/stderr" || status=$?

# The lines that stand whole in the first piece (read stops short of a
# last line without its newline), then the error line.
while IFS= read -r line; do
  printf '%s\n' "$line"
done < <(head -c 65536 "$in") >"$work/expected"
echo "ERROR: Cannot read input file" >>"$work/expected"
[[ $status == 1 ]] || fail "exit status $status, expected 1"
cmp -s "$work/expected" "$out" || fail "the output differs: its last lines are $(tail -n 3 "$out")"
[[ $(cat "$work/stderr") == "Cannot open input file: $in" ]] ||
  fail "standard error differs: $(cat "$work/stderr")"
((failures == 0))
