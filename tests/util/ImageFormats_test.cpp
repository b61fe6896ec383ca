/*
 * Checks the mapping from a file extension, alone or taken from a path, to the name of its image
 * format. An extension that is not accepted gives an empty name rather than an error.
 */
#include "util/ImageFormats.h"

#include <gtest/gtest.h>

namespace {

TEST(ImageFormats, EachAcceptedExtensionNamesItsFormatInAnyAsciiCase)
{
    const struct {
        const char* extension;
        const char* format;
    } cases[] = {
        {"jpg", "JPEG"},
        {"JPG", "JPEG"},
        {"jpeg", "JPEG"},
        {"JpEg", "JPEG"},
        {"tif", "TIFF"},
        {"TIFF", "TIFF"},
        {"png", "PNG"},
        {"PNG", "PNG"},
        {"bmp", "BMP"},
        {"gif", "GIF"},
        {"GIF", "GIF"},
        {"", ""},
        {"jpe", ""},
        {"tiff2", ""},
        {"webp", ""},
        {"txt", ""},
        // Only A-Z fold: a dotted capital I or a Kelvin sign is not a letter of "tif" or "bmp".
        {"T\u0130F", ""},
        {"bm\u212a", ""},
    };
    for (const auto& c : cases) {
        // Compared as std::string, so the contents are checked against the literal and not the
        // pointers.
        EXPECT_EQ(imageformats::FormatOfExtension(QString::fromUtf8(c.extension)).toStdString(), c.format)
            << c.extension;
    }
}

TEST(ImageFormats, FormatOfAFileComesFromItsNamesLastDot)
{
    EXPECT_EQ(imageformats::FormatOfFile("/in/frame_1.JPG").toStdString(), "JPEG");
    EXPECT_EQ(imageformats::FormatOfFile("/in/a.tar.gif").toStdString(), "GIF");
    // The dot belongs to the folder; the file name has none, so no format may be found.
    EXPECT_EQ(imageformats::FormatOfFile("/in.png/frame").toStdString(), "");
    EXPECT_EQ(imageformats::FormatOfFile("frame.bmp").toStdString(), "BMP");
}

} // namespace
