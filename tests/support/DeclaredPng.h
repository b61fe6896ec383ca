#pragma once

#include <QByteArray>
#include <QSize>
#include <QtEndian>

// A small PNG whose header declares `size` (8-bit grey) while its data is a
// single empty stream: readers see the size at once, and a decoder that
// trusts it would ask for width x height bytes before finding the data short.
inline QByteArray PngDeclaring(QSize size)
{
    const auto crc32 = [](const QByteArray& bytes) {
        quint32 crc = 0xffffffffu;
        for (const char byte : bytes) {
            crc ^= static_cast<unsigned char>(byte);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    const auto big32 = [](quint32 value) {
        QByteArray bytes(4, '\0');
        qToBigEndian(value, bytes.data());
        return bytes;
    };
    const auto chunk = [&](const char* type, const QByteArray& data) {
        const QByteArray typed = QByteArray(type) + data;
        return big32(quint32(data.size())) + typed + big32(crc32(typed));
    };
    const QByteArray header = big32(quint32(size.width())) + big32(quint32(size.height()))
        + QByteArray("\x08\x00\x00\x00\x00", 5); // depth 8, grey, deflate, adaptive filters, no interlace
    const QByteArray emptyStream = qCompress(QByteArray()).mid(4); // qCompress puts the length first
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", emptyStream)
        + chunk("IEND", QByteArray());
}
