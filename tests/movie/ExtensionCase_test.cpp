// Every decision the tool takes on an extension's letter case folds it the
// same way: A-Z only, whatever the locale. The spellings below are those on
// which the C library's tolower, Qt's Unicode folding and Latin-1 folding
// disagreed.

#include "movie/EncoderCommand.h"
#include "movie/FrameNames.h"
#include "support/BuiltLocale.h"
#include "util/ImageFormats.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

struct Spelling {
    const char* text; // UTF-8
    bool isGif;       // the same extension as "gif"
    bool isTif;       // the same extension as "tif"
    encoder::OutputType output;
};

const Spelling kSpellings[] = {
    {"gif", true, false, encoder::OutputType::Gif},
    {"GIF", true, false, encoder::OutputType::Gif},
    {"gIf", true, false, encoder::OutputType::Gif},
    {"G\u0130F", false, false, encoder::OutputType::Fallback},           // capital I with a dot
    {"g\u0131f", false, false, encoder::OutputType::Fallback},           // dotless small i
    {"\uff27\uff29\uff26", false, false, encoder::OutputType::Fallback}, // full-width GIF
    {"TIF", false, true, encoder::OutputType::Fallback},
    {"T\u0130F", false, false, encoder::OutputType::Fallback},
    {"t\u0131f", false, false, encoder::OutputType::Fallback},
    {"AVI", false, false, encoder::OutputType::Avi},
    {"AV\u0130", false, false, encoder::OutputType::Fallback},
    {"av\u0131", false, false, encoder::OutputType::Fallback},
    {"WEBP", false, false, encoder::OutputType::WebP},
    {"\u00c4VI", false, false, encoder::OutputType::Fallback}, // a Latin-1 letter folds to no ASCII one
};

void ExpectOneFolding()
{
    for (const Spelling& s : kSpellings) {
        const QString text = QString::fromUtf8(s.text);
        SCOPED_TRACE(s.text);
        EXPECT_EQ(imageformats::SameExtension(text, "gif"), s.isGif);
        EXPECT_EQ(imageformats::SameExtension(text.toUtf8().constData(), "gif"), s.isGif);
        EXPECT_EQ(encoder::OutputTypeForExtension(text.toStdString()), s.output);
        EXPECT_EQ(!encoder::FrameInputOptions(text).isEmpty(), s.isGif);
        EXPECT_EQ(framenames::PatternExtension("/in/f_1." + text), s.isTif ? QString("tiff") : text);
        EXPECT_EQ(imageformats::FormatOfExtension(text) == "GIF", s.isGif);
    }
}

TEST(ExtensionCase, OneFoldingForEveryDecision) { ExpectOneFolding(); }

TEST(ExtensionCase, TheSameUnderATurkishLocale)
{
    const BuiltLocale& turkish = BuiltLocale::Turkish();
    if (!turkish.isValid())
        GTEST_SKIP() << turkish.error().toStdString();
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_TRUE(turkish.UseForLetters());
    ExpectOneFolding();
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(ExtensionCase, FoldedExtensionLowersOnlyAsciiLetters)
{
    EXPECT_EQ(imageformats::FoldedExtension(u"PnG"), "png");
    EXPECT_EQ(imageformats::FoldedExtension(u"T\u0130FF"), QString::fromUtf8("t\u0130ff"));
    EXPECT_EQ(imageformats::FoldedExtension(u"\u00c4BC"), QString::fromUtf8("\u00c4bc"));
    EXPECT_EQ(imageformats::FoldedExtension(u""), "");
}

} // namespace
