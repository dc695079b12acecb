#!/usr/bin/env bash
# Runs the ```sh blocks of the given Markdown files, in order, with the built programs first on
# PATH. A ```sh block followed directly by a ```text block shows what it prints: its standard
# output must be that text (a line "..." stands for any number of lines). A block that fails
# or prints something else is named with its file, line and text, and the run fails. Every
# picture a document shows must be in docs/images.
#   FILE.md          every block runs, in a fresh copy of the bundled example folder;
#   --shown FILE.md  only the blocks that show their output run, in the repository root, with
#                    build/cli/orvane standing for the program built (the README's examples).
# Usage: run_commands.sh BIN_DIR REPO_ROOT [--shown] FILE.md...
set -euo pipefail
bin_dir=$1
root=$2
shift 2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
shown=0
for doc in "$@"; do
    if [ "$doc" = "--shown" ]; then
        shown=1
        continue
    fi
    # Each block is copied into a file of its own: block-<n>.sh with its starting line, and the
    # output it shows, if any, in block-<n>.expected.
    rm -rf "$work/blocks"
    mkdir -p "$work/blocks"
    awk -v out="$work/blocks" '
        state == "after" && /^[[:space:]]*$/ { next }
        state == "after" && /^```text[[:space:]]*$/ { state = "expected"; next }
        state == "after" { state = "" }
        state == "expected" && /^```/ { state = ""; next }
        state == "expected" { print > (file ".expected"); next }
        /^```sh[[:space:]]*$/ { n++; file = sprintf("%s/block-%03d.sh", out, n); print FNR > (file ".line"); state = "sh"; next }
        state == "sh" && /^```/ { state = "after"; printf "" > file; next }
        state == "sh" { print > file; next }
    ' "$root/$doc"
    # Every picture the document shows is there.
    for image in $(grep -o '](images/[^)]*)' "$root/$doc" | sed 's/^](//; s/)$//'); do
        if [ ! -f "$root/docs/$image" ]; then
            echo "FAILED: $doc shows $image, which is not in docs/" >&2
            failures=$((failures + 1))
        fi
    done
    if [ "$shown" -eq 1 ]; then
        place="$root"
    else
        rm -rf "$work/example"
        cp -r "$root/examples" "$work/example"
        place="$work/example"
    fi
    for block in "$work"/blocks/block-*.sh; do
        [ -e "$block" ] || continue
        if [ "$shown" -eq 1 ]; then
            [ -e "$block.expected" ] || continue
            sed -i "s#build/cli/orvane#$bin_dir/orvane#g" "$block"
        fi
        line=$(cat "$block.line")
        if ! (cd "$place" && PATH="$bin_dir:$PATH" bash -euo pipefail "$block" >"$block.out" 2>"$block.err"); then
            echo "FAILED: $doc, the block at line $line:" >&2
            sed 's/^/    /' "$block" >&2
            echo "  output:" >&2
            sed 's/^/    /' "$block.out" "$block.err" >&2
            failures=$((failures + 1))
        elif [ -e "$block.expected" ] && ! python3 "$root/tests/docs/matches.py" "$block.expected" "$block.out" >"$block.diff"; then
            echo "FAILED: $doc, the block at line $line prints something else than it shows:" >&2
            sed 's/^/    /' "$block" >&2
            cat "$block.diff" >&2
            failures=$((failures + 1))
        fi
    done
    shown=0
done
if [ "$failures" -ne 0 ]; then
    echo "$failures problem(s) found" >&2
    exit 1
fi
echo "every shell block ran and printed what its document shows"
