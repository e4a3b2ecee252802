#!/usr/bin/env bash
# Builds the release files for course hosts (the target release-static) and
# checks them: the three files are there; the tarball holds raeval,
# raeval-check and raeval-trace, each linked statically (no shared library
# needed), with the README, its guides and the licence; the tarball's programs answer
# the bundled example and audit the bundled sailors sheet clean; the
# CodeRunner XML carries a statically linked raeval-check; the wheel is a zip.
#
#   check_release_static.sh BUILD_DIR SOURCE_DIR VERSION
source "$(dirname "$0")/../preamble.sh"

(($# == 3)) || usage "BUILD_DIR SOURCE_DIR VERSION"
build=$1
source=$2
version=$3
for tool in readelf python3; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (tools/install-deps.sh package)"
done
grep -q '^RAEVAL_LINKS_STATIC:INTERNAL=1$' "$build/CMakeCache.txt" ||
  skip "this platform does not link static programs"

if ! cmake --build "$build" --target release-static >"$work/build.log" 2>&1; then
  cat "$work/build.log"
  fail "cmake --build --target release-static"
  exit 1
fi
release=$build/release
name=raeval-$version-linux-$(uname -m)
made=$(cd "$release" && ls | tr '\n' ' ')
[[ $made == "$name.tar.gz raeval-coderunner-$version.xml raeval_magic-$version-py3-none-any.whl " ]] ||
  fail "release-static made $made"

tar -xzf "$release/$name.tar.gz" -C "$work" || fail "tar -x $name.tar.gz"
listed=$(cd "$work/$name" && ls | tr '\n' ' ')
[[ $listed == "LICENSE README.md docs raeval raeval-check raeval-trace " ]] ||
  fail "$name.tar.gz holds $listed"
for guide in "$source"/docs/*.md; do
  cmp -s "$guide" "$work/$name/docs/$(basename "$guide")" || fail "$name.tar.gz lacks docs/$(basename "$guide")"
done
for program in raeval raeval-check raeval-trace; do
  needed=$(readelf -d "$work/$name/$program" 2>/dev/null | grep -c '(NEEDED)')
  ((needed == 0)) || fail "$program in $name.tar.gz needs $needed shared libraries"
done
"$work/$name/raeval" "$source/examples/employees.txt" "$work/out.txt"
diff -u "$source/examples/employees.expected" "$work/out.txt" >/dev/null ||
  fail "the released raeval on examples/employees.txt"
"$work/$name/raeval-check" --audit "$source/examples/sheets/sailors.sheet" >"$work/audit" ||
  fail "the released raeval-check --audit sailors.sheet"

python3 - "$release/raeval-coderunner-$version.xml" "$work/from-xml" <<'PY' || fail "no raeval-check in the CodeRunner XML"
import base64, sys, xml.etree.ElementTree as ET
for node in ET.parse(sys.argv[1]).getroot().iter("file"):
    if node.get("name") == "raeval-check":
        open(sys.argv[2], "wb").write(base64.b64decode(node.text))
        sys.exit(0)
sys.exit(1)
PY
cmp -s "$work/from-xml" "$work/$name/raeval-check" ||
  fail "the CodeRunner XML's raeval-check is not the released one"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).testzip()' \
  "$release/raeval_magic-$version-py3-none-any.whl" || fail "the wheel does not read as a zip"

((failures == 0)) && echo "ok   $made"
((failures == 0))
