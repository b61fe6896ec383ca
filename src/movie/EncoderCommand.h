#pragma once

#include <QString>
#include <QStringList>
#include <string>

// Encoder argument lists per output type, and how their values are written.
namespace encoder {

enum class OutputType { Gif, Avi, Mp4, Wmv, Fallback };

// "gif", "avi", "mp4", "wmv" in any letter case; anything else, empty included, is the fallback.
OutputType OutputTypeForExtension(const std::string& extension);

// The time factor as the encoder reads it: %g style in the classic locale (1, 0.5, 0.333333, 1e+06).
QString FormatScaleFactor(float factor);

// MP4 needs even sizes: an odd height, then an odd width, moves up by one.
void MakeSizeEven(int& width, int& height);

QStringList GifPaletteArgs(const QString& pattern, int frameRate, const QString& palette);
QStringList GifPaletteUseArgs(const QString& pattern, const QString& palette, float factor, const QString& output);
QStringList AviArgs(const QString& pattern, int frameRate, const QString& output);
QStringList WmvArgs(const QString& pattern, int frameRate, const QString& output);
QStringList Mp4Args(const QString& pattern, int frameRate, int evenWidth, int evenHeight, const QString& output);
QStringList FallbackArgs(const QString& pattern, int frameRate, float factor, const QString& output);

// ffmpeg reads every "%" of an image path as a field: a literal one is written "%%".
QString EscapePercent(const QString& path);

// A relative path that begins with "-" would be read as an option, and one whose
// first segment holds ":" as a protocol: such a path is handed over as "./" + path.
QString AsEncoderPath(const QString& path);

// The encoder's time limit in milliseconds from the text of PELLIX_ENCODER_TIMEOUT
// (whole seconds; "0" means no limit, given as -1). Unset or invalid text gives the
// default; `valid` tells the caller whether to say so.
constexpr int kDefaultTimeoutSeconds = 30;
int EncoderTimeoutMs(const char* text, bool* valid);

} // namespace encoder

namespace encoder {

// What became of one encoder run, as the runner observed it.
struct RunOutcome {
    bool started = true;
    QString startError;
    bool stoppedAtLimit = false;
    int limitMs = 0;
    bool crashed = false;
    int exitCode = 0;
    QString expectedOutput; // empty: the run's output is not checked
    bool outputExists = true;
    qint64 outputSize = 1;
    QString writeError; // what the encoder said when it could not finish its output
};

// ffmpeg ends with code 0 even when writing the end of its output fails (a
// full disk, for one); its own error line for that, from the end of what it
// printed, or empty.
QString OutputWriteError(const QByteArray& encoderMessages);

// Why the run failed, in one line; empty when it succeeded.
QString RunFailureReason(const RunOutcome& outcome);

} // namespace encoder
