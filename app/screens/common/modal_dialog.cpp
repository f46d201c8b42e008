/*
 * Puts a titled panel on top of ModalOverlay, which supplies the scrim, focus handling, animation
 * and closing. show() creates the dialog on the context's top-level window and awaits run(), which
 * resumes when dismiss() finishes the overlay's promise. Meanwhile the overlay calls
 * panelGeometry() on every animation step and relayout, and paintPanel() on every repaint. The
 * dialog deletes itself once the closing animation ends, so show() may complete while it is still
 * fading out.
 */
#include "screens/common/modal_dialog.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "style/theme.h"

namespace {

constexpr int kCornerRadius = 12;
constexpr int kPadding = 24;
constexpr int kWindowInsetX = 40;
constexpr int kWindowInsetY = 24;
constexpr int kRiseDistance = 24;

} // namespace

ModalDialog::ModalDialog(QWidget* window, const QString& title, QWidget* content, int width)
    : ModalOverlay(window), m_title(new QLabel(title, panel())), m_content(content),
      m_width(width) {
    setObjectName(QStringLiteral("modalDialog"));
    auto* layout = new QVBoxLayout(panel());
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(16);
    // The theme's style sheet draws titles by this name; the font and colour
    // below hold where it is not applied.
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(Theme::dialogTitle);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, Theme::color(Theme::primary));
    m_title->setPalette(titlePalette);
    m_title->setWordWrap(true);
    layout->addWidget(m_title);
    m_content->setParent(panel());
    layout->addWidget(m_content, 1);
    // The inherited eventFilter() answers a LayoutRequest from the content with a queued
    // relayout(), so the panel follows content that grows or shrinks.
    m_content->installEventFilter(this);
    panel()->setAccessibleName(title);
}

QCoro::Task<void> ModalDialog::show(QWidget* context, QString title, QWidget* content, int width) {
    if (!context || !content) {
        // The content is taken over even when no dialog can be built, so it is freed here;
        // deleting null does nothing.
        delete content;
        co_return;
    }
    auto* dialog = new ModalDialog(context->window(), title, content, width);
    co_await dialog->run();
}

ModalDialog* ModalDialog::of(const QWidget* widget) {
    return qobject_cast<ModalDialog*>(ModalOverlay::of(widget));
}

ModalDialog* ModalDialog::current(const QWidget* context) {
    if (!context)
        return nullptr;
    const auto dialogs =
        context->window()->findChildren<ModalDialog*>(QString(), Qt::FindDirectChildrenOnly);
    // Later children are stacked higher, so the search runs from the back and passes over dialogs
    // that are already closing.
    for (auto it = dialogs.crbegin(); it != dialogs.crend(); ++it) {
        if (!(*it)->isClosing())
            return *it;
    }
    return nullptr;
}

QString ModalDialog::title() const {
    return m_title->text();
}

QRect ModalDialog::panelGeometry(double progress) const {
    QLayout* layout = panel()->layout();
    const int maxWidth = std::max(width() - 2 * kWindowInsetX, 120);
    const int wanted = m_width > 0 ? m_width : layout->totalSizeHint().width();
    // In a window 400 wide the limit is 400 - 80 = 320, so a requested 360 becomes 320. The height
    // is measured after this because the wrapped title needs more lines in a narrower panel.
    const int panelWidth = std::min(wanted, maxWidth);
    const int natural = layout->hasHeightForWidth() ? layout->totalHeightForWidth(panelWidth)
                                                    : layout->totalSizeHint().height();
    const int panelHeight = std::min(natural, std::max(height() - 2 * kWindowInsetY, 80));
    const int x = (width() - panelWidth) / 2;
    // The panel starts 24 pixels below its centred place and rises as progress goes to 1; at 0.5
    // it is still 12 below.
    const int y = (height() - panelHeight) / 2 + int(kRiseDistance * (1.0 - progress));
    return {x, y, panelWidth, panelHeight};
}

void ModalDialog::paintPanel(QPainter& painter, const QRect& panelRect) const {
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::color(Theme::surface));
    painter.drawRoundedRect(panelRect, kCornerRadius, kCornerRadius);
}
