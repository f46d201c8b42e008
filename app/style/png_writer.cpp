/*
 * Encodes an image as a complete PNG held in memory, with its pixels stored rather than
 * compressed. encode() lays the pixels out as rows of RGBA bytes, wraps these in a zlib stream of
 * stored deflate blocks and frames that in PNG chunks. Two checksums cover different bytes:
 * Adler-32 the raw rows, CRC-32 each chunk's type and data. Numbers are big-endian except the
 * lengths of the stored blocks, which are little-endian.
 */
#include "style/png_writer.h"

#include <QtEndian>
#include <array>
#include <cstdint>

namespace {

// A stored block's length field has 16 bits, so 65536 bytes take two blocks, of 65535 and 1.
constexpr qsizetype kStoredBlockMax = 65535;

const std::array<quint32, 256>& crcTable() {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

quint32 crc32(const char* data, qsizetype size) {
    const auto& table = crcTable();
    quint32 c = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i)
        c = table[(c ^ static_cast<quint8>(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

quint32 adler32(const QByteArray& data) {
    constexpr quint32 mod = 65521;
    quint32 a = 1;
    quint32 b = 0;
    for (const char byte : data) {
        a = (a + static_cast<quint8>(byte)) % mod;
        b = (b + a) % mod;
    }
    return (b << 16) | a;
}

void appendBig32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void appendChunk(QByteArray& out, const char* type, const QByteArray& data) {
    appendBig32(out, static_cast<quint32>(data.size()));
    // The length above counts the data alone, but the CRC also covers the four type bytes, so it
    // starts here.
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data);
    appendBig32(out, crc32(out.constData() + start, out.size() - start));
}

} // namespace

namespace PngWriter {

QByteArray encode(const QImage& image) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const int width = rgba.width();
    const int height = rgba.height();
    const qsizetype rowBytes = qsizetype(width) * 4;

    // Each row starts with its filter type, 0: none.
    QByteArray raw;
    raw.reserve((rowBytes + 1) * height);
    for (int y = 0; y < height; ++y) {
        raw.append('\0');
        raw.append(reinterpret_cast<const char*>(rgba.constScanLine(y)), rowBytes);
    }

    QByteArray zlib;
    // Five header bytes for each full block; the 16 covers the zlib header, a last partial block's
    // header and the checksum: 2 + 5 + 4 = 11.
    zlib.reserve(raw.size() + raw.size() / kStoredBlockMax * 5 + 16);
    zlib.append('\x78').append('\x01');
    qsizetype at = 0;
    // The body runs at least once, so even an image without pixels gets the final block that a
    // deflate stream must end with.
    do {
        const qsizetype length = qMin(kStoredBlockMax, raw.size() - at);
        const bool last = at + length == raw.size();
        zlib.append(last ? '\x01' : '\x00');
        const auto len = static_cast<quint16>(length);
        const quint16 nlen = ~len;
        char header[4];
        qToLittleEndian(len, header);
        qToLittleEndian(nlen, header + 2);
        zlib.append(header, 4);
        zlib.append(raw.constData() + at, length);
        at += length;
    } while (at < raw.size());
    appendBig32(zlib, adler32(raw));

    QByteArray header;
    appendBig32(header, static_cast<quint32>(width));
    appendBig32(header, static_cast<quint32>(height));
    header.append('\x08');  // bits per sample
    header.append('\x06');  // RGBA
    header.append(3, '\0'); // deflate, adaptive filters, no interlace

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", zlib);
    appendChunk(png, "IEND", {});
    return png;
}

} // namespace PngWriter
