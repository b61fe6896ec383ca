#!/usr/bin/env bash
# Builds the Debian package with CPack, checks its fields and contents, has
# lintian check it against Debian's rules (no error, no warning), installs it
# with apt, makes a GIF with the installed /usr/bin command, checks
# the manual page is found, and removes the package again. Whatever happens,
# the machine is left as it was found: a package this check installed is
# removed on every way out, and a machine where the package (or files at its
# paths) already exists is not touched at all.
#
# Usage: package.sh BUILD_DIR SOURCE_DIR ENCODER
set -eu -o pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"

build=$1 source=$2 encoder=$3
package=pellix-animation-console
private=/usr/lib/$package
doc=/usr/share/doc/$package
# The encoder link is relative when the encoder lies under /usr, as Debian wants
# for links within one top-level folder.
case $encoder in
  /usr/*) encoder_link=$(realpath -m --relative-to="$private" "$encoder") ;;
  *) encoder_link=$encoder ;;
esac

# --- can this machine install a local package? ------------------------------
if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg >/dev/null 2>&1; then
  skip "apt-get and dpkg are missing: not a Debian-based machine, the package cannot be installed here"
fi
[ "$(id -u)" -eq 0 ] || skip "not running as root: apt-get cannot install a local .deb (run the tests as root to include this check)"
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -qv "not-installed"; then
  skip "$package is already installed (or half-installed) on this machine; this check does not touch it. Remove it with 'apt-get remove $package' to run the check"
fi
for path in /usr/bin/PellixAnimationConsole "$private" /usr/share/man/man1/PellixAnimationConsole.1.gz "$doc"; do
  if [ -e "$path" ] || [ -L "$path" ]; then
    skip "$path already exists and belongs to no package; installing would overwrite it and removing would delete it"
  fi
done
require_tools cpack dpkg-deb dpkg-shlibdeps ffmpeg ffprobe gzip lintian realpath

tmp=$(mktemp -d)
# apt hands local files to its unprivileged download user: let it read them.
chmod 755 "$tmp"
installed=0
cleanup() {
  local status=$?
  if [ "$installed" -eq 1 ]; then
    note "removing $package"
    DEBIAN_FRONTEND=noninteractive timeout 300 apt-get remove -y -o DPkg::Lock::Timeout=120 "$package" >"$tmp/remove.log" 2>&1 \
      || { cat "$tmp/remove.log" >&2; echo "FAIL: could not remove $package: remove it by hand" >&2; status=1; }
  fi
  rm -rf "$tmp"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# --- build the package into a folder of its own ------------------------------
note "cpack -G DEB"
if ! (cd "$tmp" && timeout 300 cpack -G DEB -B "$tmp/package" --config "$build/CPackConfig.cmake") >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log" >&2
  fail "cpack -G DEB failed"
  finish
fi
debs=("$tmp"/package/*.deb)
if [ "${#debs[@]}" -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  fail "cpack did not write exactly one .deb: ${debs[*]}"
  finish
fi
deb=${debs[0]}
note "package: $(basename "$deb")"

# --- fields -----------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "$package" ] || fail "Package is '$(field Package)', expected $package"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
for name in Version Maintainer Description Section; do
  [ -n "$(field "$name")" ] || fail "the package has no $name field"
done
depends=$(field Depends)
note "Depends: $depends"
# ffmpeg by name; the Qt 5, libwebp demuxer and C++ runtime libraries as dpkg-shlibdeps finds them.
depends_names=$(tr ',|' '\n\n' <<<"$depends" | sed -e 's/^ *//' -e 's/[ (].*//')
for wanted in ffmpeg libqt5core5a libqt5widgets5 libwebpdemux2 libstdc++6 libc6; do
  grep -qxF -- "$wanted" <<<"$depends_names" || fail "Depends lacks $wanted: $depends"
done

# --- contents: path | link target (empty: a file) ----------------------------
contents=(
  "./usr/bin/PellixAnimationConsole|../lib/$package/PellixAnimationConsole"
  ".$private/PellixAnimationConsole|"
  ".$private/ffmpeg|$encoder_link"
  "./usr/share/man/man1/PellixAnimationConsole.1.gz|"
  ".$doc/copyright|"
  ".$doc/changelog.gz|"
)
listing=$(dpkg-deb -c "$deb")
for row in "${contents[@]}"; do
  IFS='|' read -r path target <<<"$row"
  if [ -n "$target" ]; then
    grep -qE "^l.* $(printf '%s' "$path" | sed 's/[.]/\\./g') -> $(printf '%s' "$target" | sed 's/[.]/\\./g')\$" <<<"$listing" \
      || fail "the package has no link $path -> $target"
  else
    grep -qE "^-.* $(printf '%s' "$path" | sed 's/[.]/\\./g')\$" <<<"$listing" || fail "the package has no file $path"
  fi
done
# Every file and link lies under /usr, in the layout above.
strays=$(awk '$1 !~ /^d/ {print $6}' <<<"$listing" | grep -vxF -e "./usr/bin/PellixAnimationConsole" \
  -e ".$private/PellixAnimationConsole" -e ".$private/ffmpeg" -e "./usr/share/man/man1/PellixAnimationConsole.1.gz" \
  -e ".$doc/copyright" -e ".$doc/changelog.gz" || true)
[ -z "$strays" ] || fail "the package holds files outside the layout: $strays"

# The licence and the changes as the source tree holds them.
dpkg-deb --fsys-tarfile "$deb" | tar -xf - -C "$tmp" ".$doc/copyright" ".$doc/changelog.gz" 2>/dev/null \
  || fail "cannot extract $doc from the package"
check_doc_files "$tmp$doc" "$source"

# --- Debian's rules ---------------------------------------------------------
note "lintian $(basename "$deb")"
# As root lintian says on standard error that it would rather not be; the tags go to standard output.
if ! lintian --fail-on error,warning "$deb" >"$tmp/lintian.txt" 2>"$tmp/lintian.err"; then
  fail "lintian reports errors or warnings:
$(cat "$tmp/lintian.txt" "$tmp/lintian.err")"
fi

if [ "$FAILURES" -ne 0 ]; then
  note "not installing a package that failed its checks"
  finish
fi

# --- install, use, remove ---------------------------------------------------
note "apt-get install $deb"
installed=1
if ! DEBIAN_FRONTEND=noninteractive timeout 300 apt-get install -y -o DPkg::Lock::Timeout=120 "$deb" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log" >&2
  fail "apt-get install of the package failed"
  finish
fi

[ "$(readlink /usr/bin/PellixAnimationConsole)" = "../lib/$package/PellixAnimationConsole" ] \
  || fail "/usr/bin/PellixAnimationConsole is not the link into $private"
[ "$(readlink -f "$private/ffmpeg")" = "$(readlink -f "$encoder")" ] \
  || fail "$private/ffmpeg leads to '$(readlink -f "$private/ffmpeg")', not to $encoder"
[ "$(command -v PellixAnimationConsole || true)" = /usr/bin/PellixAnimationConsole ] \
  || fail "PellixAnimationConsole is not found on PATH as /usr/bin/PellixAnimationConsole"

make_frames "$tmp/frames" 6
run_tool /usr/bin/PellixAnimationConsole "$tmp/work" "$tmp/frames" "$tmp/anim.gif" -FR 5
expect_animation "$tmp/anim.gif" "64,48,6"
expect_encoder_beside "$tmp/work" "$private"

# The manual page, unless this machine's dpkg is set up to leave manual pages out.
if [ -f /usr/share/man/man1/PellixAnimationConsole.1.gz ]; then
  gzip -dc /usr/share/man/man1/PellixAnimationConsole.1.gz | cmp -s - "$source/docs/PellixAnimationConsole.1" \
    || fail "the installed manual page is not docs/PellixAnimationConsole.1"
  if command -v man >/dev/null 2>&1; then
    [ "$(man -w PellixAnimationConsole 2>/dev/null)" = /usr/share/man/man1/PellixAnimationConsole.1.gz ] \
      || fail "man -w PellixAnimationConsole does not find the installed page"
    warnings=$(MANWIDTH=80 man --warnings PellixAnimationConsole 2>&1 >/dev/null) || fail "man PellixAnimationConsole failed"
    [ -z "$warnings" ] || fail "the installed manual page renders with warnings: $warnings"
  fi
elif grep -qs 'path-exclude.*/usr/share/man' /etc/dpkg/dpkg.cfg.d/*; then
  note "dpkg on this machine excludes manual pages; not checking the installed page"
else
  fail "the package did not install /usr/share/man/man1/PellixAnimationConsole.1.gz"
fi

note "apt-get remove $package"
installed=0
if ! DEBIAN_FRONTEND=noninteractive timeout 300 apt-get remove -y -o DPkg::Lock::Timeout=120 "$package" >"$tmp/remove.log" 2>&1; then
  installed=1   # the exit trap tries once more
  cat "$tmp/remove.log" >&2
  fail "apt-get remove $package failed"
  finish
fi
for path in /usr/bin/PellixAnimationConsole "$private" /usr/share/man/man1/PellixAnimationConsole.1.gz "$doc"; do
  if [ -e "$path" ] || [ -L "$path" ]; then
    fail "$path is still there after the package was removed"
  fi
done

finish
