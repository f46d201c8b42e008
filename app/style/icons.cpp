/*
 * Turns an icon name into a QIcon drawn from the icon font. `icon` looks the name up through
 * `glyph`, pairs the resulting text with `font`, and leaves the drawing to a GlyphIconEngine, so
 * asking for an icon costs a lookup and no painting. An unknown name gives empty text, and from
 * that a null icon.
 */
#include "style/icons.h"

#include <QHash>

#include "style/fonts.h"
#include "style/glyph_icon_engine.h"

namespace {

// Code points of the Material Icons font for the names the screens use, taken
// from the font package's variables list.
const QHash<QString, char16_t>& codePoints() {
    // Built on the first call and only read afterwards. Each value must fit one UTF-16 code unit,
    // because `glyph` makes a single QChar of it; a code point above 0xffff would need a surrogate
    // pair and another value type.
    static const QHash<QString, char16_t> table{
        {QStringLiteral("account_circle"), 0xe853},
        {QStringLiteral("add"), 0xe145},
        {QStringLiteral("add_box"), 0xe146},
        {QStringLiteral("add_circle_outline"), 0xe148},
        {QStringLiteral("arrow_back"), 0xe5c4},
        {QStringLiteral("cancel"), 0xe5c9},
        {QStringLiteral("check_circle"), 0xe86c},
        {QStringLiteral("chevron_right"), 0xe5cc},
        {QStringLiteral("clear_all"), 0xe0b8},
        {QStringLiteral("close"), 0xe5cd},
        {QStringLiteral("content_copy"), 0xe14d},
        {QStringLiteral("content_paste"), 0xe14f},
        {QStringLiteral("delete"), 0xe872},
        {QStringLiteral("delete_sweep"), 0xe16c},
        {QStringLiteral("edit"), 0xe3c9},
        {QStringLiteral("error"), 0xe000},
        {QStringLiteral("expand_more"), 0xe5cf},
        {QStringLiteral("fiber_manual_record"), 0xe061},
        {QStringLiteral("flash_off"), 0xe3e6},
        {QStringLiteral("flash_on"), 0xe3e7},
        {QStringLiteral("folder_open"), 0xe2c8},
        {QStringLiteral("history"), 0xe889},
        {QStringLiteral("horizontal_split"), 0xe947},
        {QStringLiteral("info"), 0xe88e},
        {QStringLiteral("keyboard_arrow_down"), 0xe313},
        {QStringLiteral("keyboard_arrow_up"), 0xe316},
        {QStringLiteral("keyboard_return"), 0xe31b},
        {QStringLiteral("link"), 0xe157},
        {QStringLiteral("link_off"), 0xe16f},
        {QStringLiteral("more_vert"), 0xe5d4},
        {QStringLiteral("network_check"), 0xe640},
        {QStringLiteral("print"), 0xe8ad},
        {QStringLiteral("psychology"), 0xea4a},
        {QStringLiteral("receipt_long"), 0xef6e},
        {QStringLiteral("refresh"), 0xe5d5},
        {QStringLiteral("restore"), 0xe8b3},
        {QStringLiteral("save"), 0xe161},
        {QStringLiteral("search"), 0xe8b6},
        {QStringLiteral("select_all"), 0xe162},
        {QStringLiteral("send"), 0xe163},
        {QStringLiteral("settings"), 0xe8b8},
        {QStringLiteral("smart_toy"), 0xf06c},
        {QStringLiteral("tab"), 0xe8d8},
        {QStringLiteral("terminal"), 0xeb8e},
        {QStringLiteral("text_fields"), 0xe262},
        {QStringLiteral("tune"), 0xe429},
        {QStringLiteral("vertical_split"), 0xe949},
        {QStringLiteral("visibility"), 0xe8f4},
        {QStringLiteral("visibility_off"), 0xe8f5},
        {QStringLiteral("warning"), 0xe002},
        {QStringLiteral("zoom_in"), 0xe8ff},
        {QStringLiteral("zoom_out"), 0xe900},
    };
    return table;
}

} // namespace

namespace Icons {

QString glyph(const QString& name) {
    const auto it = codePoints().constFind(name);
    // Both iterators belong to the same static table, which is what makes comparing them valid.
    if (it == codePoints().constEnd())
        return {};
    return QString(QChar(*it));
}

QFont font(int pixelSize) {
    // Registration comes before the family is requested, so the name can resolve to the registered
    // font; repeated calls return at once.
    Fonts::registerBundledFonts();
    QFont f(QString::fromLatin1(Fonts::iconFamily));
    f.setPixelSize(pixelSize);
    // Without merging, a character the icon font lacks is not borrowed from some other font.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

QIcon icon(const QString& name, const QColor& color, int pixelSize) {
    const QString text = glyph(name);
    if (text.isEmpty())
        return QIcon();
    // The QIcon takes ownership of the engine. The same `pixelSize` goes to the font and to the
    // engine, so the glyph is drawn at the size of the square that holds it.
    return QIcon(new GlyphIconEngine(text, font(pixelSize), color, pixelSize));
}

} // namespace Icons
