#include "support/WebpDecode.h"

#include <QFile>

#ifdef PELLIX_E2E_WEBP_DECODER
#include <webp/demux.h>

#include <memory>
#endif

namespace e2e {

#ifdef PELLIX_E2E_WEBP_DECODER

namespace {

struct DecoderDeleter {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

} // namespace

bool WebpDecoderAvailable() { return true; }

WebpAnimation DecodeWebp(const QString& path)
{
    WebpAnimation animation;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        animation.error = path + " cannot be opened: " + file.errorString();
        return animation;
    }
    // Must outlive the decoder, which reads from this buffer through the pointer in WebPData
    // without copying it.
    const QByteArray bytes = file.readAll();
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) {
        animation.error = "libwebp version mismatch";
        return animation;
    }
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const WebPData data{reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())};
    const std::unique_ptr<WebPAnimDecoder, DecoderDeleter> decoder(WebPAnimDecoderNew(&data, &options));
    WebPAnimInfo info;
    if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info)) {
        animation.error = path + " is not a WebP file libwebp can decode";
        return animation;
    }
    animation.width = static_cast<int>(info.canvas_width);
    animation.height = static_cast<int>(info.canvas_height);
    // Four bytes a pixel, matching MODE_RGBA: a 320 by 240 canvas takes 307200.
    const int frameBytes = animation.width * animation.height * 4;
    while (WebPAnimDecoderHasMoreFrames(decoder.get())) {
        uint8_t* pixels = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder.get(), &pixels, &timestamp)) {
            // Counts from one: failing after 3 stored frames names frame 4, and those 3 stay in
            // the result.
            animation.error = QString("frame %1 of %2 cannot be decoded").arg(animation.frames.size() + 1).arg(path);
            return animation;
        }
        // Copies deeply, since the decoder owns the pixels and reuses them on the next call.
        animation.frames.append(QByteArray(reinterpret_cast<const char*>(pixels), frameBytes));
    }
    return animation;
}

#else

bool WebpDecoderAvailable() { return false; }

WebpAnimation DecodeWebp(const QString& path)
{
    WebpAnimation animation;
    animation.error = path + " not decoded: the tests were built without libwebp's decoder (libwebp-dev)";
    return animation;
}

#endif

} // namespace e2e
