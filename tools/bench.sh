#!/usr/bin/env bash
# Decoder benchmark, run by `make bench`:
#   tools/bench.sh RELEASE_TREE [WIN32_TREE]
# 1. the host decoder core against the plain decoder, in one process
#    (lzhuf-bench of the release tree, no sanitizers);
# 2. with WIN32_TREE, the decoder as Windows runs it: out/mvlf-pack.exe expand
#    (the stub's decoder, compiled as the stub compiles it) against the plain
#    decoder built the same way for i686 (lzhuf-plain.exe), each a process of
#    its own under Wine, on the same streams.
set -euo pipefail
build=${1:-build/release}
win32=${2:-}
bin="$build/tools/lzbench/lzhuf-bench"
if [ ! -x "$bin" ]; then
  echo "bench: $bin is missing; run 'make bench'" >&2
  exit 1
fi
work="$build/lzbench-work"
mkdir -p "$work"
echo "LZHUF decoding on the host, file to file (best of 5 runs per part, the two decoders taking turns):"
"$bin" "$work" "${LZBENCH_MIB:-4.5}"
[ -n "$win32" ] || exit 0

pack="$PWD/out/mvlf-pack.exe"
plain="$win32/tools/lzbench/lzhuf-plain.exe"
for f in "$pack" "$plain"; do
  [ -f "$f" ] || { echo "bench: $f is missing; run 'make bench'" >&2; exit 1; }
done
plain=$(cd "$(dirname "$plain")" && pwd)/$(basename "$plain")
work=$(cd "$work" && pwd)

# A prefix of its own with a persistent server, so that a program starts in
# a few hundredths of a second; the server is ended when the script ends.
export WINEPREFIX="$work/wine-prefix" WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv=d"
unset DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "bench: making a Wine prefix in $WINEPREFIX"
  wineboot -i >/dev/null 2>&1
fi
wineserver -p </dev/null >/dev/null 2>&1 &
server=$!
trap 'wineserver -k >/dev/null 2>&1; wait $server 2>/dev/null || true' EXIT

now() { date +%s%N; }
# Wall time in ns of one run of a program under Wine.
run_ns() {
  local t0 t1
  t0=$(now)
  wine "$@" >/dev/null 2>&1 || { echo "bench: wine $* failed" >&2; exit 1; }
  t1=$(now)
  echo $((t1 - t0))
}
min() { [ "$1" -lt "$2" ] && echo "$1" || echo "$2"; }
calc() { awk "BEGIN { print $1 }"; }

cd "$work"
: > empty.lzh
rounds=5
# Start-up and file opening alone: SIZE 0 decodes nothing.
start_core=999999999999 start_plain=999999999999
for _ in $(seq $rounds); do
  start_core=$(min "$start_core" "$(run_ns "$pack" expand empty.lzh empty.out 0)")
  start_plain=$(min "$start_plain" "$(run_ns "$plain" empty.lzh empty.out 0)")
done

echo
echo "LZHUF decoding as Windows runs it, under Wine: mvlf-pack.exe expand against lzhuf-plain.exe"
echo "(i686, one process per run, best of $rounds, taking turns; 'net' leaves out the start-up of"
printf ' a run that decodes nothing: %.1f ms and %.1f ms)\n' \
  "$(calc "$start_core / 1000000")" "$(calc "$start_plain / 1000000")"
printf '%-8s %10s %12s %12s %8s %12s %12s %8s\n' part bytes "core MB/s" "plain MB/s" speedup \
  "net core" "net plain" "net"
total_bytes=0 total_core=0 total_plain=0 identical=1
for part in text binary; do
  size=$(stat -c %s "$part.raw")
  core=999999999999 base=999999999999
  for _ in $(seq $rounds); do
    core=$(min "$core" "$(run_ns "$pack" expand "$part.lzh" "$part.wincore" "$size")")
    base=$(min "$base" "$(run_ns "$plain" "$part.lzh" "$part.winplain" "$size")")
  done
  cmp -s "$part.wincore" "$part.raw" && cmp -s "$part.winplain" "$part.raw" || identical=0
  total_bytes=$((total_bytes + size))
  total_core=$((total_core + core))
  total_plain=$((total_plain + base))
  printf '%-8s %10d %12.1f %12.1f %7.2fx %12.1f %12.1f %7.2fx\n' "$part" "$size" \
    "$(calc "$size * 1000 / $core")" "$(calc "$size * 1000 / $base")" \
    "$(calc "$base / $core")" \
    "$(calc "$size * 1000 / ($core - $start_core)")" \
    "$(calc "$size * 1000 / ($base - $start_plain)")" \
    "$(calc "($base - $start_plain) / ($core - $start_core)")"
done
net_core=$((total_core - 2 * start_core)) net_plain=$((total_plain - 2 * start_plain))
printf '%-8s %10d %12.1f %12.1f %7.2fx %12.1f %12.1f %7.2fx\n' all "$total_bytes" \
  "$(calc "$total_bytes * 1000 / $total_core")" "$(calc "$total_bytes * 1000 / $total_plain")" \
  "$(calc "$total_plain / $total_core")" \
  "$(calc "$total_bytes * 1000 / $net_core")" "$(calc "$total_bytes * 1000 / $net_plain")" \
  "$(calc "$net_plain / $net_core")"
if [ "$identical" = 1 ]; then
  echo "outputs byte-identical to the corpus"
else
  echo "outputs DIFFER"
  exit 1
fi
