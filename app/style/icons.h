#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

// Material icon glyphs addressed by name ("content_copy", "link_off").
namespace Icons {

// The glyph's character; empty for an unknown name.
QString glyph(const QString& name);
// The icon font at the given pixel size.
QFont font(int pixelSize);
// The glyph drawn into an icon of the given colour and size.
QIcon icon(const QString& name, const QColor& color, int pixelSize);

} // namespace Icons
