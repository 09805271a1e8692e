#!/usr/bin/env bash
# Runs every fuzz target for FUZZ_SECONDS (default 120) each, FUZZ_JOBS of
# them at a time (default 1), from its seeds plus whatever earlier long runs
# found (kept in work/long-*/corpus). Each run's output goes to
# work/long-*/log; a summary of runs and runs per second follows, and the
# script fails when a target found a crash.
#   long.sh FUZZ_BUILD_DIR NAME:MAX_LEN...
set -uo pipefail
dir=$1
shift
seconds=${FUZZ_SECONDS:-120}
jobs=${FUZZ_JOBS:-1}

run_one() {
  local t=$1 len=$2 work="$dir/work/long-$1"
  mkdir -p "$work/corpus" "$work/artifacts"
  cp -n "$dir/seeds/$t"/* "$work/corpus/" 2>/dev/null || true
  echo "fuzz: $t for ${seconds}s (corpus $work/corpus, crashes in $work/artifacts, output in $work/log)"
  "$dir/fuzz_$t" -artifact_prefix="$work/artifacts/" -max_len="$len" -timeout=30 \
    -rss_limit_mb=2048 -entropic_scale_per_exec_time=1 -print_final_stats=1 \
    -max_total_time="$seconds" "$work/corpus" \
    >"$work/log" 2>&1
  echo $? >"$work/status"
}

for target in "$@"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  run_one "${target%%:*}" "${target#*:}" &
done
wait

failed=0
printf '%-10s %12s %10s %8s  %s\n' target runs runs/s corpus result
for target in "$@"; do
  t=${target%%:*}
  work="$dir/work/long-$t"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log" | tail -1)
  status=$(cat "$work/status" 2>/dev/null || echo '?')
  result=ok
  if [ "$status" != 0 ]; then
    result="FAILED (exit $status; see $work/log and $work/artifacts)"
    failed=1
  fi
  printf '%-10s %12s %10s %8s  %s\n' "$t" "${runs:-?}" "${rate:-?}" \
    "$(ls "$work/corpus" | wc -l)" "$result"
done
exit $failed
