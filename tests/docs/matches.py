#!/usr/bin/env python3
"""Whether a command's output is what a document shows for it.

Usage: matches.py EXPECTED ACTUAL. Every line must be equal, except that a line of the expected
text that is "..." alone (indentation allowed) stands for any number of lines, none included.
Prints the first difference and exits 1 when they do not match.
"""
import sys


def matches(expected, actual):
    # Literal runs between the "..." lines must appear in order; the first must start the output
    # and the last end it, unless a "..." stands before or after them.
    segments, run = [], []
    for line in expected:
        if line.strip() == "...":
            segments.append(run)
            run = []
        else:
            run.append(line)
    segments.append(run)
    at = 0
    for k, segment in enumerate(segments):
        first, last = k == 0, k == len(segments) - 1
        if last and not first:
            # The last run ends the output.
            start = len(actual) - len(segment)
            if start < at or actual[start:] != segment:
                return False, segment, actual[at:]
            return True, None, None
        if first:
            if actual[: len(segment)] != segment:
                return False, segment, actual[: len(segment)]
            at = len(segment)
            if last:
                return (len(actual) == len(segment)), segment, actual
            continue
        found = next((i for i in range(at, len(actual) - len(segment) + 1)
                      if actual[i:i + len(segment)] == segment), None)
        if found is None:
            return False, segment, actual[at:]
        at = found + len(segment)
    return True, None, None


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        expected = f.read().splitlines()
    with open(sys.argv[2], encoding="utf-8", errors="replace") as f:
        actual = f.read().splitlines()
    ok, wanted, got = matches(expected, actual)
    if ok:
        return 0
    print("  expected (shown in the document):")
    for line in wanted:
        print("    | " + line)
    print("  the command printed there:")
    for line in (got or [])[:len(wanted) + 5]:
        print("    | " + line)
    return 1


if __name__ == "__main__":
    sys.exit(main())
