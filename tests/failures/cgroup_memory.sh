#!/usr/bin/env bash
# raeval in a memory control group of 64 MiB (version 2): input that needs
# more memory than the group allows ends with "ERROR: Out of memory" in the
# output and on standard error, and status 1, never with the kernel's kill.
# Needs root and a version 2 hierarchy with the memory controller at
# /sys/fs/cgroup; skipped elsewhere.
#
#   cgroup_memory.sh RAEVAL
source "$(dirname "$0")/../preamble.sh"
(($# == 1)) || usage RAEVAL
raeval=$(realpath "$1")
base=/sys/fs/cgroup
((EUID == 0)) || skip "not root"
[[ -r $base/cgroup.controllers ]] || skip "$base is no version 2 hierarchy"
grep -qw memory "$base/cgroup.controllers" || skip "version 2 has no memory controller here"
# The group is made under the root group, which may keep its processes
# beside child groups with controllers.
if ! grep -qw memory "$base/cgroup.subtree_control"; then
  echo +memory >"$base/cgroup.subtree_control" 2>/dev/null ||
    skip "the memory controller cannot be enabled"
fi
group=$base/raeval-test-$$
mkdir "$group" 2>/dev/null || skip "$base is not writable"
at_exit 'rmdir "$group" 2>/dev/null'
# The files go to disk, where the group's file pages can be written back
# (a temporary folder may be memory, which the group would be charged).
dir=$(mktemp -d "$PWD/raeval-cgroup-XXXXXX")
at_exit 'rm -rf "$dir"'
echo $((64 << 20)) >"$group/memory.max"
echo 0 >"$group/memory.swap.max" 2>/dev/null

# check NAME INPUT: runs raeval on INPUT inside the group.
check() {
  local name=$1 in=$2 out=$dir/output.txt status=0
  rm -f "$out"
  sh -c 'echo $$ >"$1/cgroup.procs" && exec "$2" "$3" "$4"' sh "$group" "$raeval" "$in" "$out" \
    2>"$work/stderr" || status=$?
  [[ $status == 1 ]] || fail "$name: exit status $status, expected 1"
  [[ $(tail -n 1 "$out") == "ERROR: Out of memory" ]] ||
    fail "$name: the output's last line is not the error line"
  [[ $(cat "$work/stderr") == "ERROR: Out of memory" ]] ||
    fail "$name: standard error differs: $(cat "$work/stderr")"
}

check "a line without end" /dev/zero
{
  head -c $((96 << 20)) /dev/zero | tr '\0' ' '
  printf 'T\n\nT(a int)\n1\n'
} >"$dir/long-query.txt"
check "a query line of 96 MiB" "$dir/long-query.txt"
rm "$dir/long-query.txt"
{
  printf 'T\n\nT(a int, b int, c int)\n'
  seq -f '%07g, 1234567, 7654321' 1 5000000
} >"$dir/rows.txt"
check "5,000,000 rows" "$dir/rows.txt"
((failures == 0))
