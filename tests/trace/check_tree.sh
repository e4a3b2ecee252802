#!/usr/bin/env bash
# Every end-to-end case's query tree against the reader and the program
# (tree_check.cpp says how).
#
#   check_tree.sh TREE_CHECK E2E_RUNNER SOURCE_DIR
source "$(dirname "$0")/../preamble.sh"
set -e
tree_check=$1
runner=$2
source_dir=$3
mapfile -t cases < <(bash "$source_dir/tests/e2e/case_files.sh" "$work/generated")
"$runner" --extract "$work/inputs" "${cases[@]}" >/dev/null
# The cases about memory running out only mean something under their limit.
grep -lF 'PRODUCT(PRODUCT(PRODUCT(PRODUCT(PRODUCT(PRODUCT(A, A), A), A), A), A), A)' \
  "$work"/inputs/* 2>/dev/null | xargs -r rm --
cp "$source_dir"/tests/trace/inputs/* "$work/inputs"
"$tree_check" "$work/inputs"
