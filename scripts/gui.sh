#!/usr/bin/env bash
# Installs what is missing, builds the desktop application and starts it on the bundled
# example route with a SYNTHETIC almanac made for the current GPS week. Needs a display
# (on a headless machine: xvfb-run -a bash scripts/gui.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/deps.sh
source scripts/deps.sh
ensure_packages "${ORVANE_BUILD_PACKAGES[@]}" "${ORVANE_GUI_PACKAGES[@]}"

build_dir="${BUILD_DIR:-build-gui}"
cmake -S . -B "$build_dir" -G Ninja -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" --target orvane orvane-gui >/dev/null

# The application works in its folder: Orvane.dat, ALMANAC.dat and sfd.dat live there.
run_dir="$build_dir/example-run"
mkdir -p "$run_dir"
cp examples/Orvane.dat "$run_dir/"
# GPS week now: whole weeks since Sunday 1980-01-06, modulo 1024.
week=$(( ( $(date -u +%s) - 315964800 ) / 604800 % 1024 ))
"$build_dir/cli/orvane" almanac-synth --week "$week" --output "$run_dir/ALMANAC.dat"
cd "$run_dir"
exec "../ui/orvane-gui" "$@"
