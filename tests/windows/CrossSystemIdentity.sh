#!/usr/bin/env bash
# One scripted run of the Linux program and of the Windows program (under
# wine): the menu, the road chooser to road 12, a road played with steering
# and F3 at fixed passes. Both must write the same screenshots byte for byte,
# and the replay each records must verify identical on the other.
#   CrossSystemIdentity.sh LINUX_BIN WINDOWS_BIN
# wine runs in the prefix and with the server scripts/wine-ctest prepared.
set -uo pipefail
linux_bin=$1
windows_bin=$2

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorrel-cross-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# Each program in a folder of its own, so that its screenshots land there.
mkdir -p "$scratch/linux" "$scratch/windows"
cp -a "$linux_bin"/quorrel "$linux_bin"/gfxdrv.so "$linux_bin"/audiodrv.so "$linux_bin"/ctrldrv.so \
  "$linux_bin"/libvarnek.so* "$linux_bin"/data "$scratch/linux/" || fail "the Linux program is incomplete"
cp -a "$windows_bin"/quorrel.exe "$windows_bin"/*.dll "$windows_bin"/data "$scratch/windows/" ||
  fail "the Windows program is incomplete"

# Sixty passes a game second: N and road 12 typed into the chooser, GET READY
# skipped, then left and right, with screenshots along the way.
script="45:tap:N;50:tap:Delete;52:text:1;53:text:2;56:tap:F3;60:tap:Return;75:tap:F3;100:tap:Space"
script+=";130:down:Left;170:up:Left;180:tap:F3;200:down:Right;280:up:Right;300:tap:F3"
script+=";320:down:Left;340:up:Left;420:tap:F3;460:down:Right;475:up:Right;560:tap:F3"
run=(--frames 600 --fixed-delta 0.0166667 --seed 7 --input "$script")

home="$scratch/home"
mkdir -p "$home"
linux() {
  env -i PATH="$PATH" HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_RUNTIME_DIR="$home" USER=tester SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$scratch/linux/quorrel" "$@"
}
windows() {
  APPDATA="Z:$home\\appdata" USERNAME=tester wine "$scratch/windows/quorrel.exe" "$@" </dev/null
}

linux "${run[@]}" --record "$scratch/linux.qrp" >"$scratch/linux.log" 2>&1 ||
  fail "the Linux run ended with $?: $(cat "$scratch/linux.log")"
windows "${run[@]}" --record "Z:$scratch/windows.qrp" >"$scratch/windows.log" 2>&1 ||
  fail "the Windows run ended with $?: $(cat "$scratch/windows.log")"

shots=0
for shot in "$scratch"/linux/shot*.tga; do
  [ -e "$shot" ] || break
  name=$(basename "$shot")
  [ -e "$scratch/windows/$name" ] || fail "the Windows run wrote no $name"
  cmp -s "$shot" "$scratch/windows/$name" || fail "$name differs: $(cmp "$shot" "$scratch/windows/$name")"
  shots=$((shots + 1))
done
[ "$shots" -eq 6 ] || fail "the Linux run wrote $shots screenshots, not 6"
extra=$(ls "$scratch"/windows/shot*.tga | wc -l)
[ "$extra" -eq 6 ] || fail "the Windows run wrote $extra screenshots, not 6"
cmp -s "$scratch/linux.qrp" "$scratch/windows.qrp" || echo "note: the two replays differ in their bytes"

# Each replay verifies on the other system.
out=$(linux --replay "$scratch/windows.qrp" --verify 2>&1) || fail "the Windows replay on Linux: $out"
grep -q "^identical: " <<<"$out" || fail "the Windows replay on Linux: $out"
echo "Windows replay on Linux: $out"
out=$(windows --replay "Z:$scratch/linux.qrp" --verify 2>&1) || fail "the Linux replay on Windows: $out"
grep -q "^identical: " <<<"$out" || fail "the Linux replay on Windows: $out"
echo "Linux replay on Windows: $out"
echo "$shots screenshots identical"
