#!/usr/bin/env bash
# Runs the core's unit tests of a Windows build (build-windows/tests/test_*.exe)
# under Wine, in a fresh Wine prefix in a temporary folder that is removed
# afterwards, with the wineserver it started stopped. Exit 0 when every
# program passes, 1 when one fails, 77 (skipped; 1 under VELMORA_REQUIRE_WINDOWS=1) when there is no Windows
# build or no Wine.
#   tests/windows/run-core-tests.sh [BUILD_WINDOWS] [gtest options...]
set -uo pipefail
# Where the Windows tests must run (CI sets VELMORA_REQUIRE_WINDOWS=1), a
# missing Windows build or Wine fails them instead of skipping them.
skip=77 why=skipped
[ "${VELMORA_REQUIRE_WINDOWS:-}" = 1 ] && skip=1 why="failed (VELMORA_REQUIRE_WINDOWS=1)"

build=${1:-build-windows}
shift || true
if ! ls "$build"/tests/test_*.exe > /dev/null 2>&1; then
  echo "run-core-tests: $why: no Windows test programs in $build/tests (make windows builds them)"
  exit $skip
fi
if ! command -v wine > /dev/null || ! command -v wineserver > /dev/null; then
  echo "run-core-tests: $why: Wine is not installed (scripts/install-deps.sh --windows)"
  exit $skip
fi

prefix=$(mktemp -d "${TMPDIR:-/tmp}/velmora-wine-XXXXXX")
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k > /dev/null 2>&1 || true
  wineserver -w > /dev/null 2>&1 || true
  rm -rf "$prefix"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

wineboot -i > /dev/null 2>&1 || { echo "run-core-tests: the Wine prefix did not start"; exit 1; }

failed=0
for program in "$build"/tests/test_*.exe; do
  echo "== $(basename "$program")"
  # A program that hangs fails after five minutes instead of holding the run.
  timeout 300 wine "$program" --gtest_brief=1 "$@" 2>&1 | tr -d '\r'
  code=${PIPESTATUS[0]}
  [ "$code" = 124 ] && echo "run-core-tests: $(basename "$program") did not end within five minutes"
  [ "$code" = 0 ] || failed=1
done
exit $failed
