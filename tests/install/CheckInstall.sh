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
#   - the framework's component alone installed into a second prefix, and
#     the two examples copied out of the tree and built against it with CMake
#     and with pkg-config, all warnings errors, run headless and scripted;
#     bricks also shipped with the framework beside it;
#   - a program with its own RGB, TRUE, FALSE, POINT, RECT and DWORD compiled
#     against every installed header;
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
# What bricks' scripted round ends with (see below): the paddle stays in the
# middle, so the three balls take seven bricks between them.
bricks_score=160
bricks_left=43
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

# --- The framework alone: its own component, without the game ---
framework=$tmp/framework
if ! cmake --install "$build" --prefix "$framework" --component varnek >"$tmp/framework.log" 2>&1; then
  cat "$tmp/framework.log"
  fail "cmake --install --component varnek failed"
fi
for f in lib/libvarnek.so lib/cmake/Varnek/VarnekConfig.cmake lib/pkgconfig/varnek.pc include/varnek/framework/Varnek.h \
         include/varnek/platform/SystemTypes.h lib/varnek/gfxdrv.so lib/varnek/audiodrv.so lib/varnek/ctrldrv.so \
         bin/assettool; do
  [ -e "$framework/$f" ] || fail "the framework's component lacks $f"
done
for f in lib/quorrel bin/quorrel share/applications; do
  [ -e "$framework/$f" ] && fail "the framework's component installs the game's $f"
done
# The system's vocabulary stays inside: no header of it is installed.
[ -n "$(find "$prefix/include/varnek" -name 'Win32*.h')" ] && fail "a Win32 header of the platform is installed"

# The two examples, copied out of the tree, each built against the framework
# alone twice: with CMake and with pkg-config, every warning an error. Each
# then runs headless with its keys scripted, its plug-ins found in the
# framework's folder at run time.
compiler=(g++)
command -v ccache >/dev/null && compiler=(ccache g++)
pc() { PKG_CONFIG_PATH=$framework/lib/pkgconfig pkg-config "$@"; }
for example in hello bricks; do
  cp -r "$source/examples/$example" "$tmp/$example-src"
  if ! cmake -S "$tmp/$example-src" -B "$tmp/$example" "${generator[@]}" "${launcher[@]}" -DCMAKE_BUILD_TYPE=Release \
       -DCMAKE_PREFIX_PATH="$framework" -DCMAKE_CXX_FLAGS="$extra_flags" >"$tmp/$example.log" 2>&1 ||
     ! cmake --build "$tmp/$example" >>"$tmp/$example.log" 2>&1; then
    cat "$tmp/$example.log"
    fail "$example does not build with CMake against the framework alone"
  fi
  grep -rqF "$source" "$tmp/$example/CMakeCache.txt" "$tmp/$example"/*.ninja "$tmp/$example"/Makefile 2>/dev/null &&
    fail "$example's build names a path into the source tree"
done
mkdir -p "$tmp/hello-pc" "$tmp/bricks-pc"
# shellcheck disable=SC2046 # the flags are words
"${compiler[@]}" $extra_flags -Wall -Wextra -Wpedantic -Werror $(pc --cflags varnek) -o "$tmp/hello-pc/hello" \
  "$tmp/hello-src/main.cpp" $(pc --libs varnek) >"$tmp/hello-pc.log" 2>&1 ||
  { cat "$tmp/hello-pc.log"; fail "hello does not build with pkg-config"; }
PKG_CONFIG_PATH=$framework/lib/pkgconfig make -s -C "$tmp/bricks-src" OUT="$tmp/bricks-pc" CXX="${compiler[*]}" \
  CXXFLAGS="-O2 $extra_flags" >"$tmp/bricks-pc.log" 2>&1 ||
  { cat "$tmp/bricks-pc.log"; fail "bricks does not build with pkg-config"; }

# hello: Right held from pass 5 to 15, 200 pixels a second in steps of
# 0.05 s: 100 pixels right of where the square starts.
# bricks: Start pressed on the title screen (Space), then a round played
# out with the paddle where it stands: three balls, then the title again.
for build_kind in "" -pc; do
  output=$(XDG_RUNTIME_DIR=$user/run "${as_player[@]}" "$tmp/hello$build_kind/hello" --frames 40 \
           --input "5:down:Right;15:up:Right" 2>&1)
  status=$?
  [ $status -eq 0 ] || fail "hello$build_kind ended with $status: $output"
  [[ "$output" == *"hello: square at 400,220"* ]] || fail "hello$build_kind did not play as scripted: $output"
  output=$(XDG_RUNTIME_DIR=$user/run "${as_player[@]}" "$tmp/bricks$build_kind/bricks" --frames 2000 \
           --input "5:tap:Space" 2>&1)
  status=$?
  [ $status -eq 0 ] || fail "bricks$build_kind ended with $status: $output"
  [[ "$output" == *"bricks: score $bricks_score, $bricks_left bricks left, 0 balls left"* ]] ||
    fail "bricks$build_kind did not play its round as scripted: $output"
done

# A program shipped with the framework beside it: its library, the plug-ins
# and its data in the program's folder, the rpath $ORIGIN; it plays with
# the installed framework out of the way.
ship=$tmp/ship
mkdir -p "$ship"
"${compiler[@]}" $extra_flags -Wall -Wextra -Wpedantic -Werror $(pc --cflags varnek) -o "$ship/bricks" \
  "$tmp/bricks-src/main.cpp" -L"$framework/lib" -Wl,-rpath,'$ORIGIN' -lvarnek >"$tmp/ship.log" 2>&1 ||
  { cat "$tmp/ship.log"; fail "bricks does not build for shipping"; }
cp -P "$framework"/lib/libvarnek.so.* "$framework"/lib/varnek/*.so "$tmp/bricks-pc/ball.tga" "$tmp/bricks-pc/hit.wav" "$ship/"
mv "$framework" "$framework.away"
output=$(XDG_RUNTIME_DIR=$user/run "${as_player[@]}" "$ship/bricks" --frames 2000 --input "5:tap:Space" 2>&1)
status=$?
mv "$framework.away" "$framework"
[ $status -eq 0 ] || fail "the shipped bricks ended with $status: $output"
[[ "$output" == *"bricks: score $bricks_score,"* ]] || fail "the shipped bricks did not play: $output"

# A program's own names that the system's headers would take: its RGB, TRUE,
# FALSE, POINT, RECT and DWORD, then every installed header in one file, and
# the names used after them, every warning an error.
{
  echo 'constexpr unsigned RGB(unsigned r, unsigned g, unsigned b) { return r << 16 | g << 8 | b; }'
  echo 'enum Truth { FALSE, TRUE };'
  echo 'struct POINT { float x, y; };'
  echo 'struct RECT { POINT from, to; };'
  echo 'typedef unsigned char DWORD[3];'
  (cd "$framework/include/varnek" && find . -name '*.h' | sed 's|^\./||' | LC_ALL=C sort | sed 's/.*/#include "&"/')
  echo 'int main() { Truth t = TRUE; RECT r{{0.5f, 1}, {2, 3}}; DWORD d{}; varnek::Point p{1, 2};'
  echo '  return (RGB(0, 1, 0) == 256 && t != FALSE && r.from.x == 0.5f && d[0] == 0 && p.y == 2) ? 0 : 1; }'
} >"$tmp/user.cpp"
"${compiler[@]}" $extra_flags -Wall -Wextra -Wpedantic -Wshadow -Werror $(pc --cflags varnek) -o "$tmp/own-names" "$tmp/user.cpp" \
  $(pc --libs varnek) >"$tmp/user.log" 2>&1 || { cat "$tmp/user.log"; fail "the public headers take a program's own names"; }
[ -x "$tmp/own-names" ] && { "$tmp/own-names" || fail "the program with its own RGB, TRUE, FALSE and POINT ran wrong"; }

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
  [[ "$flags" == *"-Wl,-rpath,$prefix/lib/pkgconfig/../../lib"* ]] || fail "pkg-config varnek: no rpath in \"$flags\""
fi

[ $failures -eq 0 ] || exit 1
echo "CheckInstall: $prefix checked"
