// The WebP frame count on what the real encoder writes: ffmpeg's WebP muxer
// patches the loop count and the RIFF size in at the end, and writes a single
// frame as a still image.

#include "movie/WebpFrames.h"
#include "support/E2eSupport.h"
#include "support/Media.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace e2e;

namespace {

// Encodes frames of the moving bar straight from ffmpeg's source into `path`.
void Encode(const QString& path, const QStringList& options)
{
    QString errors;
    const QStringList args = QStringList{"-v", "error", "-f", "lavfi", "-i", kBarSource} + options + QStringList{path};
    ASSERT_TRUE(RunMediaTool("ffmpeg", args, nullptr, &errors)) << errors.toStdString();
}

TEST(WebpFramesOfTheEncoder, CountsFramesAndLoopCountAsWritten)
{
    const struct {
        const char* name;
        QStringList options;
        webp::Frames expected;
    } cases[] = {
        {"every frame whole, looping forever",
         {"-frames:v", "12", "-c:v", "libwebp", "-loop", "0"},
         {webp::Kind::Animated, 12, 0, {}}},
        {"ffmpeg's default encoder and loop count", {"-frames:v", "12"}, {webp::Kind::Animated, 12, 1, {}}},
        {"one frame", {"-frames:v", "1", "-c:v", "libwebp", "-loop", "0"}, {webp::Kind::Still, 1, std::nullopt, {}}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString(c.name).replace(' ', '_') + ".webp");
        Encode(path, c.options);
        const webp::Frames counted = webp::CountFramesInFile(path);
        EXPECT_EQ(static_cast<int>(counted.kind), static_cast<int>(c.expected.kind)) << counted.problem.toStdString();
        EXPECT_EQ(counted.frames, c.expected.frames);
        EXPECT_EQ(counted.loopCount, c.expected.loopCount);
    }
}

TEST(WebpFramesOfTheEncoder, AnAnimationCutShortIsTruncatedWithTheFramesBeforeTheCut)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("whole.webp");
    Encode(path, {"-frames:v", "12", "-c:v", "libwebp", "-loop", "0"});
    const QByteArray whole = ReadFile(path);
    const webp::Frames cut = webp::CountFrames(whole.left(whole.size() / 2));
    EXPECT_EQ(static_cast<int>(cut.kind), static_cast<int>(webp::Kind::Truncated));
    EXPECT_GT(cut.frames, 0);
    EXPECT_LT(cut.frames, 12);
    EXPECT_FALSE(cut.problem.isEmpty());
}

} // namespace
