#!/usr/bin/env bash
# Runs the decoder benchmark from a build tree made without sanitizers
# (`make bench` builds it into build/bench first).
set -euo pipefail
build=${1:-build/bench}
bin="$build/tools/lzbench/lzhuf-bench"
if [ ! -x "$bin" ]; then
  echo "bench: $bin is missing; run 'make bench'" >&2
  exit 1
fi
work="$build/lzbench-work"
mkdir -p "$work"
echo "LZHUF decoding, file to file (best of 5 runs per part, the two decoders taking turns):"
"$bin" "$work" "${LZBENCH_MIB:-4.5}"
