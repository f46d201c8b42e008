#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

// Files made while the program runs (images drawn at start), served under
// ":" like the resources compiled into the library, so style sheets can name
// them. The files stay registered until the program ends.
namespace RuntimeResources {

using File = std::pair<QString, QByteArray>; // name, contents

// Registers `files` as one folder at `folder` (":/style/arrows" is
// "/style/arrows"). False when the resource system refuses them.
bool add(const QString& folder, QList<File> files);

} // namespace RuntimeResources
