/*
 * Runs ffmpeg and ffprobe as child processes to make test frames and to measure finished
 * animations. RunMediaTool() is the one place that starts a process, and the other functions build
 * its arguments and parse the text it returns. Failure travels back as false, an empty list or an
 * unfilled Probe, with the program's messages beside it.
 */
#include "support/Media.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace e2e {

bool RunMediaTool(const QString& program, const QStringList& args, QByteArray* out, QString* errors)
{
    QProcess process;
    // ffmpeg listens for key commands on standard input; the null device keeps it from waiting on
    // or eating the test's own input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, args);
    const bool finished = process.waitForFinished(120000);
    if (!finished) {
        process.kill();
        // After the kill, wait for the real end, so that the process is not still running when its
        // QProcess is destroyed.
        process.waitForFinished(-1);
    }
    if (out)
        *out = process.readAllStandardOutput();
    const bool ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok && errors)
        *errors = program + " " + args.join(' ') + ": " + QString::fromUtf8(process.readAllStandardError());
    return ok;
}

// The csv form without section names leaves a bare value on each line: "0.000000" and "0.040000"
// become 0.0 and 0.04.
QList<double> ProbeEntries(const QString& path, const QString& entry, QString* errors)
{
    QByteArray out;
    QList<double> values;
    if (!RunMediaTool("ffprobe",
                      {"-v", "error", "-select_streams", "v:0", "-show_entries", entry, "-of", "csv=p=0", path}, &out,
                      errors))
        return values;
    for (const QByteArray& line : out.split('\n')) {
        if (!line.trimmed().isEmpty())
            values.append(line.trimmed().toDouble());
    }
    return values;
}

Probe ProbeVideo(const QString& path)
{
    Probe probe;
    QByteArray out;
    // -count_frames makes ffprobe decode the stream and count, instead of relying on what the
    // container states. If the run fails, frames keeps its initial -1.
    if (!RunMediaTool("ffprobe",
                      {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                       "stream=width,height,nb_read_frames", "-of", "default=noprint_wrappers=1", path},
                      &out, &probe.errors))
        return probe;
    for (const QByteArray& line : out.split('\n')) {
        const QByteArray value = line.mid(line.indexOf('=') + 1);
        if (line.startsWith("width="))
            probe.width = value.toInt();
        else if (line.startsWith("height="))
            probe.height = value.toInt();
        else if (line.startsWith("nb_read_frames="))
            probe.frames = value.toInt();
    }
    return probe;
}

// `errors` must not be null here, unlike in RunMediaTool(). The extension of the first name sets
// the format of the whole series.
bool GenerateFrames(const QString& folder, const QStringList& names, const QString& source, QString* errors)
{
    if (names.isEmpty())
        return true;
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        *errors = "no scratch folder for the frames";
        return false;
    }
    const QString extension = names.first().section('.', -1).toLower();
    // ffmpeg writes a numbered series of GIFs as pieces of one animation:
    // each GIF frame is made whole from a PNG of its own.
    const QString made = extension == "gif" ? "png" : extension;
    if (!RunMediaTool("ffmpeg",
                      {"-v", "error", "-f", "lavfi", "-i", source, "-frames:v", QString::number(names.size()),
                       "-start_number", "1", scratch.path() + "/%d." + made},
                      nullptr, errors))
        return false;
    // The scratch files count from 1 and the names from 0: names[0] receives "1.png", names[1]
    // "2.png".
    for (int k = 0; k < names.size(); ++k) {
        QString frame = scratch.path() + QString("/%1.").arg(k + 1) + made;
        if (made != extension) {
            const QString converted = scratch.path() + QString("/%1.").arg(k + 1) + extension;
            if (!RunMediaTool("ffmpeg", {"-v", "error", "-i", frame, converted}, nullptr, errors))
                return false;
            frame = converted;
        }
        // rename() does not replace an existing file, so a name that is already taken or listed
        // twice ends in an error.
        if (!QFile::rename(frame, folder + "/" + names[k])) {
            *errors = "cannot place " + names[k] + " in " + folder;
            return false;
        }
    }
    return true;
}

} // namespace e2e
