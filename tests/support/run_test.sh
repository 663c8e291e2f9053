#!/bin/sh
# Runs one test program and fails it when it ended before its tests finished: a test that calls
# exit(0) half-way would otherwise count as passed. The test framework removes the marker file
# only when the run completes.
marker=$(mktemp "${TMPDIR:-/tmp}/tv-test-exit.XXXXXX") || exit 1
TEST_PREMATURE_EXIT_FILE="$marker" "$@"
rc=$?
if [ "$rc" -eq 0 ] && [ -e "$marker" ]; then
    echo "run_test: the test program exited before its tests finished" >&2
    rc=1
fi
rm -f "$marker"
exit "$rc"
