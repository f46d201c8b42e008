/*
 * Hosts a content widget in a panel fixed to the window's bottom edge, with the content inside a
 * scroll area. Showing a sheet creates it over the context's window and suspends the caller until
 * the base class's run completes. The panel's rectangle is computed from the content's height and
 * the progress value passed in, and painting fills that rectangle with rounded top corners. The
 * static finders let content reach its own sheet, or other code the topmost one that is not
 * closing.
 */
#include "screens/common/bottom_sheet.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "style/theme.h"

namespace {

constexpr int kCornerRadius = 16;

} // namespace

BottomSheet::BottomSheet(QWidget* window, QWidget* content, bool growToFullHeight)
    : ModalOverlay(window), m_scroll(makeScrollArea(content)), m_content(content),
      m_growToFullHeight(growToFullHeight) {
    setObjectName(QStringLiteral("bottomSheet"));
    auto* layout = new QVBoxLayout(panel());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    m_content->installEventFilter(this);
}

// The content is owned from the call on, so it is deleted even when there is no context to show it
// over; a null content is harmless to delete.
QCoro::Task<void> BottomSheet::show(QWidget* context, QWidget* content, bool growToFullHeight) {
    if (!context || !content) {
        delete content;
        co_return;
    }
    auto* sheet = new BottomSheet(context->window(), content, growToFullHeight);
    co_await sheet->run();
}

BottomSheet* BottomSheet::of(const QWidget* widget) {
    return qobject_cast<BottomSheet*>(ModalOverlay::of(widget));
}

BottomSheet* BottomSheet::current(const QWidget* context) {
    if (!context)
        return nullptr;
    const auto sheets =
        context->window()->findChildren<BottomSheet*>(QString(), Qt::FindDirectChildrenOnly);
    // Walks from the last child back, as later siblings lie on top, and passes over sheets that
    // are already closing.
    for (auto it = sheets.crbegin(); it != sheets.crend(); ++it) {
        if (!(*it)->isClosing())
            return *it;
    }
    return nullptr;
}

QRect BottomSheet::panelGeometry(double progress) const {
    const int width = this->width();
    // Measured as if a scroll bar took its share, so content that wraps at the
    // full width never ends up one row short and scrolling.
    const int measureWidth = width - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int natural = m_content->hasHeightForWidth() ? m_content->heightForWidth(measureWidth)
                                                       : m_content->sizeHint().height();
    // In a window 800 high the limit is 450, or the full 800 when the sheet may grow.
    const int limit = m_growToFullHeight ? height() : height() * 9 / 16;
    // The inner maximum keeps the upper bound from falling below the lower one, which std::clamp
    // does not allow.
    const int sheetHeight = std::clamp(natural, 0, std::max(limit, 0));
    // At progress 0 the top lies on the window's bottom edge, out of view; a sheet 400 high in a
    // window of 800 has its top at 600 halfway and at 400 when open. The height stays constant, so
    // the content is not laid out anew as it slides.
    const int top = height() - int(sheetHeight * progress);
    return {0, top, width, sheetHeight};
}

void BottomSheet::paintPanel(QPainter& painter, const QRect& panelRect) const {
    // Only the top corners are round; the bottom edge meets the window's.
    QPainterPath path;
    // The shape is extended downwards by one radius, which puts its lower rounded corners below
    // the panel.
    path.addRoundedRect(panelRect.adjusted(0, 0, 0, kCornerRadius), kCornerRadius, kCornerRadius);
    painter.fillPath(path, Theme::color(Theme::surface));
}

QLabel* BottomSheet::makeTitle(const QString& text) {
    auto* title = new QLabel(text);
    QFont font = title->font();
    font.setPixelSize(16);
    font.setBold(true);
    title->setFont(font);
    title->setStyleSheet(
        QStringLiteral("color: %1;").arg(Theme::color(Theme::primary).name(QColor::HexArgb)));
    return title;
}

QScrollArea* BottomSheet::makeScrollArea(QWidget* inner) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content follows the viewport's width; with the horizontal bar off, anything wider could
    // not be reached by a bar.
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    // The selector limits the rule to scroll areas; a bare property would also reach the content's
    // own widgets.
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    scroll->setWidget(inner);
    return scroll;
}
