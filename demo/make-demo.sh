#!/usr/bin/env bash
# Generates the demo saver into OUT (default BUILD/demo): the pictures drawn
# by velmora-demo-scene, the gull's animated GIF assembled by ImageMagick, a
# gull's call made by sox and a short looping tune made by sox and stored as
# OGG by ffmpeg; then velmora-tool make-project and pack make OUT/Lake.scr and
# OUT/Lake.exe. The scene's inputs stay in OUT/scene as an example. ENGINE is
# the player the savers carry (default BUILD/StandAloneScr.stripped; the
# Windows build's StandAloneScr.exe makes Windows savers, packed by the Linux
# velmora-tool all the same).
#   demo/make-demo.sh BUILD [OUT [ENGINE]]
set -euo pipefail
if [[ $# -lt 1 || $1 == --help ]]; then
  echo "Usage: demo/make-demo.sh BUILD [OUT [ENGINE]]   (OUT defaults to BUILD/demo, ENGINE to BUILD/StandAloneScr.stripped)"
  [[ $# -ge 1 ]] && exit 0 || exit 2
fi
build=$(cd "$1" && pwd)
out=${2:-$build/demo}
engine=${3:-$build/StandAloneScr.stripped}
here=$(cd "$(dirname "$0")" && pwd)
scene=$out/scene
mkdir -p "$out"
rm -rf "$scene"
mkdir -p "$scene"

echo "demo: drawing the landscape, the mask, the boat and the gull"
"$build/velmora-demo-scene" "$scene"
/usr/bin/convert -dispose background -delay 8 -loop 0 "$scene"/gull-0*.png "$scene/gull.gif"
rm -f "$scene"/gull-0*.png

echo "demo: making the gull's call and the music"
tmp=$(mktemp -d "$out/.sounds.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
# The call: two falling cries with a little echo.
sox -n -r 44100 -b 16 -c 1 "$tmp/cry.wav" synth 0.34 sawtooth 2100-1350 lowpass 3200 \
  tremolo 30 60 fade q 0.02 0.34 0.14 vol 0.5
sox -n -r 44100 -b 16 -c 1 "$tmp/gap.wav" trim 0 0.12
sox "$tmp/cry.wav" "$tmp/gap.wav" "$tmp/cry.wav" -c 2 "$scene/gull.wav" reverb 30 pad 0 0.4 norm -6
# The tune: four bars of plucked arpeggios over A minor, F, C and G.
notes=(A3 E4 A4 C5 E5 C5 A4 E4  F3 C4 F4 A4 C5 A4 F4 C4
       C4 G4 C5 E5 G5 E5 C5 G4  G3 D4 G4 B4 D5 B4 G4 D4)
parts=()
for i in "${!notes[@]}"; do
  sox -n -r 44100 -b 16 -c 1 "$tmp/n$i.wav" synth 0.375 pluck "${notes[$i]}" fade q 0.005 0.375 0.05
  parts+=("$tmp/n$i.wav")
done
sox "${parts[@]}" -c 2 "$tmp/tune.wav" reverb 55 50 80 norm -8
ffmpeg -loglevel error -y -i "$tmp/tune.wav" -c:a libvorbis -q:a 4 "$scene/lake-music.ogg"

echo "demo: making the project and the saver"
cp "$here/Lake.ini" "$scene/Lake.ini"
"$build/velmora-tool" make-project "$scene/Lake.ini" --out "$scene/Lake.zqp"
"$build/velmora-tool" pack "$scene/Lake.zqp" --out "$out/Lake.scr" --exe \
  --engine "$engine" --music "$scene/lake-music.ogg" --music-volume 60 --sound-volume 80
