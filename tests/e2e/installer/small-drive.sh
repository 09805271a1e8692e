#!/usr/bin/env bash
# small-drive.sh mount KILOBYTES | unmount: puts the root of the Wine prefix's
# drive C: on a tmpfs of that size, so that the free space the installer
# measures there is small, while every folder of C: stays where it was (the
# tmpfs holds only links to them). Run as root by the disk-space test from
# inside Wine, with WINEPREFIX and MVLF_WORK set; writes "$MVLF_WORK/small-drive.done"
# with 0 or an error text when it is finished.
set -u
small="$MVLF_WORK/small-drive"
drive="$WINEPREFIX/dosdevices/c:"
done="$MVLF_WORK/small-drive.done"
rm -f "$done"
fail() { echo "$*" >"$done"; exit 1; }
case "${1:-}" in
  mount)
    [ "$(id -u)" -eq 0 ] || fail "mounting a tmpfs needs root"
    target=$(readlink "$drive") || fail "no drive C: in $WINEPREFIX"
    real=$(readlink -f "$drive")
    mkdir -p "$small" || fail "cannot make $small"
    mountpoint -q "$small" || mount -t tmpfs -o "size=${2}k,mode=0755" mvlf-small-drive "$small" ||
      fail "cannot mount a tmpfs on $small"
    for entry in "$real"/* "$real"/.[!.]*; do
      [ -e "$entry" ] || continue
      ln -sfn "$entry" "$small/$(basename "$entry")" || fail "cannot link $entry"
    done
    echo "$target" >"$MVLF_WORK/small-drive.target"
    ln -sfn "$small" "$drive" || fail "cannot point drive C: at $small"
    ;;
  unmount)
    if [ -f "$MVLF_WORK/small-drive.target" ]; then
      ln -sfn "$(cat "$MVLF_WORK/small-drive.target")" "$drive" || fail "cannot restore drive C:"
      rm -f "$MVLF_WORK/small-drive.target"
    fi
    if mountpoint -q "$small"; then umount "$small" || fail "cannot unmount $small"; fi
    rmdir "$small" 2>/dev/null
    ;;
  *) fail "usage: small-drive.sh mount KILOBYTES | unmount" ;;
esac
echo 0 >"$done"
