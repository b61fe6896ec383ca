#pragma once

// The fake encoder (fake_ffmpeg.sh) beside a copy of the tool, what it
// recorded about each call, and the fixture that sets them up.

#include "support/E2eSupport.h"

#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace e2e {

// Copies the built tool into `folder` (a real copy: the tool looks for its
// encoder beside its own executable file). Returns the copy's path, or an
// empty string on failure.
QString InstallToolCopy(const QString& folder);

// Installs the fake encoder script at `path`, executable or not, and the fake
// ffprobe (fake_ffprobe.sh) beside it.
bool InstallFakeEncoder(const QString& path, bool executable = true);

struct FolderEntry {
    quint64 inode = 0;
    QString cksum; // "-" for anything but a regular file
    QString name;
};

struct EncoderCall {
    QStringList args;
    qint64 pid = 0;
    QString startedAs;         // the path the encoder was started by
    QList<FolderEntry> folder; // the watched folder during the call
    QString stdinState;        // "eof", "answer ...", or empty when not read
    QString movie;             // the file its last argument names, as a path from the root

    const FolderEntry* entry(const QString& name) const;
    QStringList names() const;
};

// The calls recorded in `recordFolder`, in order.
QList<EncoderCall> RecordedCalls(const QString& recordFolder);

// The CRC that cksum prints for the file, as the fake encoder records it.
QString Cksum(const QString& path);

// Writes a file of distinct bytes into `folder` under each name: frames
// enough for the fake encoder, which never decodes them.
void WriteFakeFrames(const QString& folder, const QStringList& names);

// The input pattern of an encoder call: the argument after its first "-i".
QString PatternOf(const QStringList& args);

// The file names an input pattern stands for, numbers 1 to count: "%%" is a
// literal "%", and "%Nd" the number zero-padded to N digits. Empty when the
// pattern's file name has no number field.
QStringList NamesOfPattern(const QString& pattern, int count);

// A scratch workspace with a copy of the tool in bin/ and the fake encoder
// beside it, recording its calls into record/. Encoders that the tool left
// running are killed when the test ends.
class ToolBesideFakeEncoder : public ::testing::Test {
protected:
    // What SetUp() installs; a test may install the rest itself.
    enum class Install { ToolAndEncoder, ToolOnly, Nothing };
    explicit ToolBesideFakeEncoder(Install install = Install::ToolAndEncoder)
        : m_install(install)
    {
    }

    // Makes record/ and installs what the constructor asked for.
    void SetUp() override;
    void TearDown() override;

    // Copies the built tool into bin/.
    ::testing::AssertionResult installToolCopy();
    // Installs the fake encoder at bin/ffmpeg, executable or not, and the fake ffprobe beside it.
    ::testing::AssertionResult installEncoder(bool executable = true);

    // What the fake reads: where it records, which folder it lists during each
    // call, and how it behaves.
    QMap<QString, QString> fakeEnvironment(const QString& watched, const QString& mode = "ok") const;
    QList<EncoderCall> calls() const { return RecordedCalls(record); }

    // Waits until encoder call `call` waits at its gate; false when `process`
    // (the tool, or what runs it) ends first or the bound passes.
    bool waitAtGate(int call, const QProcess& process, int boundMs = 60000) const;
    // Lets encoder call `call` go on from its gate; 0: every call, now and later.
    bool releaseGate(int call = 0) const;

    Workspace ws;
    QString bin;
    QString record;
    QString tool;

private:
    Install m_install;
};

} // namespace e2e
