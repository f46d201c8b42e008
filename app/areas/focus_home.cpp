#include "areas/focus_home.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>

#include "screens/common/bottom_sheet.h"
#include "screens/common/modal_overlay.h"
#include "screens/common/page_stack.h"

namespace {

bool takesText(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

} // namespace

FocusHome::FocusHome(PageStack* pages, std::function<void()> home, QObject* parent)
    : QObject(parent), m_pages(pages), m_home(std::move(home)) {
    connect(pages, &PageStack::popped, this, [this] { comeHome(After::Page); });
    // Menus and dialogs are windows of their own and sheets come and go: the
    // application's events show them all.
    qApp->installEventFilter(this);
}

FocusHome::~FocusHome() {
    qApp->removeEventFilter(this);
}

bool FocusHome::isOfWindow(const QWidget* widget) const {
    return widget && m_pages && widget->window() == m_pages->window();
}

bool FocusHome::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::Hide) || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (type == QEvent::Show) {
        if (auto* overlay = qobject_cast<ModalOverlay*>(widget); overlay && isOfWindow(overlay))
            connect(overlay, &ModalOverlay::dismissed, this, &FocusHome::overlayDismissed,
                    Qt::UniqueConnection);
        return false;
    }
    // A window the platform hides (the main one minimised) has not closed.
    if (event->spontaneous() || !widget->isWindow() || !isOfWindow(widget->parentWidget()))
        return false;
    if (qobject_cast<QMenu*>(widget)) {
        // After the chosen item has run: what it opened decides.
        QTimer::singleShot(0, this, [this] { comeHome(After::Menu); });
    } else if (qobject_cast<QDialog*>(widget)) {
        QTimer::singleShot(0, this, [this] { comeHome(After::Dialog); });
    }
    return false;
}

void FocusHome::overlayDismissed() {
    const bool sheet = qobject_cast<BottomSheet*>(sender()) != nullptr;
    QTimer::singleShot(sheet ? sheetDelayMs : dialogDelayMs, this,
                       [this, sheet] { comeHome(sheet ? After::Sheet : After::Dialog); });
}

bool FocusHome::somethingStillOpen() const {
    if (!m_pages || m_pages->currentIndex() != 0)
        return true;
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget())
        return true;
    const QWidget* window = m_pages->window();
    const auto overlays = window->findChildren<ModalOverlay*>(Qt::FindDirectChildrenOnly);
    return std::any_of(overlays.cbegin(), overlays.cend(), [](const ModalOverlay* overlay) {
        return overlay->isVisible() && !overlay->isClosing();
    });
}

void FocusHome::comeHome(After what) {
    if (somethingStillOpen())
        return;
    const QWidget* window = m_pages->window();
    // Another window of the program (a preview left open) keeps its keys.
    const QWidget* active = QApplication::activeWindow();
    if (active && active != window && active->isVisible() && active->windowType() != Qt::Popup)
        return;
    // The widget that gets the keys once the window has them again.
    if (what == After::Menu && takesText(window->focusWidget()))
        return;
    if (m_home)
        m_home();
}
