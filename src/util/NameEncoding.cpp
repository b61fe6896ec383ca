/*
 * Compares and prints file names as bytes, so that a name which does not survive the trip through
 * Qt's text can still be told apart and shown.
 */
#include "util/NameEncoding.h"

#include <QFile>
#include <QTextCodec>

namespace nameencoding {

bool NamesTheSameFile(const QByteArray& bytes, const QString& text) { return QFile::encodeName(text) == bytes; }

QString FileNameEncoding()
{
    // QFile::encodeName writes names with the locale's codec.
    const QTextCodec* codec = QTextCodec::codecForLocale();
    return codec ? QString::fromLatin1(codec->name()) : QStringLiteral("UTF-8");
}

QString QuotedBytes(const QByteArray& bytes)
{
    QString quoted = QStringLiteral("\"");
    for (const char c : bytes) {
        // Read as unsigned, the byte 0xE9 is 233 and prints as \xe9; a newline is padded to \x0a.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\' || byte == '"')
            quoted += QStringLiteral("\\") + QLatin1Char(c);
        else if (byte >= 0x20 && byte < 0x7f)
            quoted += QLatin1Char(c);
        else
            quoted += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
    }
    return quoted + QLatin1Char('"');
}

} // namespace nameencoding
