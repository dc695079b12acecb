#!/usr/bin/env bash
# Installs what is missing, builds the command-line program and runs a prediction on the
# bundled example: a North Atlantic route and a SYNTHETIC almanac (examples/README.md).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/deps.sh
source scripts/deps.sh
ensure_packages "${ORVANE_BUILD_PACKAGES[@]}"

build_dir="${BUILD_DIR:-build-quickstart}"
cmake -S . -B "$build_dir" -G Ninja -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCH=OFF \
    -DORVANE_BUILD_GUI=OFF >/dev/null
cmake --build "$build_dir" --target orvane >/dev/null

cd examples
# "Now" is fixed inside the example almanac's week (GPS week 401), so the almanac is current.
exec "../$build_dir/cli/orvane" predict --now 2026-12-16T12:00:00Z \
    --departure 2026-12-16T12:00:00Z --speed 450 --exclude 3,7,17 "$@"
