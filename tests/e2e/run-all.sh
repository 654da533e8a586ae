#!/usr/bin/env bash
# Runs every end-to-end test script (tests/e2e/*.test.sh) in its own private desktop.
set -u
cd "$(dirname "$0")"
failed=()
for test in *.test.sh; do
  echo "# $test"
  if ! timeout 600 bash "$test"; then failed+=("$test"); fi
done
if ((${#failed[@]} > 0)); then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
echo "all end-to-end tests passed"
