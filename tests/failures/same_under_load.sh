#!/usr/bin/env bash
# The checker's reports do not depend on the machine's load: the audit of
# every bundled sheet, which decides each reference's usual mistakes on
# every database the sheet allows, gives the same bytes with the machine idle
# and with every core kept busy.
#
#   same_under_load.sh RAEVAL_CHECK SOURCE_DIR
source "$(dirname "$0")/../preamble.sh"
(($# == 2)) || usage "RAEVAL_CHECK SOURCE_DIR"
check=$1
sheets=("$2"/examples/sheets/*.sheet)

audit_all() {
  for sheet in "${sheets[@]}"; do
    "$check" --audit --json "$sheet" >"$work/$(basename "$sheet").$1"
    echo "status $?" >>"$work/$(basename "$sheet").$1"
  done
}

audit_all idle
busy=()
for ((i = 0; i < 2 * $(nproc); ++i)); do
  (while :; do :; done) &
  busy+=($!)
done
at_exit 'kill "${busy[@]}" 2>/dev/null'
audit_all busy
kill "${busy[@]}" 2>/dev/null
for sheet in "${sheets[@]}"; do
  name=$(basename "$sheet")
  if ! cmp -s "$work/$name.idle" "$work/$name.busy"; then
    fail "the audit of $name differs under load:"
    diff "$work/$name.idle" "$work/$name.busy" | head -20
  fi
done
echo "${#sheets[@]} sheets audited idle and under load; $failures differ"
((failures == 0))
