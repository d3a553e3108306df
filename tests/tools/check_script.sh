#!/usr/bin/env bash
# A script that a report page carries, parsed by node without running it:
# a syntax error fails here rather than in a reader's browser.
#   check_script.sh FILE.js
# Without node it skips (exit 77), except under CI, where the test command
# has installed it and its absence is a failure.
set -euo pipefail
node=$(command -v node || command -v nodejs || true)
if [ -z "$node" ]; then
  echo "needs node (Debian: nodejs), not found"
  if [ "${CI:-}" = true ]; then exit 1; fi
  echo "skipped"
  exit 77
fi
"$node" --check "$1"
echo "ok $1 parses ($("$node" --version))"
