# The start that every test script shares. A script sources it first:
#
#   source "$(dirname "$0")/../preamble.sh"
#
# and then runs with an unset variable as an error and a pipeline failing
# with its first failing command (set -e is each script's own choice), in
# a temporary folder of its own, $work, removed when the script exits. It
# defines:
#
#   usage ARGUMENTS   prints "usage: SCRIPT ARGUMENTS" on standard error and
#                     exits 2 (a bad command line)
#   fail MESSAGE...   prints "FAIL MESSAGE" and counts it in $failures
#   skip REASON...    prints "SKIP REASON" and exits 77 (ctest's skipped)
#   at_exit COMMAND   runs COMMAND too when the script exits, before $work
#                     is removed
set -uo pipefail

work=$(mktemp -d)
exit_commands='rm -rf "$work"'
trap "$exit_commands" EXIT
at_exit() {
  exit_commands="$1; $exit_commands"
  trap "$exit_commands" EXIT
}

usage() {
  echo "usage: $0 $*" >&2
  exit 2
}

failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

skip() {
  echo "SKIP $*"
  exit 77
}
