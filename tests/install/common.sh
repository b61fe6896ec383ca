# Helpers shared by the install checks; sourced by each check script.
# A check prints what it found and exits 0 (pass), 1 (fail) or 77 (this
# machine cannot run it; the reason is printed).

SKIP=77
FAILURES=0

# Folders made here are writable by their owner only, whatever the caller's
# umask: the tool refuses a working folder others may write in.
umask 022

fail() {
  echo "FAIL: $*" >&2
  FAILURES=$((FAILURES + 1))
}

skip() {
  echo "SKIP: $*"
  exit "$SKIP"
}

note() {
  echo "-- $*"
}

# Ends the check: a non-zero status when any fail was recorded.
finish() {
  if [ "$FAILURES" -ne 0 ]; then
    echo "$FAILURES check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
  exit 0
}

require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed (scripts/install-deps installs it)" >&2; exit 1; }
  done
}

# make_frames FOLDER COUNT: COUNT frames frame_1.png .. frame_COUNT.png of 64x48
# from ffmpeg's test source (no zero padding, so name order is not frame order).
make_frames() {
  mkdir -p "$1"
  ffmpeg -nostdin -v error -f lavfi -i testsrc=size=64x48:rate=5 -frames:v "$2" "$1/frame_%d.png"
}

# probe FILE: "width,height,frames" of the first video stream, decoded in full.
probe() {
  ffprobe -v error -count_frames -select_streams v:0 \
    -show_entries stream=width,height,nb_read_frames -of csv=p=0 "$1" 2>/dev/null
}

# In the sanitizer build the tool stays checked for memory errors and undefined
# behaviour, but not for leaks: Qt's platform plugin keeps its screen objects
# to the end of the process, which LeakSanitizer reports and aborts on, and
# leaks are the unit and end-to-end tests' business, not the installed layout's.
# A build without sanitizers ignores the variable.
tool_env() {
  env -u PELLIX_DIR ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$@"
}

# run_tool LAUNCHER WORKDIR FRAMES OUTPUT [OPTIONS...]: runs the tool as a user
# would, from another folder and without PELLIX_DIR, and checks what a finished
# job shows: exit status 0 and the success text.
# Leaves the console text in $TOOL_OUTPUT.
run_tool() {
  local launcher=$1 work=$2 frames=$3 output=$4 status
  shift 4
  mkdir -p "$work"
  TOOL_OUTPUT=$(cd / && tool_env timeout 120 "$launcher" "$work" "$frames" "$output" "$@" 2>&1) && status=0 || status=$?
  if [ "$status" -ne 0 ]; then
    fail "$launcher ended with status $status, not 0; output: $TOOL_OUTPUT"
  fi
  case $TOOL_OUTPUT in
    *"Animation created successfully!!!"*) ;;
    *) fail "$launcher did not report success; output: $TOOL_OUTPUT; log: $(tail -n 5 "$work/PellixMovieConsole_Log.txt" 2>/dev/null)" ;;
  esac
}

# expect_animation FILE "W,H,N": the file decodes to N frames of W x H.
expect_animation() {
  local found
  if [ ! -s "$1" ]; then
    fail "$1 was not written"
    return
  fi
  found=$(probe "$1") || true
  [ "$found" = "$2" ] || fail "$1 decodes as '$found' (width,height,frames), expected '$2'"
}

# expect_encoder_beside WORKDIR FOLDER: the run found its encoder as FOLDER/ffmpeg.
expect_encoder_beside() {
  local log=$1/PellixMovieConsole_Log.txt
  grep -qF "GetExternalAppPath():Local Path:$2/ffmpeg" "$log" 2>/dev/null \
    || fail "the run did not look for its encoder in $2 (log $log)"
  if grep -qF "App is not available at local folder" "$log" 2>/dev/null; then
    fail "the encoder was not found beside the real executable in $2"
  fi
}

# check_doc_files FOLDER SOURCE_DIR: FOLDER holds the copyright file, LICENSE in
# Debian's machine-readable format, and changelog.gz, packaging/changelog
# compressed.
check_doc_files() {
  local folder=$1 source=$2 line
  if [ ! -f "$folder/copyright" ]; then
    fail "$folder/copyright is missing"
  else
    [ "$(head -n 1 "$folder/copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] \
      || fail "$folder/copyright does not begin with the machine-readable format line"
    grep -qxF "$(sed -n 's/^Copyright (c) /Copyright: /p' "$source/LICENSE")" "$folder/copyright" \
      || fail "$folder/copyright lacks the copyright line of LICENSE"
    grep -qxF "License: Expat" "$folder/copyright" || fail "$folder/copyright does not name the Expat (MIT) licence"
    # The permission text, each line indented by one blank.
    while IFS= read -r line; do
      [ -n "$line" ] || continue
      grep -qxF -- " $line" "$folder/copyright" || fail "$folder/copyright lacks the licence line '$line'"
    done < <(sed -n '/^Permission/,$p' "$source/LICENSE")
  fi
  gzip -dc "$folder/changelog.gz" 2>/dev/null | cmp -s - "$source/packaging/changelog" \
    || fail "$folder/changelog.gz is not packaging/changelog compressed"
}
