#!/bin/sh
# Stand-in for ffprobe, installed beside the fake encoder. Appends its
# arguments (each followed by a NUL byte) to $FAKE_FFMPEG_RECORD/probe.args
# and prints the packet count $FAKE_FFPROBE_PACKETS (default 1000000, more
# than any test hands over), or with "fail" fails as ffprobe does on a file
# it cannot read; asked for a frame report, it prints $FAKE_FFPROBE_REPORT.
set -u
if [ -n "${FAKE_FFMPEG_RECORD:-}" ]; then
    for arg in "$@"; do printf '%s\0' "$arg"; done >> "$FAKE_FFMPEG_RECORD/probe.args"
fi
# A frame report (-show_log) is $FAKE_FFPROBE_REPORT, "\n" standing for a line break.
case " $* " in
*" -show_log "*)
    printf '%b' "${FAKE_FFPROBE_REPORT:-}"
    exit 0 ;;
esac
packets=${FAKE_FFPROBE_PACKETS:-1000000}
if [ "$packets" = fail ]; then
    echo "fake ffprobe: Invalid data found when processing input" >&2
    exit 1
fi
echo "$packets"
