#!/usr/bin/env bash
# make bench, the player's part: the sample saver and a heavy movie (1,000
# moving shapes with gradients and strokes) at 1920 x 1080, high quality, one
# thread, with the host's release mvlf-play and with out/mvlf-play.exe under
# Wine, and with WIN32_TREE (tools/play/bench.sh [WIN32_TREE]) also with
# that tree's mvlf-play-engine.exe, the player compiled as the engine
# compiles it; then the sample's memory over 100,000 frames.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=$PWD/out
engine=
if [ -n "${1:-}" ]; then
  engine=$(cd "$1" && pwd)/tools/play/mvlf-play-engine.exe
  [ -f "$engine" ] || { echo "bench: $engine is not built (make win32)" >&2; exit 1; }
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for t in mvlf-play mvlf-swfgen mvlf-play.exe; do
  [ -f "$out/$t" ] || { echo "bench: $out/$t is not built (make release win32)" >&2; exit 1; }
done
"$out/mvlf-swfgen" --sample --compress --size 800x600 --version 6 --out "$work/sample.swf"
"$out/mvlf-swfgen" --heavy --compress --size 1920x1080 --version 8 --out "$work/heavy.swf"

export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1 || { echo "bench: wineboot failed" >&2; exit 1; }
run() {  # label, then the command
  local label=$1; shift
  echo "== $label"
  "$@" | sed 's/^/   /'
}
for m in sample:300 heavy:120; do
  name=${m%%:*} frames=${m#*:}
  run "$name, host build" "$out/mvlf-play" bench "$work/$name.swf" --size 1920x1080 --frames "$frames"
  run "$name, mvlf-play.exe under Wine" wine "$out/mvlf-play.exe" bench "Z:${work//\//\\}\\$name.swf" \
    --size 1920x1080 --frames "$frames"
  [ -z "$engine" ] || run "$name, the engine's build under Wine (mvlf-play-engine.exe)" wine "$engine" bench \
    "Z:${work//\//\\}\\$name.swf" --size 1920x1080 --frames "$frames"
done
# Memory over a long run: the peak after the first loop against the peak
# after 100,000 frames (drawn small, so the run takes seconds).
run "sample, 100,000 frames at 160 x 120 (host)" "$out/mvlf-play" bench "$work/sample.swf" --size 160x120 \
  --frames 100000
wineserver -k >/dev/null 2>&1 || true
