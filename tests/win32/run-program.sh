#!/usr/bin/env bash
# Runs one test program of the Windows build under Wine, as ctest's entry for the whole program.
# A program that ran none of its tests, every one of them skipped, answers 77, which ctest
# reports as skipped rather than passed.
#
#   run-program.sh WINE PROGRAM [ARGUMENTS...]
set -u
output=$(mktemp)
trap 'rm -f "$output"' EXIT
"$@" 2>&1 | tee "$output"
status=${PIPESTATUS[0]}
if [ "$status" -eq 0 ] && tr -d '\r' <"$output" | grep -q '^\[  PASSED  \] 0 tests\.$'; then
    exit 77
fi
exit "$status"
