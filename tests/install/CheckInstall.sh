#!/usr/bin/env bash
# CheckInstall.sh BUILD_DIR SOURCE_DIR [EXTRA_COMPILE_FLAGS]
# Installs the build into a temporary prefix and checks, from that prefix:
#   - the layout: the framework's library, headers (never an internal one),
#     CMake package, pkg-config file, plug-ins, tool; the game's program
#     folder, launcher and desktop files;
#   - the game started by its launcher with its program folder read-only and
#     the XDG folders in the temporary folder: it plays road 1, ends with 0
#     and writes its screenshot into the pictures folder, its best result
#     into the data folder and its settings into the config folder;
#   - the example copied out of the tree and built against the prefix alone,
#     run headless: it switches to its play state and moves its quad;
#   - every installed header is one the build compiled alone in a translation
#     unit (target varnek_public_headers).
# Prints one line per failure and ends with 1 when there was one.
set -uo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
extra_flags=${3:-}

tmp=$(mktemp -d /tmp/varnek-install-XXXXXX)
trap 'chmod -R u+w "$tmp" 2>/dev/null; rm -rf "$tmp"' EXIT
chmod 755 "$tmp"
prefix=$tmp/prefix
failures=0
fail() { echo "CheckInstall: $*"; failures=$((failures + 1)); }

# ccache finds the objects of earlier runs although every run has a folder of
# its own: paths below the folder count as relative.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR=$tmp CCACHE_NOHASHDIR=1
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

if ! cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log"
  echo "CheckInstall: cmake --install failed"
  exit 1
fi

# --- Layout ---
for f in lib/libvarnek.so lib/cmake/Varnek/VarnekConfig.cmake lib/cmake/Varnek/VarnekTargets.cmake \
         lib/pkgconfig/varnek.pc include/varnek/framework/VarnekApp.h include/varnek/gui/Button.h \
         lib/varnek/gfxdrv.so lib/varnek/glgfxdrv.so lib/varnek/audiodrv.so lib/varnek/ctrldrv.so bin/assettool \
         lib/quorrel/quorrel lib/quorrel/gfxdrv.so lib/quorrel/glgfxdrv.so lib/quorrel/audiodrv.so lib/quorrel/ctrldrv.so \
         lib/quorrel/data/egg.t3d "lib/quorrel/data/baveuse 3d40c.igf" bin/quorrel \
         share/applications/org.quorrel.Quorrel.desktop share/metainfo/org.quorrel.Quorrel.metainfo.xml \
         share/icons/hicolor/128x128/apps/org.quorrel.Quorrel.png; do
  [ -e "$prefix/$f" ] || fail "missing $f"
done
for f in WindowSystem.h WindowHooks.h GdiFont.h; do
  [ -e "$prefix/include/varnek/platform/$f" ] && fail "the internal header platform/$f is installed"
done
soname=$(objdump -p "$prefix/lib/libvarnek.so" | awk '$1 == "SONAME" { print $2 }')
case "$soname" in
  libvarnek.so.[0-9]*) [ -e "$prefix/lib/$soname" ] || fail "no file for the soname $soname" ;;
  *) fail "libvarnek.so has no versioned soname (\"$soname\")" ;;
esac
[ "$(head -c 8 "$prefix/share/icons/hicolor/128x128/apps/org.quorrel.Quorrel.png" | od -An -tx1 | tr -d ' \n')" = \
  89504e470d0a1a0a ] || fail "the desktop icon is not a PNG picture"
grep -q '^Exec=quorrel$' "$prefix/share/applications/org.quorrel.Quorrel.desktop" || fail "desktop entry: no Exec=quorrel"
grep -q '^Icon=org.quorrel.Quorrel$' "$prefix/share/applications/org.quorrel.Quorrel.desktop" ||
  fail "desktop entry: its Icon is not the installed icon"

# --- The game from the prefix, its program folder read-only ---
# Root writes into read-only folders: the game then runs as nobody.
as_player=()
if [ "$(id -u)" -eq 0 ]; then
  as_player=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
user=$tmp/user
mkdir -p "$user/home" "$user/data" "$user/config" "$user/run"
chmod 700 "$user/run"
[ ${#as_player[@]} -gt 0 ] && chown -R nobody:nogroup "$user"
chmod -R a-w "$prefix/lib/quorrel"
HOME=$user/home XDG_DATA_HOME=$user/data XDG_CONFIG_HOME=$user/config XDG_PICTURES_DIR=$user/pictures \
  XDG_RUNTIME_DIR=$user/run USER=tester "${as_player[@]}" "$prefix/bin/quorrel" --frames 725 --fixed-delta 0.05 \
  --seed 1 --input "4:tap:F3;45:tap:P;50:tap:Space;600:down:Left;705:up:Left;715:tap:Return" >"$tmp/game.log" 2>&1
status=$?
[ $status -eq 0 ] || { cat "$tmp/game.log"; fail "the installed game ended with $status"; }
[ -s "$user/pictures/shot1.tga" ] || fail "no screenshot in the pictures folder (the program folder is read-only)"
ls "$prefix/lib/quorrel" | grep -q '^shot' && fail "a screenshot landed in the read-only program folder"
# Road 1 played into its best results (three coins, then off the road).
[ -s "$user/data/quorrel/score_1.dat" ] || fail "no best result in the user's data folder"
[ -s "$user/config/quorrel/settings" ] || fail "no settings in the user's config folder"
chmod -R u+w "$prefix/lib/quorrel"

# --- The example, out of the tree, against the prefix alone ---
cp -r "$source/examples/hello" "$tmp/hello-src"
if ! cmake -S "$tmp/hello-src" -B "$tmp/hello" "${generator[@]}" "${launcher[@]}" -DCMAKE_BUILD_TYPE=Release \
     -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS="$extra_flags" >"$tmp/hello.log" 2>&1 ||
   ! cmake --build "$tmp/hello" >>"$tmp/hello.log" 2>&1; then
  cat "$tmp/hello.log"
  fail "the example does not build against the prefix"
else
  grep -rqF "$source" "$tmp/hello/CMakeCache.txt" "$tmp/hello"/*.ninja "$tmp/hello"/Makefile 2>/dev/null &&
    fail "the example's build names a path into the source tree"
  output=$(XDG_RUNTIME_DIR=$user/run "${as_player[@]}" "$tmp/hello/hello" --frames 40 --demo 2>&1)
  status=$?
  [ $status -eq 0 ] || fail "the example ended with $status: $output"
  # Start is pressed at pass 3 and Right held from pass 8 to 18 at 200
  # pixels a second in steps of 0.05 s: 100 pixels from the middle.
  [[ "$output" == *"hello: state Play, quad at 388,208"* ]] || fail "the example did not play as scripted: $output"
fi

# --- Each installed header alone ---
# The build compiles each public header alone against a copy laid out as the
# install lays them out (cmake/VarnekInstall.cmake, target
# varnek_public_headers); the installed headers must be exactly that copy.
stage=$build/public-headers
if [ ! -f "$stage/headers.txt" ]; then
  fail "the build did not compile the public headers ($stage/headers.txt is missing)"
else
  listed=0
  while read -r h; do
    [ -n "$h" ] || continue
    listed=$((listed + 1))
    [ -f "$stage/units/$(echo "$h" | sed 's/[^A-Za-z0-9_]/_/g').cpp" ] || fail "no translation unit for $h"
    cmp -s "$prefix/include/varnek/$h" "$stage/include/varnek/$h" || fail "installed $h is not the header compiled alone"
  done <"$stage/headers.txt"
  installed=$(find "$prefix/include/varnek" -name '*.h' | wc -l)
  [ "$installed" -eq "$listed" ] || fail "$installed headers installed, $listed compiled alone"
  [ "$listed" -gt 50 ] || fail "only $listed public headers"
  [ -n "$(find "$build" -path '*varnek_public_headers.dir*' -name '*.o' | head -1)" ] ||
    fail "the public headers were not compiled"
fi

# --- pkg-config ---
if command -v pkg-config >/dev/null; then
  flags=$(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --cflags --libs varnek 2>&1) ||
    fail "pkg-config varnek: $flags"
  [[ "$flags" == *"-I$prefix/lib/pkgconfig/../../include/varnek"* ]] || fail "pkg-config varnek: no include folder in \"$flags\""
fi

[ $failures -eq 0 ] || exit 1
echo "CheckInstall: $prefix checked"
