/*
 * Checks how file names are handled as bytes: whether decoded text still leads to the same file,
 * which encoding is in use, and how bytes are quoted for display.
 */
#include "util/NameEncoding.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(NameEncoding, OnlyNamesWhoseTextGivesTheirBytesBackNameTheSameFile)
{
    // A byte that cannot be decoded becomes U+FFFD, which encodes to EF BF BD instead of the
    // original, so the round trip fails. A name that really holds EF BF BD survives it.
    const struct {
        QByteArray bytes;
        bool same;
    } cases[] = {
        {"frame_1.png", true},
        {"f\xc3\xa9te.png", true},
        {"\xe6\x97\xa5.png", true},
        {"\xef\xbf\xbd.png", true},
        {"", true},
        {"f\xe9te.png", false},
        {"\xff", false},
        {"a\xc0\xaf", false},
        {"\xc3", false},
        {"\xed\xa0\x80.png", false}, // a UTF-16 surrogate written as UTF-8
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nameencoding::NamesTheSameFile(c.bytes, QFile::decodeName(c.bytes)), c.same)
            << c.bytes.toHex().toStdString();
    }
}

TEST(NameEncoding, TheFileNameEncodingIsUtf8) { EXPECT_EQ(nameencoding::FileNameEncoding(), "UTF-8"); }

TEST(NameEncoding, QuotedBytesShowEveryByteUnambiguously)
{
    // Printable ASCII stays as it is, quotes and backslashes gain a backslash, and other bytes
    // become \x with two hex digits, so a literal backslash cannot be taken for an escape.
    const struct {
        QByteArray bytes;
        const char* quoted;
    } cases[] = {
        {"o_F\xeate.gif", "\"o_F\\xeate.gif\""},
        {"/w k/a.gif", "\"/w k/a.gif\""},
        {"a\\b\"c", "\"a\\\\b\\\"c\""},
        {"f\xc3\xa9te", "\"f\\xc3\\xa9te\""},
        {QByteArray("\n\t\x7f", 3), "\"\\x0a\\x09\\x7f\""},
        {"", "\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nameencoding::QuotedBytes(c.bytes).toStdString(), c.quoted);
}

} // namespace
