#!/usr/bin/env bash
# Runs every fuzz target for FUZZ_SECONDS (default 120) each, from its seeds
# plus whatever earlier long runs found (kept in work/long-*/corpus).
#   long.sh FUZZ_BUILD_DIR
set -euo pipefail
dir=$1
seconds=${FUZZ_SECONDS:-120}
for t in lzhuf roundtrip swf; do
  work="$dir/work/long-$t"
  mkdir -p "$work/corpus" "$work/artifacts"
  cp -n "$dir/seeds/$t"/* "$work/corpus/" 2>/dev/null || true
  echo "fuzz: $t for ${seconds}s (corpus $work/corpus, crashes in $work/artifacts)"
  "$dir/fuzz_$t" -artifact_prefix="$work/artifacts/" -max_len=70000 -timeout=30 \
    -rss_limit_mb=2048 -print_final_stats=1 -max_total_time="$seconds" "$work/corpus"
done
