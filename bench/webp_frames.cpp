// webp_frames FILE [--rgba]
//
// Decodes a WebP file, animated or still, with libwebp's animation decoder,
// which composites every frame onto the canvas (offsets, blending, disposal)
// the way a player shows it. ffmpeg 5.1 cannot read animated WebP, so the
// benchmarks judge the encoder's WebP with this independent reader.
//
// Prints one line, on standard output, or on standard error with --rgba:
//   frames=N loop=L width=W height=H duration_ms=D
// where L is the loop count of the ANIM chunk (0: forever) and D the sum of
// the frame durations. With --rgba, every composited frame follows on
// standard output as raw RGBA (W * H * 4 bytes each), for ffmpeg's rawvideo
// reader. Exits 1 when the file cannot be read or decoded.

#include <webp/demux.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

int Fail(const char* file, const char* problem)
{
    std::fprintf(stderr, "webp_frames: %s: %s\n", file, problem);
    return 1;
}

struct DecoderDeleter {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

} // namespace

int main(int argc, char** argv)
{
    const bool rgba = argc == 3 && std::strcmp(argv[2], "--rgba") == 0;
    if (argc != 2 && !rgba) {
        std::fprintf(stderr, "usage: webp_frames FILE [--rgba]\n");
        return 2;
    }
    const char* file = argv[1];
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return Fail(file, "cannot open");
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        return Fail(file, "libwebp version mismatch");
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const WebPData data{bytes.data(), bytes.size()};
    const std::unique_ptr<WebPAnimDecoder, DecoderDeleter> decoder(WebPAnimDecoderNew(&data, &options));
    if (!decoder)
        return Fail(file, "not a WebP file libwebp can decode");
    WebPAnimInfo info;
    if (!WebPAnimDecoderGetInfo(decoder.get(), &info))
        return Fail(file, "no animation info");

    const size_t frameBytes = static_cast<size_t>(info.canvas_width) * info.canvas_height * 4;
    int frames = 0;
    int lastTimestamp = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder.get())) {
        uint8_t* pixels = nullptr;
        if (!WebPAnimDecoderGetNext(decoder.get(), &pixels, &lastTimestamp))
            return Fail(file, "a frame cannot be decoded");
        ++frames;
        if (rgba && std::fwrite(pixels, 1, frameBytes, stdout) != frameBytes)
            return Fail(file, "cannot write the frames");
    }
    std::fprintf(rgba ? stderr : stdout, "frames=%d loop=%u width=%u height=%u duration_ms=%d\n", frames,
                 info.loop_count, info.canvas_width, info.canvas_height, lastTimestamp);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
