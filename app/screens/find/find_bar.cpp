#include "screens/find/find_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "main/icons.h"
#include "main/theme.h"
#include "screens/find/screen_search.h"
#include "screens/terminal/terminal_keys.h"

namespace {

constexpr int kIconSize = 16;

QString css(QRgb argb) {
    return Theme::color(argb).name(QColor::HexArgb);
}

QToolButton* iconButton(const QString& objectName, const QString& icon, const QString& tooltip) {
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIcon(Icons::icon(icon, Theme::color(Theme::onSurface), kIconSize));
    button->setIconSize({kIconSize, kIconSize});
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setFocusPolicy(Qt::TabFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

FindBar::FindBar(ScreenSearch* search, QWidget* parent) : QFrame(parent), m_search(search) {
    setObjectName(QStringLiteral("findBar"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QFrame#findBar { background-color: %1; border: 1px solid %2; "
                                 "border-radius: 6px; }"
                                 "QLineEdit { background-color: %3; color: %4; border: none; "
                                 "padding: 3px 6px; }"
                                 "QLabel { color: %5; }"
                                 "QToolButton:checked { background-color: %6; }")
                      .arg(css(Theme::surface), css(Theme::outline), css(Theme::background),
                           css(Theme::onSurface), css(Theme::grey), css(Theme::outline)));

    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("findField"));
    m_field->setPlaceholderText(tr("查找"));
    m_field->setAccessibleName(tr("查找"));
    m_field->setMinimumWidth(200);
    m_field->installEventFilter(this);

    m_count = new QLabel;
    m_count->setObjectName(QStringLiteral("findCount"));
    m_count->setMinimumWidth(56);
    m_count->setAlignment(Qt::AlignCenter);

    auto* previous =
        iconButton(QStringLiteral("findPrevious"), QStringLiteral("keyboard_arrow_up"),
                   TerminalKeys::withKey(tr("上一个"), QKeySequence(Qt::SHIFT | Qt::Key_F3)));
    auto* next = iconButton(QStringLiteral("findNext"), QStringLiteral("keyboard_arrow_down"),
                            TerminalKeys::withKey(tr("下一个"), QKeySequence(Qt::Key_F3)));
    m_caseButton = new QToolButton;
    m_caseButton->setObjectName(QStringLiteral("findCase"));
    m_caseButton->setText(QStringLiteral("Aa"));
    m_caseButton->setCheckable(true);
    m_caseButton->setAutoRaise(true);
    m_caseButton->setToolTip(tr("区分大小写"));
    m_caseButton->setAccessibleName(tr("区分大小写"));
    m_caseButton->setFocusPolicy(Qt::TabFocus);
    auto* closeButton = iconButton(QStringLiteral("findClose"), QStringLiteral("close"),
                                   TerminalKeys::withKey(tr("关闭"), QKeySequence(Qt::Key_Escape)));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(2);
    row->addWidget(m_field, 1);
    row->addWidget(m_count);
    row->addWidget(previous);
    row->addWidget(next);
    row->addWidget(m_caseButton);
    row->addWidget(closeButton);

    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_search)
            m_search->setQuery(text);
    });
    connect(previous, &QToolButton::clicked, this,
            [this] { handleKey(Qt::Key_F3, Qt::ShiftModifier); });
    connect(next, &QToolButton::clicked, this, [this] { handleKey(Qt::Key_F3, Qt::NoModifier); });
    connect(m_caseButton, &QToolButton::toggled, this, [this](bool on) {
        if (m_search)
            m_search->setCaseSensitive(on);
    });
    connect(closeButton, &QToolButton::clicked, this, &FindBar::close);
    if (m_search)
        connect(m_search, &ScreenSearch::changed, this, &FindBar::updateCount);
    updateCount();
    hide();
}

void FindBar::open() {
    show();
    raise();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
    // Reopened with the last query: its matches show again.
    if (m_search)
        m_search->setQuery(m_field->text());
}

QString FindBar::countText() const {
    if (!m_search || m_search->query().isEmpty())
        return {};
    const qsizetype index = m_search->currentIndex();
    const QString text = QStringLiteral("%1/%2").arg(index + 1).arg(m_search->matches().size());
    // The rest of a long text is still being searched.
    return m_search->isComplete() ? text : text + QStringLiteral("…");
}

void FindBar::updateCount() {
    m_count->setText(countText());
    const bool none = m_search && !m_search->query().isEmpty() && m_search->isComplete() &&
                      m_search->matches().isEmpty();
    m_count->setStyleSheet(none ? QStringLiteral("color: %1;").arg(css(Theme::red)) : QString());
}

void FindBar::close() {
    hide();
    // No highlights while the bar is closed.
    if (m_search)
        m_search->setQuery(QString());
    emit closed();
}

bool FindBar::handleKey(int key, Qt::KeyboardModifiers modifiers) {
    const bool shift = modifiers & Qt::ShiftModifier;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F3:
        if (m_search) {
            if (shift)
                m_search->previous();
            else
                m_search->next();
            emit moved();
        }
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    default:
        return false;
    }
}

bool FindBar::event(QEvent* event) {
    // The bar's keys are its own while it has the focus (F3 is also a
    // shortcut key of the screen).
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (event->type() == QEvent::ShortcutOverride) {
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_F3:
            case Qt::Key_Escape:
                event->accept();
                return true;
            default:
                break;
            }
        } else if (handleKey(key->key(), key->modifiers())) {
            return true;
        }
    }
    return QFrame::event(event);
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool ours = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                          key->key() == Qt::Key_F3 || key->key() == Qt::Key_Escape;
        if (ours) {
            if (event->type() == QEvent::ShortcutOverride)
                event->accept();
            else
                handleKey(key->key(), key->modifiers());
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
