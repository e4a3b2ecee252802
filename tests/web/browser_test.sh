#!/usr/bin/env bash
# The page as a person uses it, in headless Chromium: the tests of
# page_test.mjs under @playwright/test (from package-lock.json), each from a
# state it sets up itself.
#
#   browser_test.sh WEB_DIR SOURCE_DIR RAEVAL E2E_RUNNER ARTEFACTS
#
# Exits 77 (skipped) when Chromium, @playwright/test or the built page is
# missing, unless RAEVAL_WEB_REQUIRED is set.
source "$(dirname "$0")/../preamble.sh"
(($# == 5)) || usage "WEB_DIR SOURCE_DIR RAEVAL E2E_RUNNER ARTEFACTS"
# The tests run from their own folder: every path is made absolute.
mapfile -t paths < <(realpath -m "$@")
export RAEVAL_WEB_DIR=${paths[0]} RAEVAL_SOURCE_DIR=${paths[1]} RAEVAL=${paths[2]} \
  RAEVAL_E2E_RUNNER=${paths[3]} RAEVAL_ARTEFACTS=${paths[4]}

source "$(dirname "$0")/browser_tools.sh"
need_browser "$RAEVAL_SOURCE_DIR"
[[ -f $RAEVAL_WEB_DIR/index.html ]] || missing "$RAEVAL_WEB_DIR/index.html is missing (make web)"
mkdir -p "$RAEVAL_ARTEFACTS"
cd "$RAEVAL_SOURCE_DIR/tests/web" && "$RAEVAL_SOURCE_DIR/node_modules/.bin/playwright" test --config playwright.config.mjs
