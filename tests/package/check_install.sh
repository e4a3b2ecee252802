#!/usr/bin/env bash
# Installs a build into a temporary prefix with cmake --install and checks
# what lands there: raeval and raeval-check in bin/, their compressed manual
# pages in share/man/man1/, the README and its guides (docs/), the copyright
# file, the changelog and the examples (the exercise sheets in
# examples/sheets/, the bundled class in examples/class/) in share/doc/raeval/, the lintian overrides of static
# programs, the notebook extension and the hosts' module in
# lib/python3/dist-packages/ with raeval-trace in lib/raeval/ (and their
# package's copyright and changelog), nothing else; and that the
# installed raeval answers an installed example as expected, and the
# installed raeval-check finds the references of an installed sheet right.
#
#   check_install.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/../preamble.sh"

(($# == 2)) || usage "BUILD_DIR SOURCE_DIR"
build=$1
source=$2
prefix="$work/prefix"

if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  fail "cmake --install $build --prefix $prefix"
  exit 1
fi

for program in raeval raeval-check; do
  [[ -x $prefix/bin/$program ]] || fail "bin/$program is missing or not executable"
  gzip -dc "$prefix/share/man/man1/$program.1.gz" 2>/dev/null | cmp -s "$source/man/$program.1" - ||
    fail "share/man/man1/$program.1.gz is missing or differs from man/$program.1"
done
grep -qx "License: Expat" "$prefix/share/doc/raeval/copyright" 2>/dev/null ||
  fail "share/doc/raeval/copyright is missing or names no licence"
gzip -dc "$prefix/share/doc/raeval/changelog.gz" >/dev/null 2>&1 ||
  fail "share/doc/raeval/changelog.gz is missing or not compressed"
for guide in "$source/README.md" "$source"/docs/*.md; do
  relative=${guide#"$source/"}
  cmp -s "$guide" "$prefix/share/doc/raeval/$relative" ||
    fail "share/doc/raeval/$relative is missing or differs from $relative"
done
for example in "$source"/examples/*.txt "$source"/examples/*.expected "$source"/examples/sheets/*.sheet \
  "$source"/examples/class/*.answers "$source"/examples/class/*/*.txt; do
  relative=${example#"$source/examples/"}
  cmp -s "$example" "$prefix/share/doc/raeval/examples/$relative" ||
    fail "share/doc/raeval/examples/$relative is missing or differs"
done

unexpected=$(cd "$prefix" && find . -type f | sort |
  grep -Ev '^\./(bin/raeval(-check)?|share/man/man1/raeval(-check)?\.1\.gz|share/doc/raeval/(README\.md|docs/[^/]+\.md|copyright|changelog\.gz)|share/doc/raeval/examples/[^/]+\.(txt|expected)|share/doc/raeval/examples/sheets/[^/]+\.sheet|share/doc/raeval/examples/class/([^/]+\.answers|[^/]+/[^/]+\.txt)|share/lintian/overrides/(python3-)?raeval|lib/python3/dist-packages/(raeval_host\.py|raeval_magic/__init__\.py)|lib/raeval/raeval-trace|share/doc/python3-raeval/(copyright|changelog\.gz))$')
[[ -z $unexpected ]] || fail "installed files nobody asked for:"$'\n'"$unexpected"

if [[ -x $prefix/bin/raeval ]]; then
  examples="$prefix/share/doc/raeval/examples"
  "$prefix/bin/raeval" "$examples/employees.txt" "$work/out.txt"
  status=$?
  ((status == 0)) || fail "installed raeval exited with status $status"
  diff -u "$examples/employees.expected" "$work/out.txt" ||
    fail "installed raeval on employees.txt"
fi
if [[ -x $prefix/bin/raeval-check ]]; then
  sheet="$prefix/share/doc/raeval/examples/sheets/employees.sheet"
  printf '=== over-thirty\nPROJECT(SELECT(Emp, GT(age, 30)), name, dept)\n' >"$work/a.answers"
  "$prefix/bin/raeval-check" --exercise over-thirty "$sheet" "$work/a.answers" >"$work/report"
  status=$?
  ((status == 0)) || { cat "$work/report"; fail "installed raeval-check exited with status $status"; }
fi

if ((failures == 0)); then
  echo "ok   cmake --install: raeval, raeval-check, their manual pages and the examples are installed and work"
fi
((failures == 0))
