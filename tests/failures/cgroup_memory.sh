#!/usr/bin/env bash
# raeval and raeval-check in memory control groups of 64 MiB and 256 MiB,
# made here for each version of control groups the machine has (version 2
# at /sys/fs/cgroup, or at /sys/fs/cgroup/unified beside version 1; version
# 1's memory controller at /sys/fs/cgroup/memory), and removed afterwards.
# Input that needs more memory than the group allows ends with the
# program's own refusal, never with the kernel's kill: raeval's "ERROR: Out
# of memory" (status 1), raeval-check's "raeval-check: out of memory"
# (status 2), or what the same run says without a group. A product that is
# printed is streamed, never refused for the room a table of it would take:
# under `ulimit -v` too. Needs root; skipped where no version has a memory
# controller.
#
#   cgroup_memory.sh RAEVAL RAEVAL_CHECK
source "$(dirname "$0")/../preamble.sh"
# The cases read from pipes into functions that count failures.
shopt -s lastpipe
(($# == 2)) || usage RAEVAL RAEVAL_CHECK
raeval=$(realpath "$1")
check=$(realpath "$2")

# The files go to disk, where a group's file pages can be written back (a
# temporary folder may be memory, which the group would be charged).
dir=$(mktemp -d "$PWD/raeval-cgroup-XXXXXX")
at_exit 'rm -rf "$dir"'

# A product of 1,000 x 1,000 rows of 20 values: 320 MB as a table, printed
# row by row in a few.
product=$dir/product.txt
{
  echo 'PRODUCT(T, S)'
  echo
  echo 'T(a0 int, a1 int, a2 int, a3 int, a4 int, a5 int, a6 int, a7 int, a8 int, a9 int)'
  for i in $(seq 1000); do echo "$i, 1, 2, 3, 4, 5, 6, 7, 8, 9"; done
  echo
  echo 'S(b0 int, b1 int, b2 int, b3 int, b4 int, b5 int, b6 int, b7 int, b8 int, b9 int)'
  for i in $(seq 1000); do echo "$i, 1, 2, 3, 4, 5, 6, 7, 8, 9"; done
} >"$product"

# streams_product NAME [COMMAND...]: COMMAND raeval prints the product's
# 1,000,000 rows (and its schema line and the echo), status 0.
streams_product() {
  local name=$1 status=0 lines
  shift
  lines=$("$@" "$raeval" "$product" /dev/stdout 2>"$work/stderr" | wc -l) || status=$?
  [[ $status == 0 ]] || fail "$name: the product: exit status $status, expected 0"
  [[ $lines == 1002008 ]] || fail "$name: the product: $lines lines, expected 1002008"
  [[ ! -s $work/stderr ]] || fail "$name: the product: $(cat "$work/stderr")"
}

if [[ $(ulimit -v) == unlimited ]]; then
  streams_product "ulimit -v 262144" bash -c 'ulimit -v 262144 && exec "$@"' bash
fi

((EUID == 0)) || skip "not root"

# Version 2 with the memory controller: the groups are made under the root
# group, which may keep its processes beside child groups with controllers.
version2=
for base in /sys/fs/cgroup /sys/fs/cgroup/unified; do
  [[ -r $base/cgroup.controllers ]] && grep -qw memory "$base/cgroup.controllers" || continue
  grep -qw memory "$base/cgroup.subtree_control" || echo +memory >"$base/cgroup.subtree_control" ||
    continue
  version2=$base
  break
done
# Version 1's memory controller: the groups are made under the process's own.
version1=
if [[ -r /sys/fs/cgroup/memory/memory.limit_in_bytes ]]; then
  version1=/sys/fs/cgroup/memory$(awk -F: '$2 ~ /(^|,)memory(,|$)/ { print $3 }' /proc/self/cgroup)
  version1=${version1%/}
fi
[[ -n $version2$version1 ]] || skip "no version of control groups has a memory controller here"

# make_group VERSION PARENT MIB: makes a group of MIB MiB without swap under
# PARENT, its folder in $group; it is removed when the script exits.
make_group() {
  local version=$1 bytes=$(($3 << 20))
  group=$2/raeval-test-$$-$3
  mkdir "$group" || return 1
  at_exit "rmdir '$group' 2>/dev/null"
  if [[ $version == 2 ]]; then
    echo $bytes >"$group/memory.max"
    echo 0 >"$group/memory.swap.max" 2>/dev/null
  else
    echo $bytes >"$group/memory.limit_in_bytes"
    echo $bytes >"$group/memory.memsw.limit_in_bytes" 2>/dev/null
  fi
}

# inside GROUP COMMAND...: runs COMMAND in GROUP.
inside() {
  sh -c 'echo $$ >"$1/cgroup.procs" && shift && exec "$@"' sh "$@"
}

# out_of_memory NAME GROUP INPUT: raeval on INPUT inside GROUP ends with the
# error line in the output and on standard error, and status 1.
out_of_memory() {
  local name=$1 group=$2 in=$3 out=$dir/output.txt status=0
  rm -f "$out"
  inside "$group" "$raeval" "$in" "$out" 2>"$work/stderr" || status=$?
  [[ $status == 1 ]] || fail "$name: exit status $status, expected 1"
  [[ $(tail -n 1 "$out") == "ERROR: Out of memory" ]] ||
    fail "$name: the output's last line is not the error line"
  [[ $(cat "$work/stderr") == "ERROR: Out of memory" ]] ||
    fail "$name: standard error differs: $(head -c 300 "$work/stderr")"
}

# long_line NAME GROUP PREFIX SUFFIX: the same for a query line of PREFIX,
# the name of 100 MB and SUFFIX, over a table T(a int), given on a pipe.
long_line() {
  local name=$1 group=$2 prefix=$3 suffix=$4
  {
    printf '%s' "$prefix"
    cat "$name100"
    printf '%s\n\nT(a int)\n1\n' "$suffix"
  } | out_of_memory "$name" "$group" /dev/stdin
}

# check_refused NAME GROUP ARGUMENT...: raeval-check ARGUMENT... inside GROUP
# exits 2 with "raeval-check: out of memory" on standard error.
check_refused() {
  local name=$1 group=$2 status=0
  shift 2
  inside "$group" "$check" "$@" >"$work/stdout" 2>"$work/stderr" || status=$?
  [[ $status == 2 ]] || fail "$name: exit status $status, expected 2"
  [[ $(cat "$work/stderr") == "raeval-check: out of memory" ]] ||
    fail "$name: standard error differs: $(head -c 300 "$work/stderr")"
}

# check_as_without NAME GROUP ARGUMENT...: raeval-check ARGUMENT... inside
# GROUP says what it says without a group, with the same status.
check_as_without() {
  local name=$1 group=$2 status=0 expected=0
  shift 2
  "$check" "$@" >"$work/expected" 2>&1 || expected=$?
  inside "$group" "$check" "$@" >"$work/actual" 2>&1 || status=$?
  [[ $status == "$expected" ]] || fail "$name: exit status $status, expected $expected"
  cmp -s "$work/expected" "$work/actual" ||
    fail "$name: the output differs: $(head -c 300 "$work/actual")"
}

# A name of 100 MB.
name100=$dir/name100
head -c 100000000 /dev/zero | tr '\0' x >"$name100"

# A sheet of 1,000,000 rows with keys and a foreign key, and an answer.
big=$dir/big.sheet
{
  printf '=== sheet Big\n=== schema\nR(id int, d int)\nD(code int, f int)\n'
  printf -- '--- key R(id)\n--- key D(code)\n--- foreign-key R(d) -> D(code)\n\n'
  printf '=== instance big hidden\nR(id int, d int)\n'
  awk 'BEGIN { for (i = 1; i <= 1000000; i++) printf "%d, %d\n", i, i % 1000 }'
  printf '\nD(code int, f int)\n'
  awk 'BEGIN { for (i = 0; i < 1000; i++) printf "%d, %d\n", i, i % 7 }'
  printf '\n=== exercise q\n--- reference PROJECT(R, d)\n'
} >"$big"
sed 's/^--- reference .*/--- reference PROJECT(SELECT(PRODUCT(R, D), EQ(d, code)), id, f)/' \
  "$big" >"$dir/join.sheet"
sed 's/^--- reference .*/--- reference PROJECT(SELECT(PRODUCT(R, RENAME(R, S(i, e))), EQ(id, i)), id, e)/' \
  "$big" >"$dir/selfjoin.sheet"
printf '=== q\nPROJECT(R, d)\n' >"$dir/a.answers"
printf '=== sheet Small\n=== instance i visible\nR(id int, d int)\n1, 2\n\n=== exercise q\n--- reference PROJECT(R, d)\n' \
  >"$dir/small.sheet"

# A self-join of 1,000,000 rows, streamed (SELECT) and kept (PROJECT over
# it), 1,000,000 rows each.
selfjoin=$dir/selfjoin.txt
{
  echo 'SELECT(PRODUCT(R, RENAME(R, S(id2, d2))), EQ(id, id2))'
  printf '\nR(id int, d int)\n'
  awk 'BEGIN { for (i = 1; i <= 1000000; i++) printf "%d, %d\n", i, i % 1000 }'
} >"$selfjoin"
sed '1s/.*/PROJECT(SELECT(PRODUCT(R, RENAME(R, S(id2, d2))), EQ(id, id2)), id, d2)/' "$selfjoin" \
  >"$dir/selfjoin-kept.txt"

# ends_itself NAME GROUP INPUT RESULT_LINES: raeval on INPUT inside GROUP
# ends with its result (the echo, an empty line, RESULT_LINES lines and an
# empty line; status 0) or with its error line (status 1), never killed.
ends_itself() {
  local name=$1 group=$2 in=$3 result=$4 out=$dir/output.txt status=0 echo
  rm -f "$out"
  inside "$group" "$raeval" "$in" "$out" 2>"$work/stderr" || status=$?
  echo=$(wc -l <"$in")
  if [[ $status == 0 ]]; then
    [[ $(wc -l <"$out") == $((echo + result + 2)) ]] || fail "$name: the result is cut short"
  elif [[ $status == 1 ]]; then
    [[ $(tail -n 1 "$out") == "ERROR: Out of memory" ]] ||
      fail "$name: the output's last line is not the error line"
  else
    fail "$name: exit status $status, expected 0 or 1"
  fi
}

# The cases of each version's groups.
cases() {
  local version=$1 parent=$2 small large
  make_group "$version" "$parent" 64 && small=$group && make_group "$version" "$parent" 256 &&
    large=$group || {
    fail "version $version: no group can be made under $parent"
    return
  }

  out_of_memory "v$version 64 MiB: a line without end" "$small" /dev/zero
  {
    head -c $((96 << 20)) /dev/zero | tr '\0' ' '
    printf 'T\n\nT(a int)\n1\n'
  } | out_of_memory "v$version 64 MiB: a query line of 96 MiB" "$small" /dev/stdin
  {
    printf 'T\n\nT(a int, b int, c int)\n'
    seq -f '%07.0f, 1234567, 7654321' 1 5000000
  } | out_of_memory "v$version 64 MiB: 5,000,000 rows" "$small" /dev/stdin
  streams_product "v$version 64 MiB" inside "$small"
  streams_product "v$version 256 MiB" inside "$large"
  local size cap
  for size in 64 256; do
    cap=$small
    [[ $size == 256 ]] && cap=$large
    ends_itself "v$version $size MiB: a self-join of 1,000,000 rows" "$cap" "$selfjoin" 1000001
    ends_itself "v$version $size MiB: a self-join of 1,000,000 rows kept" "$cap" \
      "$dir/selfjoin-kept.txt" 1000001
  done

  # The copies of a long word that reading the query makes.
  local shapes=(
    "a table name||"
    "a PROJECT attribute|PROJECT(T, |)"
    "a SELECT attribute|SELECT(T, EQ(|, 1))"
    "an unknown operator word||(T)"
    "a RENAME name|RENAME(T, |(b))"
    "a string literal|SELECT(T, EQ(a, '|'))"
  )
  local shape name prefix suffix
  for shape in "${shapes[@]}"; do
    IFS='|' read -r name prefix suffix <<<"$shape"
    long_line "v$version 256 MiB: $name of 100 MB" "$large" "$prefix" "$suffix"
  done
  {
    printf 'T\n\nT('
    cat "$name100"
    printf ' int)\n1\n'
  } | out_of_memory "v$version 256 MiB: a header's attribute of 100 MB" "$large" /dev/stdin

  check_refused "v$version 64 MiB: 1,000,000 rows" "$small" --decide-rows 0 "$big" "$dir/a.answers"
  check_refused "v$version 64 MiB: /dev/zero as the sheet" "$small" /dev/zero "$dir/a.answers"
  check_refused "v$version 64 MiB: /dev/zero as an answer" "$small" "$dir/small.sheet" /dev/zero
  check_as_without "v$version 256 MiB: 1,000,000 rows" "$large" --decide-rows 0 "$big" \
    "$dir/a.answers"
  check_as_without "v$version 256 MiB: a join reference over them" "$large" --memory-limit 64 \
    "$dir/join.sheet" "$dir/a.answers"
  check_as_without "v$version 256 MiB: a self-join reference over them" "$large" \
    --memory-limit 64 --decide-rows 0 "$dir/selfjoin.sheet" "$dir/a.answers"
}

[[ -z $version2 ]] || cases 2 "$version2"
[[ -z $version1 ]] || cases 1 "$version1"
((failures == 0))
