#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QSize>

// A JPEG of the size with an EXIF orientation tag, as a phone writes a photo
// taken upright: the pixels stored sideways, the tag saying how to turn them.
inline QByteArray JpegWithOrientation(QSize stored, int orientation)
{
    QImage image(stored, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    if (orientation == 0)
        return jpeg;
    // "Exif\0\0", then a little-endian TIFF header and one IFD holding the
    // orientation (tag 0x0112, SHORT, one value).
    QByteArray exif("Exif\0\0II*\0", 10);
    const auto add16 = [&exif](quint16 v) { exif.append(char(v & 0xff)).append(char(v >> 8)); };
    const auto add32 = [&](quint32 v) {
        add16(quint16(v & 0xffff));
        add16(quint16(v >> 16));
    };
    add32(8); // the IFD right after the header
    add16(1); // one entry
    add16(0x0112);
    add16(3);
    add32(1);
    add16(quint16(orientation));
    add16(0);
    add32(0); // no further IFD
    QByteArray segment("\xff\xe1", 2);
    segment.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xff)).append(exif);
    return jpeg.left(2) + segment + jpeg.mid(2); // right after the start-of-image marker
}
