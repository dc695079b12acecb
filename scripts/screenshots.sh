#!/usr/bin/env bash
# Takes the pictures in docs/images from the real desktop application on the bundled example,
# under a virtual X display: the main window with the departure window and the route view, and
# each view alone, the Route Map's availability layer at its largest hole, and Verify Record on a
# dispatch record of the plan. Run it again
# after a change to what the window shows.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/deps.sh
source scripts/deps.sh
ensure_packages "${ORVANE_BUILD_PACKAGES[@]}" "${ORVANE_GUI_PACKAGES[@]}" xvfb xauth

root=$(pwd)
build_dir="${BUILD_DIR:-build-gui}"
cmake -S . -B "$build_dir" -G Ninja -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" --target orvane orvane-gui >/dev/null

# The example in a folder of its own, with its own settings: the pictures never depend on the
# settings or files of whoever takes them.
run_dir=$(mktemp -d)
trap 'rm -rf "$run_dir"' EXIT
cp examples/Orvane.dat examples/ALMANAC.dat examples/nat-tracks.txt examples/nat-fixes.csv "$run_dir/"
# Three satellites announced out of service for the day, as the quick start leaves them out.
cat > "$run_dir/outages.csv" <<'CSV'
prn,start_utc,end_utc,source
3,2026-12-16T00:00:00Z,2026-12-17T00:00:00Z,NANU 2026101
7,2026-12-16T00:00:00Z,2026-12-17T00:00:00Z,NANU 2026102
17,2026-12-16T00:00:00Z,,NANU 2026103
CSV
departure=2026-12-16T12:00:00Z
(cd "$run_dir" && "$root/$build_dir/cli/orvane" predict --now "$departure" \
    --departure "$departure" --speed 450 --outages outages.csv --save >/dev/null) || true
# A dispatch record of the same plan, signed with a key of the run's own settings folder, for
# the Verify Record picture.
(cd "$run_dir" && export ORVANE_CONFIG_DIR="$run_dir/config/Orvane" &&
    "$root/$build_dir/cli/orvane" keys init --signer "J. Doe, dispatch EXAIR" >/dev/null &&
    "$root/$build_dir/cli/orvane" keys export --output ops-key.pem &&
    "$root/$build_dir/cli/orvane" predict --now "$departure" --departure "$departure" \
        --speed 450 --json plan.json --record plan-record.zip >/dev/null 2>&1)

mkdir -p docs/images
(cd "$run_dir" && HOME="$run_dir" XDG_CONFIG_HOME="$run_dir/config" \
    ORVANE_CONFIG_DIR="$run_dir/config/Orvane" xvfb-run -a -s "-screen 0 1600x1100x24" \
    "$root/$build_dir/ui/orvane-gui" --now "$departure" --departure "$departure" \
    --screenshots "$root/docs/images")

# The guide's interference example: the FAA's real GPS interference-test NOTAM GPS 10/155 of
# 27 October 2018 on a flight from Los Angeles to Honolulu, with a synthetic almanac of that
# week (the real one is not bundled); the map and the route view of its tour are kept.
mojave=$(mktemp -d)
trap 'rm -rf "$run_dir" "$mojave"' EXIT
cp examples/mojave/lax-hnl.dat "$mojave/Orvane.dat"
cp examples/nat-tracks.txt examples/nat-fixes.csv "$mojave/"
then=2018-10-27T12:00:00Z
mojave_departure=2018-10-27T18:40:00Z
(cd "$mojave" && "$root/$build_dir/cli/orvane" almanac-synth --week 1000 --output ALMANAC.dat &&
    "$root/$build_dir/cli/orvane" outages import --now "$then" \
        "$root/../shared/testdata/real/notam/faa_2018_gps10-155_interference_test.txt" >/dev/null &&
    "$root/$build_dir/cli/orvane" predict --now "$then" --departure "$mojave_departure" \
        --save >/dev/null)
mkdir -p "$mojave/pictures"
(cd "$mojave" && HOME="$mojave" XDG_CONFIG_HOME="$mojave/config" \
    ORVANE_CONFIG_DIR="$mojave/config/Orvane" xvfb-run -a -s "-screen 0 1600x1100x24" \
    "$root/$build_dir/ui/orvane-gui" --now "$then" --departure "$mojave_departure" \
    --screenshots "$mojave/pictures")
cp "$mojave/pictures/route-map.png" docs/images/interference-map.png
cp "$mojave/pictures/route-chart.png" docs/images/interference-chart.png

echo "Pictures written to docs/images:" >&2
ls docs/images >&2
