# shellcheck shell=bash
# Checks on animated WebP and APNG files, shared by scripts/webp-quality and
# scripts/bench. Source it; it defines functions only.
#
# ffmpeg 5.1 cannot read animated WebP, so WebP files are read with
# bench/webp_frames (libwebp's own animation decoder) and, for the chunk
# count, with webpinfo (Debian's webp package).

# The GIF's two argument lists as the tool hands them to ffmpeg
# (src/movie/EncoderCommand.cpp, GifPaletteArgs and GifPaletteUseArgs): both
# time the frames alike, every time stamp multiplied by the factor in
# microseconds and the rate then set to 25/factor, so the palette comes from
# every frame the GIF shows.
# With the first frame's size W H (frames without alpha), every frame is
# fitted into it first on a filter graph ffmpeg keeps (FitFilter and
# KeepFilterGraphOptions there); without them, the lists of frames whose size
# the tool cannot read.
# gif_args PATTERN PALETTE FACTOR OUTPUT [W H]: fills the arrays GIF_PALETTE_ARGS and GIF_ARGS.
# shellcheck disable=SC2034  # GIF_PALETTE_ARGS and GIF_ARGS are read by the callers
gif_args() {
  local timing="settb=AVTB,setpts=$3*PTS,fps=25/$3" keep=()
  if [ $# -ge 6 ]; then
    timing="$(fit_filter "$5" "$6"),$timing"
    keep=(-reinit_filter 0)
  fi
  GIF_PALETTE_ARGS=(-v warning "${keep[@]}" -i "$1" -vf "$timing,scale=-1:-1:flags=lanczos,palettegen" -y "$2")
  GIF_ARGS=(-v warning "${keep[@]}" -i "$1" -i "$2" -lavfi "$timing,scale=-1:-1:flags=lanczos [x]; [x][1:v] paletteuse"
            -y "$4")
}

# fit_filter W H: the filters that fit every frame into W x H, padded black.
fit_filter() {
  echo "scale=$1:$2:force_original_aspect_ratio=decrease,pad=$1:$2:(ow-iw)/2:(oh-ih)/2:color=black:eval=frame,setsar=1"
}

# The animated-WebP argument list the tool hands ffmpeg (src/movie/EncoderCommand.cpp, WebpArgs), chosen with
# scripts/webp-quality: the generic list's -r and timing (setpts in
# microseconds, then the rate the factor gives), loop forever, and a lossy
# quality in place of -qscale 1. The single-image encoder libwebp, each
# frame whole, not libwebp_anim (ffmpeg's default for .webp): the animation
# encoder's sub-frames leave small changes out and cost SSIM (0.978 against
# 0.995 at -quality 90 on 120 frames of testsrc2, same size) and time.
# webp_args FPS PATTERN FACTOR OUTPUT: fills the array WEBP_ARGS.
# shellcheck disable=SC2034  # WEBP_ARGS is read by the callers
webp_args() {
  WEBP_ARGS=(-r "$1" -i "$2" -c:v libwebp -lossless 0 -quality 90 -compression_level 4 -loop 0
             -filter:v "settb=AVTB,setpts=$3*PTS,fps=$1/$3" "$4")
}

# The APNG list: the generic list, looping forever.
# apng_args FPS PATTERN FACTOR OUTPUT: fills the array APNG_ARGS.
# shellcheck disable=SC2034  # APNG_ARGS is read by the callers
apng_args() {
  APNG_ARGS=(-r "$1" -i "$2" -qscale 1 -filter:v "settb=AVTB,setpts=$3*PTS,fps=$1/$3" -plays 0 "$4")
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
