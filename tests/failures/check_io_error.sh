#!/usr/bin/env bash
# raeval-check when a file fails under it: a read error on the sheet or on
# an answer file (first read, or part way), made by strace, and a report
# that cannot be written (a full device, a closed standard output). Each is
# a failure of the run, status 2 and a message on standard error naming the
# file, never a grade. Skipped where strace is missing or cannot trace.
#
#   check_io_error.sh RAEVAL_CHECK
source "$(dirname "$0")/../preamble.sh"
(($# == 1)) || usage RAEVAL_CHECK
check=$1
if ! command -v strace >/dev/null || ! strace -o /dev/null true 2>/dev/null; then
  skip "strace is missing or cannot trace here: tools/install-deps.sh test"
fi

# A sheet of two exercises, an answers file that gets both right, and the
# same answers spread out past several pieces of 64 KiB by comments.
sheet=$work/s.sheet
cat >"$sheet" <<'EOF'
=== sheet S
=== instance v visible
T(a int, b int)
1, 2
3, 4

=== exercise Q1
--- reference PROJECT(T, a)

=== exercise Q2
--- reference PROJECT(T, b)
EOF
answers=$work/a.answers
printf '=== Q1\nPROJECT(T, a)\n=== Q2\nPROJECT(T, b)\n' >"$answers"
long=$work/long.answers
{
  printf '=== Q1\nPROJECT(T, a)\n'
  for _ in $(seq 4000); do echo "# a comment line of some fifty bytes, kept as is"; done
  printf '=== Q2\nPROJECT(T, b)\n'
} >"$long"
mkdir "$work/folder"
echo 'PROJECT(T, a)' >"$work/folder/Q1.txt"
echo 'PROJECT(T, b)' >"$work/folder/Q2.txt"

# read_error NAME FILE WHEN [ARGUMENT...]: raeval-check ARGUMENT... with the
# read number WHEN of FILE failing (EIO) exits 2, names FILE on standard
# error, and prints no report (with --gradescope, the refusal alone).
read_error() {
  local name=$1 file=$2 when=$3 status=0
  shift 3
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -o /dev/null -f -P "$file" \
    -e trace=read -e inject=read:error=EIO:when="$when" "$check" "$@" \
    >"$work/stdout" 2>"$work/stderr" || status=$?
  [[ $status == 2 ]] || fail "$name: exit status $status, expected 2"
  [[ $(cat "$work/stderr") == "raeval-check: cannot read $file" ]] ||
    fail "$name: standard error differs: $(head -c 300 "$work/stderr")"
  if [[ " $* " == *" --gradescope "* ]]; then
    grep -q '"score":0,' "$work/stdout" && grep -q "cannot read" "$work/stdout" ||
      fail "$name: the results do not say why: $(head -c 300 "$work/stdout")"
  else
    [[ ! -s $work/stdout ]] || fail "$name: a report was printed: $(head -c 300 "$work/stdout")"
  fi
}

# Each case once without a fault first: the answers are right.
status=0
"$check" "$sheet" "$answers" >/dev/null 2>&1 || status=$?
[[ $status == 0 ]] || fail "the answers without a fault: status $status, expected 0"
status=0
"$check" "$sheet" "$long" "$work/folder/Q1.txt" >/dev/null 2>&1 || status=$?
[[ $status == 0 ]] || fail "the long answers without a fault: status $status, expected 0"

read_error "the sheet's first read" "$sheet" 1 "$sheet" "$answers"
read_error "the answers file's first read" "$answers" 1 "$sheet" "$answers"
read_error "the answers file's first read, --gradescope" "$answers" 1 --gradescope "$sheet" "$answers"
read_error "the answers file's first read, --json" "$answers" 1 --json "$sheet" "$answers"
read_error "a long answers file's second read" "$long" 2 "$sheet" "$long"
read_error "a long answers file's third read" "$long" 3 "$sheet" "$long"
read_error "an input file's first read" "$work/folder/Q1.txt" 1 "$sheet" "$work/folder"
read_error "an input file's first read, --batch" "$work/folder/Q2.txt" 1 --batch "$sheet" "$work"

# write_error NAME REDIRECT ARGUMENT...: raeval-check ARGUMENT... with its
# standard output on /dev/full (REDIRECT full) or closed (REDIRECT closed)
# exits 2 and says on standard error that the report was not written.
write_error() {
  local name=$1 redirect=$2 status=0
  shift 2
  if [[ $redirect == full ]]; then
    "$check" "$@" >/dev/full 2>"$work/stderr" || status=$?
  else
    "$check" "$@" >&- 2>"$work/stderr" || status=$?
  fi
  [[ $status == 2 ]] || fail "$name: exit status $status, expected 2"
  [[ $(cat "$work/stderr") == "raeval-check: cannot write the report"* ]] ||
    fail "$name: standard error differs: $(head -c 300 "$work/stderr")"
}

for redirect in full closed; do
  write_error "the text report, standard output $redirect" $redirect "$sheet" "$answers"
  write_error "a wrong answer's text report, standard output $redirect" $redirect "$sheet" "$sheet"
  write_error "--json, standard output $redirect" $redirect --json "$sheet" "$answers"
  write_error "--gradescope, standard output $redirect" $redirect --gradescope "$sheet" "$answers"
  write_error "--audit, standard output $redirect" $redirect --audit "$sheet"
  write_error "--audit --json, standard output $redirect" $redirect --audit --json "$sheet"
  write_error "--help, standard output $redirect" $redirect --help
  write_error "--version, standard output $redirect" $redirect --version
done
((failures == 0))
