#!/usr/bin/env bash
# Runs the Windows engine's sound tests (test_windows_audio, a Linux program)
# against a Windows build: each test starts build-windows/tests/winaudio-play.exe
# under Wine while a PulseAudio server of its own records what Wine plays. The
# Wine prefix, the sound servers and every file live in one temporary folder
# that is removed afterwards, with the wineserver stopped, however the run ends.
# Exit 0 when every test passes, 1 when one fails, 77 (skipped) when the
# Windows build, Wine or PulseAudio is missing (1 under
# VELMORA_REQUIRE_WINDOWS=1, where the Windows tests must run, as in CI).
#   tests/windows/run-audio-tests.sh BUILD_WINDOWS TEST_PROGRAM [gtest options...]
set -uo pipefail
skip=77 why=skipped
[ "${VELMORA_REQUIRE_WINDOWS:-}" = 1 ] && skip=1 why="failed (VELMORA_REQUIRE_WINDOWS=1)"

build=${1:-build-windows}
program=${2:?the test program}
shift 2 || true
player=$build/tests/winaudio-play.exe
if [ ! -f "$player" ]; then
  echo "run-audio-tests: $why: no $player (make windows builds it)"
  exit $skip
fi
for tool in wine wineserver pulseaudio Xvfb xdotool; do
  if ! command -v $tool > /dev/null; then
    echo "run-audio-tests: $why: $tool is not installed (scripts/install-deps.sh --windows)"
    exit $skip
  fi
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/velmora-wine-audio-XXXXXX")
mkdir -p "$dir/tmp"
export WINEPREFIX=$dir/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" TMPDIR=$dir/tmp
export VELMORA_WINAUDIO_PLAY=$(realpath "$player")
export VELMORA_WINDOWS_ENGINE=$(realpath "$build")/StandAloneScr.exe
tests=
cleanup() {
  # The test program and what it started (sound servers, Wine programs) are
  # one process group.
  [ -n "$tests" ] && kill -TERM -- "-$tests" > /dev/null 2>&1
  wineserver -k > /dev/null 2>&1 || true
  wineserver -w > /dev/null 2>&1 || true
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The test program boots the prefix on its own X server.
set -m
"$program" "$@" &
tests=$!
wait $tests
code=$?
tests=
exit $code
