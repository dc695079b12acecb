#!/usr/bin/env bash
# Runs every ```sh block of the given Markdown files, in order, in a fresh copy of the bundled
# example folder, with the built programs first on PATH. A block that fails is named with its
# file, line and text, and the run fails.
# Usage: run_commands.sh BIN_DIR REPO_ROOT FILE.md...
set -euo pipefail
bin_dir=$1
root=$2
shift 2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
for doc in "$@"; do
    # Each block is copied into a file of its own: block-<n>.sh with its starting line.
    rm -rf "$work/blocks"
    mkdir -p "$work/blocks"
    awk -v out="$work/blocks" '
        /^```sh[[:space:]]*$/ { n++; file = sprintf("%s/block-%03d.sh", out, n); print FNR > (file ".line"); inside = 1; next }
        /^```/ { inside = 0; next }
        inside { print > file }
    ' "$root/$doc"
    # Every picture the document shows is there.
    for image in $(grep -o '](images/[^)]*)' "$root/$doc" | sed 's/^](//; s/)$//'); do
        if [ ! -f "$root/docs/$image" ]; then
            echo "FAILED: $doc shows $image, which is not in docs/" >&2
            failures=$((failures + 1))
        fi
    done
    rm -rf "$work/example"
    cp -r "$root/examples" "$work/example"
    for block in "$work"/blocks/block-*.sh; do
        [ -e "$block" ] || continue
        line=$(cat "$block.line")
        if ! (cd "$work/example" && PATH="$bin_dir:$PATH" bash -euo pipefail "$block" >"$block.out" 2>&1); then
            echo "FAILED: $doc, the block at line $line:" >&2
            sed 's/^/    /' "$block" >&2
            echo "  output:" >&2
            sed 's/^/    /' "$block.out" >&2
            failures=$((failures + 1))
        fi
    done
done
if [ "$failures" -ne 0 ]; then
    echo "$failures problem(s) found" >&2
    exit 1
fi
echo "every shell block ran"
