#!/usr/bin/env bash
# The page as a person uses it, in headless Chromium: the tests of
# page.spec.mjs under @playwright/test (from package-lock.json), each from a
# state it sets up itself.
#
#   browser_test.sh WEB_DIR SOURCE_DIR RAEVAL E2E_RUNNER ARTEFACTS
#
# Exits 77 (skipped) when Chromium, @playwright/test or the built page is
# missing, unless RAEVAL_WEB_REQUIRED is set.
set -uo pipefail
web_dir=$1
source_dir=$2
export RAEVAL_WEB_DIR=$web_dir RAEVAL=$3 RAEVAL_E2E_RUNNER=$4 RAEVAL_ARTEFACTS=$5
export RAEVAL_SOURCE_DIR=$source_dir

skip() {
  echo "skipped: $1"
  [[ -n ${RAEVAL_WEB_REQUIRED:-} ]] && exit 1
  exit 77
}
command -v chromium >/dev/null || skip "chromium is not on the PATH"
[[ -x $source_dir/node_modules/.bin/playwright ]] || skip "@playwright/test is not installed (npm ci)"
[[ -f $web_dir/index.html ]] || skip "$web_dir/index.html is missing (make web)"
mkdir -p "$RAEVAL_ARTEFACTS"
cd "$source_dir/tests/web" && exec "$source_dir/node_modules/.bin/playwright" test --config playwright.config.mjs
