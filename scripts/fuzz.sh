#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS seconds (default 60),
# seeded from the shared real almanacs and routes, the real published texts (NANUs, NOTAMs, track
# messages, flight plans, GPX, waypoint lists), examples/ and fuzz/seeds/. Ends non-zero on
# any finding; the input that caused it is kept in the build folder's fuzz-findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/deps.sh
source scripts/deps.sh
ensure_packages "${ORVANE_BUILD_PACKAGES[@]}" clang libclang-rt-14-dev

build_dir="${BUILD_DIR:-build-fuzz}"
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVANE_BUILD_FUZZ=ON -DORVANE_BUILD_GUI=OFF -DORVANE_BUILD_TESTS=OFF \
    -DORVANE_BUILD_BENCH=OFF -DORVANE_LTO=OFF >/dev/null
cmake --build "$build_dir" --target fuzz_yuma fuzz_route fuzz_sfd fuzz_point fuzz_notices \
    fuzz_outages fuzz_flightplan fuzz_gpx fuzz_csv_route fuzz_sem fuzz_nat fuzz_profiles \
    fuzz_waypoints fuzz_nat_copy fuzz_batch fuzz_areas fuzz_record

seconds="${FUZZ_SECONDS:-60}"
testdata=../shared/testdata
findings="$build_dir/fuzz-findings"
mkdir -p "$findings"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A saved-results seed: a record of zeros and a block for 2026-08-17 12:00:00 at 450 kt.
mkdir -p "$work/sfd-seeds"
{
    head -c 92 /dev/zero
    printf 'ORVB\x1c\x00\x00\x00\xea\x07\x00\x00\x08\x00\x00\x00\x11\x00\x00\x00'
    printf '\x0c\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xe1\x43'
} >"$work/sfd-seeds/record"

status=0
run() {
    local target="$1" dict="$2"
    shift 2
    local corpus="$work/$target"
    mkdir -p "$corpus"
    echo "== $target: ${seconds}s =="
    if ! "$build_dir/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
        -dict="fuzz/$dict" -artifact_prefix="$findings/$target-" "$corpus" "$@" \
        2>"$work/$target.log"; then
        tail -n 60 "$work/$target.log"
        echo "error: $target found a problem (input kept under $findings)" >&2
        status=1
    fi
    grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$work/$target.log" || true
}

almanacs=("$testdata/almanacs/yuma" "$testdata/almanacs/yuma-extra" "$testdata/almanacs/malformed"
          examples)
run fuzz_yuma yuma.dict "${almanacs[@]}"
run fuzz_route route.dict "$testdata/routes" examples
run fuzz_sfd sfd.dict "$work/sfd-seeds"
run fuzz_point yuma.dict "${almanacs[@]}"
real="$testdata/real"
run fuzz_notices notices.dict fuzz/seeds/notices "$real/nanu/2022" "$real/notam"
run fuzz_outages outages.dict fuzz/seeds/outages
run fuzz_flightplan routes.dict fuzz/seeds/routes "$real/fpl"
run fuzz_gpx routes.dict fuzz/seeds/routes "$real/gpx"
run fuzz_csv_route routes.dict fuzz/seeds/routes "$testdata/routes" "$real/csv"
run fuzz_sem sem.dict "$testdata/almanacs/sem"
run fuzz_nat nat.dict fuzz/seeds/nat "$real/nat"
run fuzz_profiles profiles.dict fuzz/seeds/profiles
run fuzz_waypoints routes.dict fuzz/seeds/routes "$real/csv" examples
run fuzz_nat_copy nat.dict fuzz/seeds/nat "$real/nat"
run fuzz_batch routes.dict fuzz/seeds/batch examples
run fuzz_areas areas.dict fuzz/seeds/areas
run fuzz_record records.dict fuzz/seeds/records
exit "$status"
