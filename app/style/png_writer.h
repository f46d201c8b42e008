#pragma once

#include <QByteArray>
#include <QImage>

// A PNG file of an image, written without compression: for the few small
// images drawn at every start, where setting up the image writer and its
// compressor costs more than the bytes saved.
namespace PngWriter {

// 8-bit RGBA, not interlaced, the pixel data in stored deflate blocks.
QByteArray encode(const QImage& image);

} // namespace PngWriter
