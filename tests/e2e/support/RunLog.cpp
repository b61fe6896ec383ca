/*
 * Reads run logs into lists of bare messages and compares those lists with expected lines.
 * LogMessages() strips the stamps and turns format errors into messages of their own, so that one
 * comparison covers both wording and format. LogMatches() and LogHoldsInOrder() both leave the
 * comparison of a single line to LineMatches().
 */
#include "support/RunLog.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>

namespace e2e {

QStringList LogMessages(const QString& logFile)
{
    // Numbers carry no leading zero: "[9:5:0, 3-12-2024] Done" gives "Done", while "[09:05:00,
    // ..." is malformed. Second 60 is allowed for a leap second.
    static const QRegularExpression stamp(
        QStringLiteral("^\\[(\\d|1\\d|2[0-3]):(\\d|[1-5]\\d):(\\d|[1-5]\\d|60), ([1-9]|[12]\\d|3[01])-([1-9]|1[0-2])-"
                       "(\\d{4})\\] "));
    QStringList messages;
    QByteArray bytes = ReadFile(logFile);
    if (bytes.isEmpty())
        return messages;
    if (!bytes.endsWith('\n'))
        messages.append("MALFORMED: the log does not end with a line feed");
    else
        bytes.chop(1);
    for (const QByteArray& line : bytes.split('\n')) {
        const QString text = QString::fromUtf8(line);
        const QRegularExpressionMatch match = stamp.match(text);
        messages.append(match.hasMatch() ? text.mid(match.capturedLength()) : "MALFORMED: " + text);
    }
    return messages;
}

QStringList LogIn(const QString& folder) { return LogMessages(folder + "/" + kLogName); }

QStringList LogFilesUnder(const QString& folder)
{
    QStringList found;
    // The iterator gives no sorted order, so sort before comparing more than one path. Linked
    // folders are not entered.
    QDirIterator it(folder, {kLogName}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(it.next());
    return found;
}

QStringList LogOpening(const QString& argsLine)
{
    return {QString("PellixAnimationConsole: Version: ") + kVersion, "PellixAnimationConsole: Linux64 Application",
            kJob + "Args-> " + argsLine};
}

bool LineMatches(const QString& message, const QString& expected)
{
    // The "~" is tested first, so in "~a*" the star is an ordinary character to be found.
    if (expected.startsWith('~'))
        return message.contains(expected.mid(1));
    if (expected.endsWith('*'))
        return message.startsWith(expected.chopped(1));
    return message == expected;
}

::testing::AssertionResult LogMatches(const QStringList& messages, const QStringList& expected)
{
    // Comparing the sizes first keeps messages[i] within range in the loop.
    bool same = messages.size() == expected.size();
    for (int i = 0; same && i < expected.size(); ++i)
        same = LineMatches(messages[i], expected[i]);
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\nexpected:\n  " << expected.join("\n  ").toStdString() << "\nactual:\n  "
                                         << messages.join("\n  ").toStdString();
}

::testing::AssertionResult LogHoldsInOrder(const QStringList& messages, const QStringList& expected)
{
    // `next` is the expected line still being looked for. A message uses up at most one, so
    // expecting "a" twice takes two matching messages. Taking the earliest match is enough, since
    // it leaves the most messages for the lines that follow.
    int next = 0;
    for (const QString& message : messages) {
        if (next < expected.size() && LineMatches(message, expected[next]))
            ++next;
    }
    if (next == expected.size())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the log lacks, in order, the message\n  " << expected[next].toStdString()
                                         << "\nlog:\n  " << messages.join("\n  ").toStdString();
}

} // namespace e2e
