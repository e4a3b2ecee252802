# What the browser tests need, sourced by their scripts after the preamble:
#
#   need_browser SOURCE_DIR   Chromium on the PATH and @playwright/test in
#                             SOURCE_DIR's node_modules (npm ci); where one
#                             is missing, skips (exit 77), or fails where
#                             RAEVAL_WEB_REQUIRED is set
#   missing REASON...         that skip or failure
missing() {
  if [[ -n ${RAEVAL_WEB_REQUIRED:-} ]]; then
    echo "FAIL $*"
    exit 1
  fi
  skip "$@"
}

need_browser() {
  command -v chromium >/dev/null || missing "chromium is not on the PATH"
  [[ -x $1/node_modules/.bin/playwright ]] || missing "@playwright/test is not installed (npm ci)"
}
