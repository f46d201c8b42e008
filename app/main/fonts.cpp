#include "main/fonts.h"

#include <QDebug>
#include <QFontDatabase>

static void initFontResources() {
    Q_INIT_RESOURCE(sablo_fonts);
}

namespace {

// The packaged font calls itself "JetBrains Mono"; screens and style sheets
// ask for "JetBrainsMono", so the name is mapped once.
QString g_terminalActualFamily;

} // namespace

namespace Fonts {

void registerBundledFonts() {
    static bool done = false;
    if (done)
        return;
    done = true;
    initFontResources();
    for (const char* path : {":/fonts/JetBrainsMono-Regular.ttf", ":/fonts/JetBrainsMono-Bold.ttf",
                             ":/fonts/MaterialIcons-Regular.ttf"}) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(path));
        if (id < 0) {
            qWarning().noquote() << "font not available:" << path;
            continue;
        }
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (g_terminalActualFamily.isEmpty() && !families.isEmpty() &&
            QString::fromLatin1(path).contains(QLatin1String("JetBrains")))
            g_terminalActualFamily = families.first();
    }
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
