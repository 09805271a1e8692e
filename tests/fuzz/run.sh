#!/usr/bin/env bash
# Runs a libFuzzer target from a fresh copy of its seeds.
#   run.sh TARGET SEEDS_DIR WORK_DIR [libFuzzer options...]
set -euo pipefail
target=$1 seeds=$2 work=$3
shift 3
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
cp "$seeds"/* "$work/corpus/" 2>/dev/null || true
exec "$target" -artifact_prefix="$work/artifacts/" "$@" "$work/corpus"
