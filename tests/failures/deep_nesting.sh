#!/usr/bin/env bash
# Queries nested as deeply as the language allows (1,000 forms, or a
# condition of 1,000 levels), of every shape, read by raeval and graded by
# raeval-check with every level of hints, on a stack of 1 MiB: every reader
# and walker of the query (the evaluator, the condition, the query's tree,
# the decision's reading of it, its edits and repairs) must keep its depth
# off the stack. raeval ends with its result or its "ERROR: " line, status
# 0 or 1; raeval-check with its report, status 0 or 1; neither is ended by
# a signal. One level more is refused with the language's own message.
#
#   deep_nesting.sh RAEVAL RAEVAL_CHECK
source "$(dirname "$0")/../preamble.sh"
(($# == 2)) || usage RAEVAL RAEVAL_CHECK
raeval=$(realpath "$1")
check=$(realpath "$2")
levels=1000

# nest COUNT PREFIX SUFFIX CORE: CORE inside COUNT times PREFIX ... SUFFIX.
nest() {
  local count=$1 prefix=$2 suffix=$3 core=$4
  awk -v n="$count" -v p="$prefix" -v s="$suffix" -v c="$core" 'BEGIN {
    out = ""; for (i = 0; i < n; i++) out = out p; out = out c
    for (i = 0; i < n; i++) out = out s; print out }'
}

# The shapes: a name, and the query of each depth.
shape() {
  local name=$1 count=$2
  case $name in
    select) nest "$count" 'SELECT(' ', EQ(a, 1))' T ;;
    project) nest "$count" 'PROJECT(' ', a)' T ;;
    rename) nest "$count" 'RENAME(' ', T(a))' T ;;
    product) nest "$count" 'PRODUCT(U, ' ')' T ;;
    union) nest "$count" 'UNION(T, ' ')' T ;;
    minus) nest "$count" 'MINUS(' ', T)' T ;;
    not) echo "SELECT(T, $(nest "$((count - 1))" 'NOT(' ')' 'EQ(a, 2)'))" ;;
    and) echo "SELECT(T, $(nest "$((count - 1))" 'AND(GT(a, 0), ' ')' 'EQ(a, 2)'))" ;;
    or) echo "SELECT(T, $(nest "$((count - 1))" 'OR(EQ(a, 3), ' ')' 'EQ(a, 2)'))" ;;
  esac
}

# in_small_stack COMMAND...: COMMAND on a stack of 1 MiB.
in_small_stack() {
  bash -c 'ulimit -s 1024 && exec "$@"' bash "$@"
}

# The tables: T(a int) {1, 2} and U(b int) {1}, whose products stay one
# row wide.
tables=$'T(a int)\n1\n2\n\nU(b int)\n1\n'
# The sheet whose exercise each shape answers, wrongly: its reference keeps
# the rows with a = 1 of T, and its hints are all given. An evaluation's
# work is kept small: the decision's databases make the products large.
sheet=$work/deep.sheet
printf '=== sheet Deep\n--- hints all\n=== schema\nT(a int)\nU(b int)\n\n' >"$sheet"
printf '=== instance seen visible\n%s\n=== exercise q\n--- reference SELECT(T, EQ(a, 1))\n' \
  "$tables" >>"$sheet"

for name in select project rename product union minus not and or; do
  query=$(shape "$name" "$levels")
  printf '%s\n\n%s' "$query" "$tables" >"$work/in.txt"
  status=0
  in_small_stack "$raeval" "$work/in.txt" "$work/out.txt" 2>"$work/stderr" || status=$?
  # A result ends with an empty line.
  last=$(tail -n 1 "$work/out.txt")
  if ((status > 1)); then
    fail "raeval, $name of $levels levels: exit status $status"
  elif [[ -n $last && $last != "ERROR: "* ]]; then
    fail "raeval, $name of $levels levels: no result: $(tail -c 200 "$work/out.txt")"
  fi

  printf '=== q\n%s\n' "$query" >"$work/deep.answers"
  status=0
  in_small_stack "$check" --json --work-limit 100000 "$sheet" "$work/deep.answers" >"$work/report" \
    2>"$work/stderr" || status=$?
  if ((status > 1)); then
    fail "raeval-check, $name of $levels levels: exit status $status: $(head -c 300 "$work/stderr")"
  elif ! grep -q '"verdict"' "$work/report"; then
    fail "raeval-check, $name of $levels levels: no report"
  fi

  # One level more is refused, at the same stack.
  query=$(shape "$name" $((levels + 1)))
  printf '%s\n\n%s' "$query" "$tables" >"$work/in.txt"
  status=0
  in_small_stack "$raeval" "$work/in.txt" "$work/out.txt" 2>"$work/stderr" || status=$?
  case $name in
    not | and | or) expected="ERROR: Construct error: nested too deeply" ;;
    *) expected="ERROR: Query nested too deeply" ;;
  esac
  [[ $(tail -n 1 "$work/out.txt") == "$expected" ]] ||
    fail "raeval, $name of $((levels + 1)) levels: $(tail -c 200 "$work/out.txt") (status $status)"
done
((failures == 0))
