#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent and quick
# when everything is present: apt-get runs only for packages that are missing.
set -euo pipefail

usage="Usage: scripts/install-deps.sh [--windows]
Installs the Debian packages the build and the tests need (apt-get, as root or
through sudo), only those that are missing.

  --windows  only what the Windows build and its tests under Wine need
             (MinGW-w64 with POSIX threads, its zlib, Wine, and for the
             sound tests PulseAudio and GStreamer's decoders)
  --help     this text"
windows=0
case "${1-}" in
  -h | --help) echo "$usage"; exit 0 ;;
  --windows) windows=1; shift ;;
esac
if [ $# -gt 0 ]; then
  echo "install-deps.sh: unknown argument $1" >&2
  echo "$usage" >&2
  exit 2
fi

PACKAGES=(
  # build
  build-essential cmake pkg-config ccache
  # libraries
  libjpeg62-turbo-dev libturbojpeg0-dev libpng-dev libgif-dev zlib1g-dev
  libsdl2-dev libsdl2-mixer-dev libgtkmm-3.0-dev
  # velmora-tool checks that sounds decode
  libsndfile1-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  imagemagick sox ffmpeg xvfb x11-utils xdotool openbox
  # the dialog's message catalogue and its tests
  gettext libx11-dev libxfixes-dev dbus
  # driving the dialog through the accessibility bus in its tests
  python3-gi gir1.2-atspi-2.0 at-spi2-core
  # the screen-saver host the hack-mode tests run
  xscreensaver
  # the install test renders the manual pages with man
  man-db
  # a sound server whose list of streams names the saver's sound (its tests)
  pulseaudio
  # MIDI music: the mixer's FluidSynth synthesizer and a small General MIDI soundfont
  libfluidsynth3 timgm6mb-soundfont
  # the Debian package (make package) and its test: computing Depends, checking
  # the package, the desktop entry and the MIME type, opening a saver by its type
  dpkg-dev fakeroot lintian desktop-file-utils shared-mime-info xdg-utils libglib2.0-bin
  # xdg-mime without a named desktop asks the MIME database through mimetype
  libfile-mimeinfo-perl
  # fuzzing (make fuzz): clang with libFuzzer and the sanitizer runtimes
  clang-14 libclang-rt-14-dev
)

# The Windows build: the POSIX thread model of MinGW-w64 (the win32 one has no
# std::mutex; its metapackage and -win32 variant would switch the default
# compiler to it, so they are never named here), its zlib, and Wine to run the
# programs and their tests. GoogleTest comes from the sources of googletest.
# The sound tests record what Wine plays through a PulseAudio server; Wine's
# MCI plays MP3 through GStreamer's decoders (base and good plugins).
WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine wine64
  pulseaudio gstreamer1.0-plugins-base gstreamer1.0-plugins-good
)
if [ "$windows" -eq 1 ]; then
  PACKAGES=("${WINDOWS_PACKAGES[@]}")
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
