#!/usr/bin/env bash
# Peak resident memory of `velmora-tool render` on the largest saver the
# readers accept (scripts/make-largest-saver.py: a 64-Mpixel background and
# mask, eight waves, rain of 1000 drops, 101 objects filling the 1 GB object
# picture budget), rendered at the project's own size.
# Usage: scripts/measure-render-memory.sh [FRAMES] [SIDE]   (build first: make build)
set -euo pipefail

usage="Usage: scripts/measure-render-memory.sh [FRAMES] [SIDE]
Peak memory of velmora-tool render on the largest saver (build first: make build).

  FRAMES   frames to render (default 3)
  SIDE     the background's side in pixels (default 8192; smaller runs quicker)
  --help   this text
The build folder is \$BUILD (default build)."
case "${1-}" in -h | --help) echo "$usage"; exit 0 ;; esac
for arg in "$@"; do
  [[ "$arg" =~ ^[1-9][0-9]*$ ]] || { echo "measure-render-memory.sh: not a positive number: $arg" >&2; echo "$usage" >&2; exit 2; }
done
[ $# -le 2 ] || { echo "measure-render-memory.sh: too many arguments" >&2; echo "$usage" >&2; exit 2; }

BUILD=${BUILD:-build}
FRAMES=${1:-3}
SIDE=${2:-8192}
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-memory-XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "Writing the largest saver (background ${SIDE}x${SIDE})..."
python3 "$here/make-largest-saver.py" "$work/largest.scr" "$SIDE"
echo "saver file: $(stat -c %s "$work/largest.scr") bytes; rendering $FRAMES frames..."
/usr/bin/time -v "$BUILD/velmora-tool" render "$work/largest.scr" --frames "$FRAMES" --out "$work/frames" \
  > "$work/render.log" 2> "$work/time.log" || { cat "$work/render.log" "$work/time.log"; exit 1; }
cat "$work/render.log"
echo "object pictures refused by the budget: $(grep -c 'is not shown' "$work/time.log" || true)"
grep -E 'Maximum resident set size|Elapsed \(wall|User time|System time' "$work/time.log"
if [ -n "${KEEP_FRAME:-}" ]; then cp "$work/frames/frame-0001.png" "$KEEP_FRAME"; fi
