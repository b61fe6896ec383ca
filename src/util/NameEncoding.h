#pragma once

#include <QByteArray>
#include <QString>

// File names are bytes; the tool holds them as text. Qt turns bytes that are
// not valid in the file-name encoding into U+FFFD, and that text no longer
// names the file. These helpers tell such names apart and show them.
namespace nameencoding {

// True when `text`, the tool's text for the name `bytes`, turns back into
// exactly those bytes, so that a path made from it names the same file.
bool NamesTheSameFile(const QByteArray& bytes, const QString& text);

// The encoding Qt reads and writes file names in ("UTF-8").
QString FileNameEncoding();

// The bytes for a message, in double quotes: printable ASCII as it is, a
// backslash and a double quote escaped, every other byte as \xNN.
QString QuotedBytes(const QByteArray& bytes);

} // namespace nameencoding
