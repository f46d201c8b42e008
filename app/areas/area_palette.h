#pragma once

#include <QColor>
#include <QString>

// The few accent colours a work area can take: each stays readable as text
// and as a frame on the dark screen background.
namespace AreaPalette {

int count();
QColor colour(int index); // invalid for an index outside the palette (no colour)
QString name(int index);  // the colour's name, in the interface language
// Stored under these words, so a stored choice survives a change of order.
QString key(int index);
int fromKey(const QString& key); // -1 for an unknown word

} // namespace AreaPalette
