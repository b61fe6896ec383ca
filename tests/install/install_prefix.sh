#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks the layout, and makes GIFs
# through the installed links the way a user starts the tool: from another
# folder, with PELLIX_DIR unset, so the encoder must be found beside the real
# executable behind the links.
#
# Usage: install_prefix.sh BUILD_DIR SOURCE_DIR ENCODER
#   ENCODER: the absolute path the installed ffmpeg link must point at.
set -eu -o pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"

build=$1 source=$2 encoder=$3
require_tools cmake ffmpeg ffprobe gzip readelf realpath

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# A blank in the prefix, as in a user's "My Programs" folder.
prefix="$tmp/my prefix"
private=lib/pellix-animation-console

if ! cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log" >&2
  fail "cmake --install into $prefix failed"
  finish
fi

# --- layout: path | kind | link target -------------------------------------
layout=(
  "bin/PellixAnimationConsole|link|../$private/PellixAnimationConsole"
  "$private/PellixAnimationConsole|program|"
  "$private/ffmpeg|link|$encoder"
  "share/man/man1/PellixAnimationConsole.1.gz|file|"
  "share/doc/pellix-animation-console/copyright|file|"
  "share/doc/pellix-animation-console/changelog.gz|file|"
)
expected_paths=()
for row in "${layout[@]}"; do
  IFS='|' read -r path kind target <<<"$row"
  expected_paths+=("$path")
  full="$prefix/$path"
  case $kind in
    link)
      if [ ! -L "$full" ]; then
        fail "$path is not a symbolic link"
      elif [ "$(readlink "$full")" != "$target" ]; then
        fail "$path points at '$(readlink "$full")', expected '$target'"
      fi ;;
    program)
      { [ -f "$full" ] && [ ! -L "$full" ] && [ -x "$full" ]; } || fail "$path is not an executable regular file" ;;
    file)
      { [ -f "$full" ] && [ ! -L "$full" ]; } || fail "$path is not a regular file" ;;
  esac
done

# Nothing else is installed (no library, header or test program).
found_paths=$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
wanted_paths=$(printf '%s\n' "${expected_paths[@]}" | sort)
[ "$found_paths" = "$wanted_paths" ] || fail "installed files differ from the layout:
$(diff <(echo "$wanted_paths") <(echo "$found_paths") || true)"

# The bin link leads to the executable, and the encoder link to a program.
[ "$(readlink -f "$prefix/bin/PellixAnimationConsole")" = "$(readlink -f "$prefix/$private/PellixAnimationConsole")" ] \
  || fail "bin/PellixAnimationConsole does not lead to $private/PellixAnimationConsole"
[ -x "$prefix/$private/ffmpeg" ] || fail "$private/ffmpeg does not lead to an executable (target $encoder)"

# The installed manual page is the source page, compressed.
gzip -dc "$prefix/share/man/man1/PellixAnimationConsole.1.gz" | cmp -s - "$source/docs/PellixAnimationConsole.1" \
  || fail "the installed manual page is not docs/PellixAnimationConsole.1"

check_doc_files "$prefix/share/doc/pellix-animation-console" "$source"

# The installed program must not depend on the build folder.
if readelf -d "$prefix/$private/PellixAnimationConsole" | grep -E 'RPATH|RUNPATH' | grep -qF "$build"; then
  fail "the installed executable keeps a run path into the build folder $build"
fi

# --- the encoder link inside the encoder's own prefix -----------------------
# Installed under the prefix that holds the encoder (/usr for /usr/bin/ffmpeg,
# as in the Debian package), the link is relative, as Debian wants links within
# one top-level folder; staged with DESTDIR, as CPack does.
encoder_prefix=$(dirname "$(dirname "$encoder")")
staged="$tmp/staged"
if DESTDIR="$staged" cmake --install "$build" --prefix "$encoder_prefix" >"$tmp/install-staged.log" 2>&1; then
  relative=$(realpath -m --relative-to="$encoder_prefix/$private" "$encoder")
  [ "$(readlink "$staged$encoder_prefix/$private/ffmpeg")" = "$relative" ] \
    || fail "installed under $encoder_prefix, $private/ffmpeg points at '$(readlink "$staged$encoder_prefix/$private/ffmpeg")', expected '$relative'"
else
  cat "$tmp/install-staged.log" >&2
  fail "cmake --install with DESTDIR=$staged into $encoder_prefix failed"
fi

# --- GIFs through the links ------------------------------------------------
make_frames "$tmp/frames" 6
mkdir -p "$tmp/links" "$tmp/out"
# A user's own link to the bin link (absolute, so a chain of two links).
ln -s "$prefix/bin/PellixAnimationConsole" "$tmp/links/pellix"

# name | launcher
launchers=(
  "bin-link|$prefix/bin/PellixAnimationConsole"
  "link-chain|$tmp/links/pellix"
)
for row in "${launchers[@]}"; do
  IFS='|' read -r name launcher <<<"$row"
  note "making a GIF through $name: $launcher"
  work="$tmp/work-$name"
  run_tool "$launcher" "$work" "$tmp/frames" "$tmp/out/$name.gif" -FR 5
  expect_animation "$tmp/out/$name.gif" "64,48,6"
  expect_encoder_beside "$work" "$(readlink -f "$prefix")/$private"
done

# Control: with the encoder link gone the installed tool has no encoder, so the
# runs above really used the link beside the executable.
note "running without the encoder link"
rm -f "$prefix/$private/ffmpeg"
work="$tmp/work-no-encoder"
mkdir -p "$work"
output=$(cd / && tool_env timeout 120 "$prefix/bin/PellixAnimationConsole" "$work" "$tmp/frames" "$tmp/out/none.gif" 2>&1) || true
case $output in
  *"Failed to create AVI"*) ;;
  *) fail "without its encoder link the tool did not report failure; output: $output" ;;
esac
grep -qF "PELLIX_DIR is not set" "$work/PellixMovieConsole_Log.txt" \
  || fail "without its encoder link the log does not say that PELLIX_DIR is not set"
[ ! -e "$tmp/out/none.gif" ] || fail "a GIF was written without an encoder"

finish
