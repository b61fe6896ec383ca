# shellcheck shell=bash
# Checks on animated WebP and APNG files, shared by scripts/webp-quality and
# scripts/bench. Source it; it defines functions only.
#
# ffmpeg 5.1 cannot read animated WebP, so WebP files are read with
# bench/webp_frames (libwebp's own animation decoder) and, for the chunk
# count, with webpinfo (Debian's webp package).

# The argument lists the tool hands ffmpeg, printed by the tool's own plan
# (bench/encoder_args, built with the other benchmark programs; the caller
# sets ENCODER_ARGS to it). With the first frame's size W H (frames without
# alpha), every frame is fitted into it on a filter graph ffmpeg keeps, as the
# tool does once it has read the first frame's header; without them, the lists
# of frames whose size the tool cannot read.

# encoder_run ARRAY RUN TYPE KEY=VALUE...: fills ARRAY with run RUN (from 1) of
# the lists for an output of TYPE; fails when the tool prints none.
encoder_run() {
  local -n _list=$1
  mapfile -d '' -t _list < <("${ENCODER_ARGS:?ENCODER_ARGS names no bench/encoder_args}" --run "$2" "${@:3}")
  [ ${#_list[@]} -gt 0 ] || { echo "encoder_args gave no list for: ${*:3}" >&2; return 1; }
}

# The GIF's two lists: palettegen, then paletteuse.
# gif_args PATTERN PALETTE FACTOR OUTPUT [W H]: fills the arrays GIF_PALETTE_ARGS and GIF_ARGS.
# shellcheck disable=SC2034  # GIF_PALETTE_ARGS and GIF_ARGS are read by the callers
gif_args() {
  local keys=(pattern="$1" palette="$2" factor="$3" output="$4")
  [ $# -lt 6 ] || keys+=(first="$5x$6")
  encoder_run GIF_PALETTE_ARGS 1 gif "${keys[@]}" && encoder_run GIF_ARGS 2 gif "${keys[@]}"
}

# The animated-WebP list, chosen with scripts/webp-quality: libwebp, each
# frame whole, lossy at -quality 90, looping forever.
# webp_args FPS PATTERN FACTOR OUTPUT [W H]: fills the array WEBP_ARGS.
webp_args() {
  local keys=(rate="$1" pattern="$2" factor="$3" output="$4")
  [ $# -lt 6 ] || keys+=(first="$5x$6")
  encoder_run WEBP_ARGS 1 webp "${keys[@]}"
}

# The APNG list: the generic list, looping forever.
# apng_args FPS PATTERN FACTOR OUTPUT [W H]: fills the array APNG_ARGS.
apng_args() {
  local keys=(rate="$1" pattern="$2" factor="$3" output="$4")
  [ $# -lt 6 ] || keys+=(first="$5x$6")
  encoder_run APNG_ARGS 1 apng "${keys[@]}"
}

# The MP4 list at -IMG_DIM W H, which every frame is fitted into.
# mp4_args FPS PATTERN W H OUTPUT: fills the array MP4_ARGS.
mp4_args() {
  encoder_run MP4_ARGS 1 mp4 rate="$1" pattern="$2" size="$3x$4" output="$5"
}

# webp_field DECODER FILE KEY: one field of webp_frames' line (frames, loop,
# width, height, duration_ms); nothing when the file cannot be decoded.
webp_field() {
  "$1" "$2" 2>/dev/null | tr ' ' '\n' | awk -F= -v k="$3" '$1 == k { print $2 }'
}

# webp_anmf_chunks FILE: the number of ANMF chunks webpinfo finds.
webp_anmf_chunks() {
  webpinfo "$1" 2>/dev/null | grep -c '^Chunk ANMF' || true
}

# ssim_all ARGS...: runs ffmpeg with ARGS (two video inputs), compares them
# frame by frame in order, in yuv420p, and prints the "All" average over every
# frame. yuv420p is the scale video quality is quoted on; in RGB, SSIM's
# brightness term makes the near-black channels of saturated colours count
# far beyond what the eye sees.
ssim_all() {
  ffmpeg -hide_banner -nostdin "$@" \
    -lavfi '[0:v]format=yuv420p,settb=1/25,setpts=N[a];[1:v]format=yuv420p,settb=1/25,setpts=N[b];[a][b]ssim' -f null - 2>&1 |
    awk '/SSIM .*All:/ { for (i = 1; i <= NF; i++) if ($i ~ /^All:/) { sub(/^All:/, "", $i); v = $i } } END { print v }'
}

# webp_ssim DECODER FILE PATTERN: SSIM of a WebP's composited frames against
# the source frames (an image2 pattern), averaged over all frames.
webp_ssim() {
  local size
  size="$(webp_field "$1" "$2" width)x$(webp_field "$1" "$2" height)"
  "$1" "$2" --rgba 2>/dev/null | ssim_all -f rawvideo -pix_fmt rgba -s "$size" -i - -i "$3"
}

# apng_ssim FILE PATTERN: the same for an APNG, which ffmpeg reads itself.
apng_ssim() {
  ssim_all -i "$1" -i "$2"
}

# same_pixels FILE PATTERN: "yes" when ffmpeg decodes the file to exactly the
# pixels of the source frames, frame by frame in order (lossless), "no" otherwise.
same_pixels() {
  local a b
  a=$(ffmpeg -v error -nostdin -i "$1" -map 0:v:0 -fps_mode passthrough -pix_fmt rgb24 -f framemd5 - | awk '!/^#/ { print $NF }')
  b=$(ffmpeg -v error -nostdin -i "$2" -pix_fmt rgb24 -f framemd5 - | awk '!/^#/ { print $NF }')
  if [ -n "$a" ] && [ "$a" = "$b" ]; then echo yes; else echo no; fi
}

# apng_actl FILE: "frames=N plays=P" from the acTL chunk (plays 0: forever);
# nothing for a PNG without one. Walks the chunks by their lengths up to the
# first IDAT, before which acTL must stand.
apng_actl() {
  local file=$1 offset=8 size length type
  size=$(stat -c %s "$file")
  while [ $((offset + 8)) -le "$size" ]; do
    length=$((16#$(od -An -tx1 -j "$offset" -N 4 "$file" | tr -d ' \n')))
    type=$(od -An -c -j $((offset + 4)) -N 4 "$file" | tr -d ' \n')
    if [ "$type" = acTL ]; then
      echo "frames=$((16#$(od -An -tx1 -j $((offset + 8)) -N 4 "$file" | tr -d ' \n'))) plays=$((16#$(od -An -tx1 -j $((offset + 12)) -N 4 "$file" | tr -d ' \n')))"
      return
    fi
    [ "$type" = IDAT ] && return
    offset=$((offset + 12 + length))
  done
}

# packets FILE: the video packets ffprobe counts. The flat form names the
# top-level stream's count apart from the copy a program section repeats
# (MPEG-TS: ts, m2ts, mts), so there is exactly one for any container.
packets() {
  ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets -of flat "$1" |
    awk -F= '$1 == "streams.stream.0.nb_read_packets" { gsub(/"/, "", $2); print $2 }'
}
