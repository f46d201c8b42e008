#include "style/runtime_resources.h"

#include <QHashFunctions>
#include <QLocale>
#include <QResource>
#include <algorithm>
#include <list>

namespace {

// The resource system's binary form, version 2: a header, a tree of nodes
// (one folder node, then one node per file), the names and the contents, all
// numbers big-endian. A folder's children are looked up by the hash of their
// names, so they are stored in the order of that hash.
constexpr quint32 kVersion = 2;
constexpr quint16 kFolderFlag = 0x02;
constexpr int kHeaderSize = 20;

void put16(QByteArray& out, quint16 value) {
    out.append(char(value >> 8));
    out.append(char(value & 0xFF));
}

void put32(QByteArray& out, quint32 value) {
    put16(out, quint16(value >> 16));
    put16(out, quint16(value & 0xFFFF));
}

void put64(QByteArray& out, quint64 value) {
    put32(out, quint32(value >> 32));
    put32(out, quint32(value & 0xFFFFFFFF));
}

QByteArray serialise(QList<RuntimeResources::File> files) {
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return qt_hash(a.first) < qt_hash(b.first); });
    QByteArray tree;
    QByteArray names;
    QByteArray contents;
    // The folder itself: its name is never read (the folder is the mapped root).
    put32(tree, 0);
    put16(tree, kFolderFlag);
    put32(tree, quint32(files.size()));
    put32(tree, 1); // its first child is the next node
    put64(tree, 0);
    for (const auto& [name, data] : files) {
        put32(tree, quint32(names.size()));
        put16(tree, 0);
        put16(tree, quint16(QLocale::AnyTerritory));
        put16(tree, quint16(QLocale::C));
        put32(tree, quint32(contents.size()));
        put64(tree, 0);

        put16(names, quint16(name.size()));
        put32(names, qt_hash(name));
        for (const QChar c : name)
            put16(names, c.unicode());

        put32(contents, quint32(data.size()));
        contents.append(data);
    }
    QByteArray out("qres");
    put32(out, kVersion);
    put32(out, quint32(kHeaderSize));                              // tree
    put32(out, quint32(kHeaderSize + tree.size() + names.size())); // contents
    put32(out, quint32(kHeaderSize + tree.size()));                // names
    out.append(tree).append(names).append(contents);
    return out;
}

} // namespace

namespace RuntimeResources {

bool add(const QString& folder, QList<File> files) {
    // The resource system reads the registered bytes in place, for good.
    static std::list<QByteArray> kept;
    kept.push_back(serialise(std::move(files)));
    const auto* data = reinterpret_cast<const uchar*>(kept.back().constData());
    if (QResource::registerResource(data, folder))
        return true;
    kept.pop_back();
    return false;
}

} // namespace RuntimeResources
