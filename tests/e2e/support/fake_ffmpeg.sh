#!/bin/sh
# Stand-in for ffmpeg in the end-to-end tests. Installed as "ffmpeg" beside a
# copy of the tool, it records every call in the folder $FAKE_FFMPEG_RECORD:
#   count       the number of calls so far
#   N.args      the arguments of call N, each followed by a NUL byte
#   N.pid       its process id
#   N.self      the path it was started by
#   N.folder    one line "inode cksum name" per entry of $FAKE_FFMPEG_WATCH
#               during the call (cksum "-" for anything but a regular file)
#   N.stdin     what it read from standard input ("eof" or "answer ...")
#   N.movie     the file its last argument names, as a path from the root
#               (the tool hands the movie over through a folder it holds open)
# and then behaves as $FAKE_FFMPEG_MODE says: a comma-separated list of modes,
# one per call, the last one holding for every later call.
#   ok        write the output file (the last argument), exit 0
#   exit1     write nothing, exit 1
#   signal    write the output file, then kill itself with SIGKILL
#   hang      sleep until stopped
#   stubborn  ignore SIGTERM, sleep until killed
#   prompt    ask on standard error whether to overwrite and read the answer
#             from standard input, as ffmpeg does for an existing output; at
#             end-of-file refuse and exit 1, as ffmpeg does
#   slow      pause, then as ok
#   stats     print a statistics line "frame=    2 ..." as ffmpeg does, then as slow
#   counted   print a statistics line with the count of the frames handed
#             over, as ffmpeg does at its end, then as ok
#   garbage   write 4 KiB of random bytes as the output, print nothing, exit 0
#   burner    use the processor for $FAKE_FFMPEG_SECONDS seconds (default 45)
#             without a word, a file or a frame opened, then write the output
#             (not a GIF) and exit 0
#   openframe keep the highest-numbered staged frame of $FAKE_FFMPEG_WATCH open, then as slow
#   nooutput  write nothing, exit 0
#   empty     leave an empty output file, exit 0
#   flood     write 50 MiB to standard error and 50 MiB to standard output,
#             then as ok
#   gate      wait at the gate: create N.waiting in $FAKE_FFMPEG_RECORD and
#             wait until the file "release" or "N.release" appears there
#             (giving up after 100 s with exit 3), then as ok
#   chatty    write a line to standard error every second for
#             $FAKE_FFMPEG_SECONDS seconds (default 45), then as ok
#   chattyout the same on standard output
#   reader    hold each staged frame of $FAKE_FFMPEG_WATCH open for a second
#             in turn, writing nothing, then as ok
#   grower    add a line to the output file every second for
#             $FAKE_FFMPEG_SECONDS seconds (default 45), then exit 0
#   partial   write part of the output file, then exit 1
#   undecoded say, as ffmpeg does, that a frame could not be decoded, then as
#             ok; with $FAKE_FFMPEG_GATE set to 1, wait at the gate first
#   cutshort  say, as ffmpeg does, that it drew a JPEG frame that was cut
#             short, then as ok
#   blockcopy replace the first staged frame of $FAKE_FFMPEG_WATCH with a
#             non-empty folder of the same name (which no unlink removes),
#             then as ok
# A pause lasts 1 s; with $FAKE_FFMPEG_GATE set to 1 it is a wait at the gate,
# as in the mode gate.
# An output named *.gif (any case) is written as a GIF of one tiny image per
# file the input pattern's name prefix finds in its folder (the frames handed
# over), or of $FAKE_FFMPEG_GIF_FRAMES images; with "cut" there, a GIF that
# ends before its trailer.
set -u

record=${FAKE_FFMPEG_RECORD:?FAKE_FFMPEG_RECORD is not set}
call=$(( $(cat "$record/count" 2>/dev/null || echo 0) + 1 ))
echo "$call" > "$record/count"
echo $$ > "$record/$call.pid"
printf '%s\n' "$0" > "$record/$call.self"
for arg in "$@"; do printf '%s\0' "$arg"; done > "$record/$call.args"

watch=${FAKE_FFMPEG_WATCH:-}
if [ -n "$watch" ]; then
    for entry in "$watch"/* "$watch"/.[!.]* "$watch"/..?*; do
        [ -e "$entry" ] || [ -L "$entry" ] || continue
        sum=-
        if [ -f "$entry" ]; then
            sum=$(cksum < "$entry")
            sum=${sum%% *}
        fi
        printf '%s %s %s\n' "$(stat -c %i "$entry")" "$sum" "${entry##*/}"
    done > "$record/$call.folder"
fi

output=
for arg in "$@"; do output=$arg; done
readlink -f -- "$output" > "$record/$call.movie" 2>/dev/null

modes=${FAKE_FFMPEG_MODE:-ok}
mode=$(printf '%s\n' "$modes" | cut -d, -f"$call")
[ -n "$mode" ] || mode=${modes##*,}

# The input pattern: the argument after the first -i.
pattern=
taken=
for arg in "$@"; do
    if [ -n "$taken" ]; then
        pattern=$arg
        break
    fi
    [ "$arg" = -i ] && taken=1
done

# The files the input pattern's name prefix finds in its folder ("%%" there is one "%").
frames_handed_over() {
    folder=$(printf '%s' "${pattern%/*}" | sed 's/%%/%/g')
    file=${pattern##*/}
    count=0
    for frame in "$folder/${file%%%*}"*; do
        [ -e "$frame" ] && count=$((count + 1))
    done
    echo "$count"
}

write_gif() {
    images=${FAKE_FFMPEG_GIF_FRAMES:-$(frames_handed_over)}
    trailer=yes
    if [ "$images" = cut ]; then
        images=1
        trailer=
    fi
    {
        printf 'GIF89a\001\000\001\000\000\000\000'
        k=0
        while [ "$k" -lt "$images" ]; do
            # An image of 1x1: descriptor, LZW code size 2, one sub-block of 1 byte, terminator.
            printf '\054\000\000\000\000\001\000\001\000\000\002\001\001\000'
            k=$((k + 1))
        done
        [ -z "$trailer" ] || printf '\073'
    } > "$output"
}

write_output() {
    case $output in
    *.[gG][iI][fF]) write_gif ;;
    *) printf 'fake encoder output of call %s\n' "$call" > "$output" ;;
    esac
}

wait_at_gate() {
    : > "$record/$call.waiting"
    waited=0
    while [ ! -e "$record/release" ] && [ ! -e "$record/$call.release" ]; do
        if [ "$waited" -ge 2000 ]; then
            echo "fake encoder: never released" >&2
            exit 3
        fi
        sleep 0.05
        waited=$((waited + 1))
    done
}

pause() {
    if [ "${FAKE_FFMPEG_GATE:-}" = 1 ]; then
        wait_at_gate
    else
        sleep 1
    fi
}

case $mode in
ok)
    write_output
    exit 0 ;;
exit1)
    echo "fake encoder: failing on purpose" >&2
    exit 1 ;;
signal)
    write_output
    kill -KILL $$ ;;
hang)
    exec sleep 600 ;;
stubborn)
    trap '' TERM
    exec sleep 600 ;;
prompt)
    printf "File '%s' already exists. Overwrite? [y/N] " "$output" >&2
    if IFS= read -r answer; then
        printf 'answer %s\n' "$answer" > "$record/$call.stdin"
        write_output
        exit 0
    fi
    echo eof > "$record/$call.stdin"
    echo "Not overwriting - exiting" >&2
    exit 1 ;;
slow)
    pause
    write_output
    exit 0 ;;
stats)
    printf 'frame=    2 fps=0.0 q=-0.0 size=       0kB time=00:00:00.12 bitrate=N/A speed=   0x    \r' >&2
    pause
    write_output
    exit 0 ;;
counted)
    printf 'frame=%5d fps=0.0 q=-0.0 Lsize=       1kB time=00:00:00.12 bitrate=N/A speed=   0x    \n' \
        "$(frames_handed_over)" >&2
    write_output
    exit 0 ;;
garbage)
    head -c 4096 /dev/urandom > "$output"
    exit 0 ;;
burner)
    # bash counts the seconds itself: the loop runs in this very process, forking nothing.
    exec bash -c 'end=$((SECONDS + $1)); while [ "$SECONDS" -lt "$end" ]; do :; done; echo burnt > "$2"' \
        burner "${FAKE_FFMPEG_SECONDS:-45}" "$output" ;;
openframe)
    for frame in "$watch"/_console_pltImgTemp_*; do :; done
    exec 3< "$frame"
    pause
    write_output
    exit 0 ;;
nooutput)
    exit 0 ;;
empty)
    : > "$output"
    exit 0 ;;
flood)
    yes 'fake encoder: standard error line' | head -c 52428800 >&2
    yes 'fake encoder: standard output line' | head -c 52428800
    write_output
    exit 0 ;;
gate)
    wait_at_gate
    write_output
    exit 0 ;;
chatty|chattyout)
    second=0
    while [ "$second" -lt "${FAKE_FFMPEG_SECONDS:-45}" ]; do
        second=$((second + 1))
        if [ "$mode" = chatty ]; then
            echo "fake encoder: still working, second $second" >&2
        else
            echo "fake encoder: still working, second $second"
        fi
        sleep 1
    done
    write_output
    exit 0 ;;
reader)
    for frame in "$watch"/_console_pltImgTemp_*; do
        exec 3< "$frame"
        sleep 1
        exec 3<&-
    done
    write_output
    exit 0 ;;
grower)
    : > "$output"
    second=0
    while [ "$second" -lt "${FAKE_FFMPEG_SECONDS:-45}" ]; do
        second=$((second + 1))
        echo "second $second of the output" >> "$output"
        sleep 1
    done
    exit 0 ;;
partial)
    printf 'the first part of an animation' > "$output"
    echo "fake encoder: failing halfway" >&2
    exit 1 ;;
undecoded)
    [ "${FAKE_FFMPEG_GATE:-}" = 1 ] && wait_at_gate
    echo "Error while decoding stream #0:0: Invalid data found when processing input" >&2
    write_output
    exit 0 ;;
cutshort)
    printf '[mjpeg @ 0x55e0fe235b40] EOI missing, emulating\n' >&2
    write_output
    exit 0 ;;
blockcopy)
    for frame in "$watch"/_console_pltImgTemp_*; do break; done
    rm -f "$frame"
    mkdir -p "$frame/inside"
    write_output
    exit 0 ;;
*)
    echo "fake encoder: unknown mode '$mode'" >&2
    exit 2 ;;
esac
