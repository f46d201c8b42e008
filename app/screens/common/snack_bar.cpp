/*
 * Shows a one-line notice along the bottom of a window and removes it when its time is up. show()
 * retires the notice already there, creates the new one, gives it a BottomEdgeFollower that sets
 * its geometry, and starts the timer that ends it. A retired notice is hidden as well as scheduled
 * for deletion, because deletion waits for the event loop and current() would otherwise still find
 * it.
 */
#include "screens/common/snack_bar.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include "style/fonts.h"
#include "style/theme.h"

namespace {

constexpr int kHeight = 48;
constexpr int kTextInset = 16;
constexpr int kFontPixels = 14;

// Keeps the notice along the bottom edge when its window is resized.
class BottomEdgeFollower : public QObject {
public:
    BottomEdgeFollower(QWidget* bar, QWidget* window) : QObject(bar), m_bar(bar) {
        window->installEventFilter(this);
        place(window);
    }

    static void place(QWidget* window, QWidget* bar) {
        bar->setGeometry(0, window->height() - kHeight, window->width(), kHeight);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && m_bar)
            place(static_cast<QWidget*>(watched));
        // Returning false lets the window go on to handle its own resize.
        return false;
    }

private:
    void place(QWidget* window) { place(window, m_bar); }
    QPointer<QWidget> m_bar;
};

} // namespace

SnackBar* SnackBar::show(QWidget* context, const QString& text, std::optional<QColor> background,
                         std::chrono::milliseconds duration) {
    if (!context)
        return nullptr;
    QWidget* window = context->window();
    if (SnackBar* old = current(context)) {
        old->hide();
        old->deleteLater();
    }
    auto* bar = new SnackBar(
        window, text, background.value_or(Theme::color(Theme::snackBarBackground)), duration);
    // The follower is a child of the bar and is deleted with it, which also ends its filtering of
    // the window's events.
    new BottomEdgeFollower(bar, window);
    // The static show() hides the inherited one, so the base class has to be named.
    bar->QWidget::show();
    bar->raise();
    // With the bar as context object the timer is dropped if the bar is deleted first, for
    // instance when a newer notice replaces it.
    QTimer::singleShot(duration, bar, [bar] {
        bar->hide();
        bar->deleteLater();
    });
    return bar;
}

SnackBar* SnackBar::current(QWidget* context) {
    if (!context)
        return nullptr;
    const auto bars =
        context->window()->findChildren<SnackBar*>(QString(), Qt::FindDirectChildrenOnly);
    for (SnackBar* bar : bars) {
        // isHidden() looks at the bar's own state, so a notice still counts while its window is
        // not visible.
        if (!bar->isHidden())
            return bar;
    }
    return nullptr;
}

SnackBar::SnackBar(QWidget* window, QString text, QColor background,
                   std::chrono::milliseconds duration)
    : QWidget(window), m_text(std::move(text)), m_background(std::move(background)),
      m_duration(duration) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(m_text);
}

void SnackBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    // Bright backgrounds (orange, green) take dark text so it stays readable.
    const double brightness = 0.2126 * m_background.redF() + 0.7152 * m_background.greenF() +
                              0.0722 * m_background.blueF();
    // Pure green weighs 0.7152 and gets black text, pure red weighs 0.2126 and gets white.
    painter.setPen(brightness > 0.5 ? QColor(Qt::black) : QColor(Qt::white));
    const QFont font = Fonts::terminalFont(kFontPixels);
    painter.setFont(font);
    const QRect textRect = rect().adjusted(kTextInset, 0, -kTextInset, 0);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     QFontMetrics(font).elidedText(m_text, Qt::ElideRight, textRect.width()));
}
