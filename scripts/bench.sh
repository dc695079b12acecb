#!/usr/bin/env bash
# Measures the engine: Google Benchmark figures for a point, a prediction and the 24-hour window
# scan (one worker and every core), then whole processes with hyperfine: `orvane predict` and
# `orvane scan` on the North Atlantic track G case, beside an empty process for scale. Run on an
# otherwise idle machine; figures under load say little.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/deps.sh
source scripts/deps.sh
ensure_packages "${ORVANE_BUILD_PACKAGES[@]}" libbenchmark-dev hyperfine

build_dir="${BUILD_DIR:-build-bench}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_TESTS=OFF \
    -DORVANE_BUILD_GUI=OFF -DORVANE_BUILD_BENCH=ON >/dev/null
cmake --build "$build_dir" --target orvane orvane_bench >/dev/null

"$build_dir/bench/orvane_bench" --benchmark_filter='BM_Point|BM_Prediction|BM_DayWindowScan' \
    --benchmark_repetitions="${REPETITIONS:-3}" --benchmark_report_aggregates_only=true

testdata=$(cd ../shared/testdata && pwd)
orvane=$(pwd)/$build_dir/cli/orvane
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$testdata/routes/nat_eggx_20251005_trackG_EGLL_YYT.txt" "$work/Orvane.dat"
cp "$testdata/almanacs/yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt" "$work/ALMANAC.dat"
cd "$work"
now="--now 2026-08-18T00:00:00Z"
hyperfine --warmup 5 --min-runs 30 -N \
    "true" \
    "$orvane --version" \
    "$orvane predict $now --departure 2026-08-17T12:00:00Z --speed 450" \
    "$orvane scan $now --around 2026-08-17T12:00:00Z --window 720 --step 5m"
