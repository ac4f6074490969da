#!/bin/sh
# Both programs report the project's one version (CMakeLists.txt) and the
# build, without a display; the AppStream release list names that version as
# its newest release.
#   version_test.sh SOURCE_DIR VELTRA_CLI VELTRA
src="$1"; cli="$2"; gui="$3"
fail() { echo "FAIL: $*"; exit 1; }
version=$(sed -n 's/^project(Veltra VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
[ -n "$version" ] || fail "no version in CMakeLists.txt"
for program in "$cli" "$gui"; do
  name=$(basename "$program")
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --version) || fail "$name --version failed"
  [ "$(printf '%s\n' "$out" | sed -n 1p)" = "$name $version" ] || fail "$name --version: $out"
  printf '%s\n' "$out" | sed -n 2p | grep -Eq '^build: (GCC|Clang) [0-9][^,]*, (32|64)-bit, fast bit extraction (on|off)$' ||
    fail "$name --version build line: $out"
done
newest=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$src"/dist/*.metainfo.xml | head -1)
[ "$newest" = "$version" ] || fail "newest release in the metainfo is $newest, the project's version $version"
exit 0
