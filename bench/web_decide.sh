#!/usr/bin/env bash
# The decision's time per answer in the page's engine against native, in one
# run, on the same answers: bench/decide.cpp (every audit mutant and some
# equivalent rewrites of each bundled sheet's references, decided against
# them) built natively and on the page's engine build (WebAssembly, the
# library as `make web` compiles it, run by node). Prints both benchmarks'
# figures and the page's median and 95th percentile against native's.
#
#   bench/web_decide.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default -j2 --target decide-bench >/dev/null
tools/install-deps.sh web
emcmake cmake --preset web >/dev/null
cmake --build --preset web -j2 --target decide_bench_web >/dev/null

sheets=(examples/sheets/*.sheet)
native=$(build/default/decide-bench "${sheets[@]}")
page=$(node build/web-cmake/decide-bench.js "${sheets[@]}")
echo "native:"
echo "$native"
echo "page (WebAssembly under node):"
echo "$page"
# The figure after a word on the line "all".
figure() { awk -v word="$2" '$1 == "all" { for (i = 1; i < NF; ++i) if ($i == word) print $(i + 1) }' <<<"$1"; }
for word in median p95; do
  awk -v word="$word" -v n="$(figure "$native" "$word")" -v p="$(figure "$page" "$word")" \
    'BEGIN { printf "%-6s native %8.2f ms  page %8.2f ms  page/native %.2f\n", word, n, p, p / n }'
done
