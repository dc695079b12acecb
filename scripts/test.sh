#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs the whole test suite.
# Usage: scripts/test.sh [extra CMake options]   (BUILD_DIR selects the build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/deps.sh
source scripts/deps.sh
ensure_packages "${ORVANE_BUILD_PACKAGES[@]}" "${ORVANE_TEST_PACKAGES[@]}"

build_dir="${BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DORVANE_BUILD_TESTS=ON "$@" >/dev/null
cmake --build "$build_dir"

log="$build_dir/ctest.log"
status=0
ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j"$(nproc)" >"$log" 2>&1 ||
    status=$?
# Show failures in full, then the summary.
grep -v -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed' "$log" | grep -v '^ *Start ' || true
if grep -q -E '\((Skipped|Not Run|Disabled)\)' "$log"; then
    echo "error: some tests did not run (a skipped suite hides a failed set-up)" >&2
    status=1
fi
exit "$status"
