#include "style/fonts.h"

#include <QDebug>
#include <QFile>
#include <QFontDatabase>
#include <QResource>

#ifndef SABLO_SYSTEM_FONTS
static void initFontResources() {
    Q_INIT_RESOURCE(sablo_fonts);
}
#endif

namespace {

// The packaged font calls itself "JetBrains Mono"; screens and style sheets
// ask for "JetBrainsMono", so the name is mapped once.
QString g_terminalActualFamily;

#ifdef SABLO_SYSTEM_FONTS
// The installed family whose name without blanks is `requested`.
QString installedFamily(const QString& requested) {
    for (const QString& family : QFontDatabase::families()) {
        if (QString(family).remove(QLatin1Char(' ')).compare(requested, Qt::CaseInsensitive) == 0)
            return family;
    }
    return {};
}

// Where the icon font package puts the TrueType copy of its family.
constexpr const char* kInstalledIconFont =
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

// A packaged build depends on the font packages instead of carrying copies;
// a missing one is worth a line on standard error, since text then falls back.
void findInstalledFonts() {
    g_terminalActualFamily = installedFamily(QString::fromLatin1(Fonts::terminalFamily));
    if (g_terminalActualFamily.isEmpty())
        qWarning().noquote() << "font not available:" << Fonts::terminalFamily;
    // The icon family is also installed as web fonts, and Qt keeps the copy it
    // registered last, which may be the WOFF2 one that is decompressed at the
    // first icon. Registered again now, the TrueType copy takes its place.
    if (QFile::exists(QString::fromLatin1(kInstalledIconFont)))
        QFontDatabase::addApplicationFont(QString::fromLatin1(kInstalledIconFont));
    for (const char* family : {Fonts::iconFamily, Fonts::cjkFamily}) {
        if (!QFontDatabase::hasFamily(QString::fromLatin1(family)))
            qWarning().noquote() << "font not available:" << family;
    }
}
#else
void registerResourceFonts() {
    initFontResources();
    // The installed copies of these families are read first, so that ours,
    // registered after them, take their place: otherwise the icon family may
    // resolve to an installed web-font copy, which costs a decompression at
    // start-up.
    QFontDatabase::families();
    for (const char* path : {":/fonts/JetBrainsMono-Regular.ttf", ":/fonts/JetBrainsMono-Bold.ttf",
                             ":/fonts/MaterialIcons-Regular.ttf"}) {
        // Read in place where the file is stored as it is, without a copy.
        const QResource file(QString::fromLatin1(path));
        const QByteArray data =
            file.compressionAlgorithm() == QResource::NoCompression
                ? QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()), file.size())
                : file.uncompressedData();
        const int id = data.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(data);
        if (id < 0) {
            qWarning().noquote() << "font not available:" << path;
            continue;
        }
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (g_terminalActualFamily.isEmpty() && !families.isEmpty() &&
            QString::fromLatin1(path).contains(QLatin1String("JetBrains")))
            g_terminalActualFamily = families.first();
    }
}
#endif

} // namespace

namespace Fonts {

void registerBundledFonts() {
    static bool done = false;
    if (done)
        return;
    done = true;
#ifdef SABLO_SYSTEM_FONTS
    findInstalledFonts();
#else
    registerResourceFonts();
#endif
    if (!g_terminalActualFamily.isEmpty() &&
        g_terminalActualFamily != QLatin1String(terminalFamily))
        QFont::insertSubstitution(QString::fromLatin1(terminalFamily), g_terminalActualFamily);
    QFont::insertSubstitution(QString::fromLatin1(terminalFamily), QString::fromLatin1(cjkFamily));
}

QStringList terminalFamilies() {
    registerBundledFonts();
    QStringList families;
    families << (g_terminalActualFamily.isEmpty() ? QString::fromLatin1(terminalFamily)
                                                  : g_terminalActualFamily);
    families << QString::fromLatin1(cjkFamily);
    return families;
}

QFont terminalFont(int pixelSize, QFont::Weight weight) {
    QFont font;
    font.setFamilies(terminalFamilies());
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setStyleHint(QFont::Monospace);
    return font;
}

} // namespace Fonts
