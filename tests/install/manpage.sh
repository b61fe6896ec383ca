#!/usr/bin/env bash
# The manual page renders without a warning at 80 columns, carries the
# project's version, documents every option, variable and file, and quotes the
# help texts exactly as the tool prints them.
#
# Usage: manpage.sh SOURCE_DIR TOOL VERSION
set -eu -o pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"

source=$1 tool=$(readlink -f "$2") version=$3
page="$source/docs/PellixAnimationConsole.1"
command -v man >/dev/null 2>&1 || skip "the man command is missing (Debian package man-db)"
[ -f "$page" ] || { fail "$page is missing"; finish; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man could not render $page"
[ -z "$warnings" ] || fail "man --warnings at 80 columns printed:
$warnings"

grep -qE "^\.TH .*\"PellixAnimationConsole $version\"" "$page" \
  || fail "the page's .TH line does not name version $version: $(grep '^\.TH' "$page")"

# Plain text, wide enough that no quoted line is wrapped.
# Overstrikes, if any, are dropped; so are the blanks around each line.
MANWIDTH=200 man -l "$page" 2>/dev/null | sed -e 's/.\x08//g' -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' >"$tmp/page.txt"

# What a user looks up must be there.
terms=(
  # sections
  NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES
  # options and their defaults
  "-PELLIX_IMAGES" "-FR, -fr" "-SF, -sf" "-IMG_DIM, -img-dim" "Default: 16." "Default: 1.0." "Default: 800 600."
  # help requests
  "/gif" "/avi" "--help, -h" "--version"
  # what sets a GIF's speed
  "25 frames per second times 1/factor" "-SF 2.5"
  # output types and their encoder settings
  "palettegen" "paletteuse" "-q:v 2 -c:v msmpeg4v3" "-pix_fmt yuv420p" "-c:v libx264" "scale=width:height"
  "-qscale 1" "-vcodec msmpeg4v3" "-r rate" "setpts=factor*PTS"
  # frame examples
  "frame_2.png comes before frame_10.png" "1_view.png" "shot_2_10.png" "logo.png"
  # environment, files, temporary names
  PELLIX_DIR PELLIX_ENCODER_TIMEOUT PELLIX_EXIT_STATUS XDG_RUNTIME_DIR PellixMovieConsole_Log.txt StdErrorFile_Movie.txt StdOutputFile_Movie.txt
  "_console_pltImgTemp_N.ext" "_pltImgTemp_N.ext" "_tlp_palette_.png"
  # console texts of the outcome
  "Animation created successfully!!!" "Failed to create AVI"
)
for term in "${terms[@]}"; do
  grep -qF -- "$term" "$tmp/page.txt" || fail "the rendered page does not mention '$term'"
done

# The help texts in the page are the ones the tool prints. The first argument
# asks for help when it names no existing folder; nothing is written then.
for request in gif avi; do
  printed=$(cd "$tmp" && tool_env timeout 60 "$tool" "$tmp/$request" 2>/dev/null) || true
  lines=0
  while IFS= read -r line; do
    line=$(printf '%s' "$line" | sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//')
    [ -n "$line" ] || continue
    lines=$((lines + 1))
    grep -qxF -- "$line" "$tmp/page.txt" || fail "the /$request help line '$line' is not quoted in the page"
  done <<<"$printed"
  [ "$lines" -ge 2 ] || fail "the tool printed no /$request help text: '$printed'"
done

# Every option and request the usage (--help) names is in the page too.
usage=$(cd "$tmp" && tool_env timeout 60 "$tool" --help 2>/dev/null) || true
case $usage in
  "Usage: PellixAnimationConsole "*) ;;
  *) fail "the tool printed no usage for --help: '$usage'" ;;
esac
options=$(grep -oE -- '(^|[ ,|])--?[A-Za-z][A-Za-z_-]*' <<<"$usage" | sed 's/^[ ,|]//' | sort -u)
[ -n "$options" ] || fail "no option found in the usage"
for option in $options; do
  grep -qE -- "(^|[^[:alnum:]_-])$option([^[:alnum:]_-]|\$)" "$tmp/page.txt" \
    || fail "the usage names $option, the page does not"
done

finish
