#!/usr/bin/env bash
# Prints the byte size of each shipped program against its budget.
dir=${1:-out}
printf '%-16s %10s %10s\n' program bytes budget
for row in "InstMVLF.exe 32768" "MVLFENG.scr 98304" "UNINSTAL.EXE 16384"; do
  set -- $row
  if [ -f "$dir/$1" ]; then
    size=$(stat -c %s "$dir/$1")
    verdict=ok; [ "$size" -le "$2" ] || verdict="OVER BUDGET"
    printf '%-16s %10d %10d  %s\n' "$1" "$size" "$2" "$verdict"
  else
    printf '%-16s %10s %10d  missing\n' "$1" - "$2"
  fi
done
