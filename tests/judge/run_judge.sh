#!/usr/bin/env bash
# The judge's run in the test suite, in a temporary folder of its own: its
# exit status is the judge's (1 where it contradicted a decision).
#
#   run_judge.sh JUDGE RAEVAL-CHECK SEED COUNT
source "$(dirname "$0")/../preamble.sh"
(($# == 4)) || usage "JUDGE RAEVAL-CHECK SEED COUNT"
"$1" "$2" "$work" "$3" "$4"
