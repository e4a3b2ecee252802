#!/usr/bin/env bash
# The class report's page as a teacher reads it, in headless Chromium: the
# bundled class (examples/class, the sailors sheet) graded with
# --class-report and --json, then class_report_test.mjs under
# @playwright/test (from package-lock.json) at 1280 and 390 px.
#
#   class_report_test.sh RAEVAL_CHECK SOURCE_DIR ARTEFACTS
#
# Exits 77 (skipped) when Chromium or @playwright/test is missing, unless
# RAEVAL_WEB_REQUIRED is set. The page, its JSON, its screenshots and its
# printed PDF stay in ARTEFACTS/class-report.
source "$(dirname "$0")/../preamble.sh"
(($# == 3)) || usage "RAEVAL_CHECK SOURCE_DIR ARTEFACTS"
mapfile -t paths < <(realpath -m "$@")
check=${paths[0]} source_dir=${paths[1]}
export RAEVAL_CLASS_DIR=${paths[2]}/class-report RAEVAL_SOURCE_DIR=$source_dir

source "$(dirname "$0")/browser_tools.sh"
need_browser "$source_dir"
mkdir -p "$RAEVAL_CLASS_DIR"
# From the source folder, so that the students are named as the batch
# names them: examples/class/ada.answers.
status=0
(cd "$source_dir" && "$check" --batch --json --class-report "$RAEVAL_CLASS_DIR/class.html" \
  examples/sheets/sailors.sheet examples/class >"$RAEVAL_CLASS_DIR/class.json") || status=$?
((status == 1)) || { echo "FAIL raeval-check exited $status, not 1 (some answers are wrong)"; exit 1; }
cd "$source_dir/tests/web" &&
  "$source_dir/node_modules/.bin/playwright" test --config class_report.config.mjs
