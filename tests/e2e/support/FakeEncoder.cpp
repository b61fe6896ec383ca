#include "support/FakeEncoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>

namespace e2e {

QString InstallToolCopy(const QString& folder)
{
    const QString copy = folder + "/PellixAnimationConsole";
    // QFile::copy() refuses to overwrite, so a copy left from before has to go first.
    QFile::remove(copy);
    if (!QFile::copy(BuiltTool(), copy))
        return QString();
    QFile::setPermissions(copy,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                              | QFile::ReadOther | QFile::ExeOther);
    return copy;
}

namespace {

// The permissions are set outright after the copy, 0755 or 0644, so the mode of the script in the
// source tree does not matter.
bool InstallScript(const QString& script, const QString& path, bool executable)
{
    QFile::remove(path);
    if (!QFile::copy(SourceDir() + "/tests/e2e/support/" + script, path))
        return false;
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (executable)
        permissions |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    return QFile::setPermissions(path, permissions);
}

} // namespace

bool InstallFakeEncoder(const QString& path, bool executable)
{
    // ffprobe stays executable even when the encoder is installed without that right, so a test
    // can make the encoder alone unusable.
    return InstallScript("fake_ffmpeg.sh", path, executable)
        && InstallScript("fake_ffprobe.sh", QFileInfo(path).path() + "/ffprobe", true);
}

// The pointer leads into this call's own folder list: keep the EncoderCall alive and its list
// unchanged while using it. Null means that no entry has that name.
const FolderEntry* EncoderCall::entry(const QString& name) const
{
    for (const FolderEntry& candidate : folder) {
        if (candidate.name == name)
            return &candidate;
    }
    return nullptr;
}

QStringList EncoderCall::names() const
{
    QStringList listed;
    for (const FolderEntry& candidate : folder)
        listed.append(candidate.name);
    return listed;
}

QList<EncoderCall> RecordedCalls(const QString& recordFolder)
{
    QList<EncoderCall> calls;
    // Text that is not a number converts to 0, which gives an empty list.
    const int count = ReadFile(recordFolder + "/count").trimmed().toInt();
    for (int n = 1; n <= count; ++n) {
        const QString stem = recordFolder + "/" + QString::number(n);
        EncoderCall call;
        // Every argument ends in a NUL byte; no byte at all means no argument.
        QByteArray args = ReadFile(stem + ".args");
        if (!args.isEmpty()) {
            // Dropping the last NUL keeps split() from adding an empty argument at the end: "-i",
            // NUL, "a", NUL becomes two arguments, not three. Empty arguments in between are kept.
            args.chop(1);
            for (const QByteArray& arg : args.split('\0'))
                call.args.append(QString::fromUtf8(arg));
        }
        call.pid = ReadFile(stem + ".pid").trimmed().toLongLong();
        // One closing character is cut off instead of trimming, so that blanks belonging to the
        // path survive.
        call.startedAs = QString::fromUtf8(ReadFile(stem + ".self")).chopped(1);
        call.stdinState = QString::fromUtf8(ReadFile(stem + ".stdin")).trimmed();
        call.movie = QString::fromUtf8(ReadFile(stem + ".movie")).trimmed();
        for (const QByteArray& line : ReadFile(stem + ".folder").split('\n')) {
            // Only the first two blanks separate fields, so a name may hold blanks itself: "12 345
            // a b.png" gives inode 12, checksum "345" and name "a b.png". Lines with fewer than
            // two blanks, such as the empty piece after the last line feed, are skipped.
            const int first = line.indexOf(' ');
            const int second = first < 0 ? -1 : line.indexOf(' ', first + 1);
            if (second < 0)
                continue;
            FolderEntry entry;
            entry.inode = line.left(first).toULongLong();
            entry.cksum = QString::fromUtf8(line.mid(first + 1, second - first - 1));
            entry.name = QString::fromUtf8(line.mid(second + 1));
            call.folder.append(entry);
        }
        calls.append(call);
    }
    return calls;
}

// The file is fed through standard input, so cksum prints no name, just the CRC and the size. An
// empty file gives "4294967295 0", of which the first field is returned.
QString Cksum(const QString& path)
{
    QProcess cksum;
    cksum.setStandardInputFile(path);
    cksum.start("cksum", QStringList());
    if (!cksum.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(cksum.readAllStandardOutput()).section(' ', 0, 0);
}

void WriteFakeFrames(const QString& folder, const QStringList& names)
{
    QDir().mkpath(folder);
    for (const QString& name : names) {
        QFile frame(folder + "/" + name);
        // The name is part of the content, so frames with different names can be told apart by
        // their bytes after a rename or a link.
        if (frame.open(QIODevice::WriteOnly | QIODevice::Truncate))
            frame.write("image bytes of " + name.toUtf8());
    }
}

// value() gives an empty string instead of failing when "-i" is the last argument.
QString PatternOf(const QStringList& args) { return args.value(args.indexOf("-i") + 1); }

// For "a%%b_%03d.png" and a count of 2 the captures are "a%%b_", "03" and ".png", giving
// "a%b_001.png" and "a%b_002.png". The number is formatted apart from the text around it, so a
// "%1" in the file name is not taken for a placeholder of arg().
QStringList NamesOfPattern(const QString& pattern, int count)
{
    const QRegularExpressionMatch field = QRegularExpression("^(.*)%(\\d+)d(.*)$").match(pattern.section('/', -1));
    QStringList names;
    if (!field.hasMatch())
        return names;
    for (int number = 1; number <= count; ++number) {
        names.append(QString(field.captured(1)).replace("%%", "%")
                     + QString("%1").arg(number, field.captured(2).toInt(), 10, QChar('0'))
                     + QString(field.captured(3)).replace("%%", "%"));
    }
    return names;
}

void ToolBesideFakeEncoder::SetUp()
{
    ASSERT_TRUE(ws.isValid());
    record = ws.makeDir("record");
    if (m_install != Install::Nothing) {
        ASSERT_TRUE(installToolCopy());
    }
    if (m_install == Install::ToolAndEncoder) {
        ASSERT_TRUE(installEncoder());
    }
}

void ToolBesideFakeEncoder::TearDown()
{
    // An encoder the tool left running must not outlive the test.
    if (record.isEmpty())
        return;
    for (const EncoderCall& call : calls()) {
        if (ProcessAlive(call.pid))
            ::kill(static_cast<pid_t>(call.pid), SIGKILL);
    }
}

::testing::AssertionResult ToolBesideFakeEncoder::installToolCopy()
{
    bin = ws.makeDir("bin");
    tool = InstallToolCopy(bin);
    if (tool.isEmpty())
        return ::testing::AssertionFailure()
            << "cannot copy " << BuiltTool().toStdString() << " into " << bin.toStdString();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ToolBesideFakeEncoder::installEncoder(bool executable)
{
    bin = ws.makeDir("bin");
    if (!InstallFakeEncoder(bin + "/ffmpeg", executable))
        return ::testing::AssertionFailure() << "cannot install the fake encoder in " << bin.toStdString();
    return ::testing::AssertionSuccess();
}

QMap<QString, QString> ToolBesideFakeEncoder::fakeEnvironment(const QString& watched, const QString& mode) const
{
    return {{"FAKE_FFMPEG_RECORD", record}, {"FAKE_FFMPEG_WATCH", watched}, {"FAKE_FFMPEG_MODE", mode}};
}

bool ToolBesideFakeEncoder::waitAtGate(int call, const QProcess& process, int boundMs) const
{
    const QString waiting = record + QString("/%1.waiting").arg(call);
    const qint64 pid = process.processId();
    WaitUntil([&] { return QFile::exists(waiting) || !ProcessAlive(pid); }, boundMs);
    // The wait also ends when the process dies or time runs out, so the marker file decides the
    // result.
    return QFile::exists(waiting);
}

bool ToolBesideFakeEncoder::releaseGate(int call) const
{
    // Opening for writing creates the file, and its existence is the whole signal: call 2 gives
    // "/2.release", 0 the shared "/release".
    QFile release(record + (call > 0 ? QString("/%1.release").arg(call) : QString("/release")));
    return release.open(QIODevice::WriteOnly);
}

} // namespace e2e
