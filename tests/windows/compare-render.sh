#!/usr/bin/env bash
# Renders the same scenes with velmora-tool of the Linux build and, under
# Wine, with velmora-tool.exe of the Windows build, and compares the frames.
#   tests/windows/compare-render.sh BUILD BUILD_WINDOWS
# 1. A scene without JPEG content that decodes differently (a flat background,
#    PNG and GIF objects moving over it): every frame must be equal pixel for
#    pixel. 2. The demo's landscape (its JPEG background): the mean and the
#    largest difference of a channel are printed. Exit 0 when the first
#    is equal, 1 when not, 77 (skipped; 1 under VELMORA_REQUIRE_WINDOWS=1)
#    without a Windows build or Wine.
set -uo pipefail
# Where the Windows tests must run (CI sets VELMORA_REQUIRE_WINDOWS=1), a
# missing Windows build or Wine fails them instead of skipping them.
skip=77 why=skipped
[ "${VELMORA_REQUIRE_WINDOWS:-}" = 1 ] && skip=1 why="failed (VELMORA_REQUIRE_WINDOWS=1)"

build=$(cd "${1:-build}" && pwd)
windows=$(cd "${2:-build-windows}" 2>/dev/null && pwd) || true
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$here/../fixtures
if [ -z "$windows" ] || [ ! -x "$windows/velmora-tool.exe" ]; then
  echo "compare-render: $why: no velmora-tool.exe in ${2:-build-windows} (make windows builds it)"
  exit $skip
fi
if ! command -v wine > /dev/null; then
  echo "compare-render: $why: Wine is not installed (scripts/install-deps.sh --windows)"
  exit $skip
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-compare-XXXXXX")
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k > /dev/null 2>&1 || true
  wineserver -w > /dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
wineboot -i > /dev/null 2>&1 || { echo "compare-render: the Wine prefix did not start"; exit 1; }

frames=12
# Renders FILE with both tools (same arguments) into $work/linux and $work/windows.
render_both() {
  local file=$1
  shift
  rm -rf "$work/linux" "$work/windows"
  "$build/velmora-tool" render "$file" --frames $frames --out "$work/linux" --threads 1 "$@" > /dev/null || return 1
  wine "$windows/velmora-tool.exe" render "$file" --frames $frames --out "$work/windows" --threads 1 "$@" \
    > /dev/null 2> "$work/wine.err" || { tr -d '\r' < "$work/wine.err"; return 1; }
}

# The scene without JPEG content.
scene=$work/flat
mkdir -p "$scene"
/usr/bin/convert -size 320x240 xc:'#3060A0' "$scene/background.png"
/usr/bin/convert -size 60x40 radial-gradient:'#FFE040'-'#FFE04000' "$scene/sun.png"
cp "$fixtures/objects/three.gif" "$scene/three.gif"
cp "$fixtures/objects/dispose-Previous.gif" "$scene/dispose.gif"
cat > "$scene/Flat.ini" <<'INI'
[Scene]
Title=Flat
Background=background.png

[Obj0]
ObjType=IMG
Filename=sun.png
Motion=3
MotionSpeed=4
InitialDir=1
PosLeft=40
PosTop=60

[Obj1]
ObjType=GIF
Filename=three.gif
AnimSpeed=10
Motion=5
MotionSpeed=6
InitialDir=2
PosLeft=10
PosTop=150

[Obj2]
ObjType=GIF
Filename=dispose.gif
AnimSpeed=10
PosLeft=200
PosTop=20
INI
"$build/velmora-tool" make-project "$scene/Flat.ini" --out "$scene/Flat.zqp" > /dev/null || exit 1

status=0
for options in "" "--size 400x300 --stretch" "--size 400x200 --stretch --proportional" "--window 250x250"; do
  # shellcheck disable=SC2086
  render_both "$scene/Flat.zqp" $options || { echo "compare-render: rendering failed ($options)"; exit 1; }
  different=0
  for f in "$work"/linux/frame-*.png; do
    n=$(/usr/bin/compare -metric AE "$f" "$work/windows/$(basename "$f")" null: 2>&1) || true
    [ "$n" = 0 ] || { different=$((different + 1)); echo "  $(basename "$f"): $n pixels differ"; }
  done
  count=$(ls "$work"/linux/frame-*.png | wc -l)
  # The comparison means something only when the scene moves.
  moved=$(/usr/bin/compare -metric AE "$work/linux/frame-0001.png" "$work/linux/frame-$(printf %04d $frames).png" null: 2>&1) || true
  [ "$moved" != 0 ] || { echo "  the scene did not move"; status=1; }
  echo "flat scene ${options:-(own size)}: $count frames, $different differ"
  [ "$different" = 0 ] && [ "$count" = $frames ] || status=1
done

# The demo's landscape with its JPEG background, when its drawing program is built.
if [ -x "$build/velmora-demo-scene" ]; then
  demo=$work/demo
  mkdir -p "$demo"
  "$build/velmora-demo-scene" "$demo" > /dev/null
  /usr/bin/convert -dispose background -delay 8 -loop 0 "$demo"/gull-0*.png "$demo/gull.gif"
  # Without its sounds: they play no part in a frame.
  awk '/^\[/{skip = ($0 ~ /^\[(Sound|Music)/)} !skip' "$here/../../demo/Lake.ini" > "$demo/Lake.ini"
  "$build/velmora-tool" make-project "$demo/Lake.ini" --out "$demo/Lake.zqp" > /dev/null || exit 1
  frames=3
  render_both "$demo/Lake.zqp" || { echo "compare-render: rendering the demo failed"; exit 1; }
  for f in "$work"/linux/frame-*.png; do
    /usr/bin/convert "$f" "$work/windows/$(basename "$f")" -compose difference -composite -separate \
      -format '%[fx:mean*255] %[fx:maxima*255]\n' info: |
      awk -v name="$(basename "$f")" '{ if ($1 > m) m = $1; if ($2 > x) x = $2 } END {
        printf "demo %s (JPEG background): mean difference %.3f, largest %d (of 255, per channel)\n", name, m, x }'
  done
fi
exit $status
