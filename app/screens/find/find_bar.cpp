/*
 * Connects a search field and its buttons to ScreenSearch and to the key map's actions. Typing and
 * the case button feed the search, whose changed signal comes back to updateCount(). The previous,
 * next and close buttons share their QActions with the key map, so a click and a shortcut both end
 * in step() or close(), while Enter reaches step() through the event filter. close() empties the
 * search's query but leaves the field's text, which lets open() run the same search again.
 */
#include "screens/find/find_bar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "actions/key_map.h"
#include "screens/find/screen_search.h"
#include "style/icons.h"
#include "style/theme.h"

namespace {

constexpr int kIconSize = 16;

// HexArgb writes the alpha as well, in the form #AARRGGBB; the default name() would drop it.
QString css(QRgb argb) {
    return Theme::color(argb).name(QColor::HexArgb);
}

// A button that shows and runs a command of the key map.
QToolButton* commandButton(const QString& objectName, QAction* action) {
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    // The button takes its icon, tooltip and enabled state from the action and triggers it when
    // clicked, so no clicked handler is needed.
    button->setDefaultAction(action);
    button->setIconSize({kIconSize, kIconSize});
    button->setAccessibleName(action->toolTip());
    // Tab reaches the button but a click does not focus it, so the user can click through matches
    // and keep typing in the field.
    button->setFocusPolicy(Qt::TabFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

FindBar::FindBar(ScreenSearch* search, KeyMap* keys, QWidget* parent)
    : QFrame(parent), m_search(search), m_keys(keys) {
    setObjectName(QStringLiteral("findBar"));
    setAutoFillBackground(true);
    // The frame rule is bound to the object name because QLabel is a QFrame too, and the match
    // count would otherwise get the border.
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
        commandButton(QStringLiteral("findPrevious"), keys->action(KeyMap::Command::FindPrevious));
    auto* next = commandButton(QStringLiteral("findNext"), keys->action(KeyMap::Command::FindNext));
    m_caseButton = new QToolButton;
    m_caseButton->setObjectName(QStringLiteral("findCase"));
    m_caseButton->setText(QStringLiteral("Aa"));
    m_caseButton->setCheckable(true);
    m_caseButton->setAutoRaise(true);
    m_caseButton->setToolTip(tr("区分大小写"));
    m_caseButton->setAccessibleName(tr("区分大小写"));
    m_caseButton->setFocusPolicy(Qt::TabFocus);
    QAction* closeAction = keys->action(KeyMap::Command::CloseFind);
    // Escape closes the bar while the focus is in it, and only then.
    addAction(closeAction);
    auto* closeButton = commandButton(QStringLiteral("findClose"), closeAction);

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
    connect(keys->action(KeyMap::Command::FindPrevious), &QAction::triggered, this,
            [this] { step(false); });
    connect(keys->action(KeyMap::Command::FindNext), &QAction::triggered, this,
            [this] { step(true); });
    connect(m_caseButton, &QToolButton::toggled, this, [this](bool on) {
        if (m_search)
            m_search->setCaseSensitive(on);
    });
    connect(closeAction, &QAction::triggered, this, &FindBar::close);
    if (m_search)
        connect(m_search, &ScreenSearch::changed, this, &FindBar::updateCount);
    updateCount();
    // An explicit hide keeps the bar closed when its parent is shown; Qt would otherwise show it
    // along with the parent.
    hide();
}

void FindBar::open() {
    if (m_keys)
        m_keys->setFindOpen(true);
    show();
    raise();
    m_field->setFocus(Qt::ShortcutFocusReason);
    // With the text selected, the first key typed replaces the old query. The field's text has not
    // changed at this point, so textChanged does not fire and the query is set directly below.
    m_field->selectAll();
    // Reopened with the last query: its matches show again.
    if (m_search)
        m_search->setQuery(m_field->text());
}

QString FindBar::countText() const {
    if (!m_search || m_search->query().isEmpty())
        return {};
    // The index counts from zero and the display from one: index 2 among 17 matches reads 3/17.
    const qsizetype index = m_search->currentIndex();
    const QString text = QStringLiteral("%1/%2").arg(index + 1).arg(m_search->matches().size());
    // The rest of a long text is still being searched.
    return m_search->isComplete() ? text : text + QStringLiteral("…");
}

void FindBar::updateCount() {
    m_count->setText(countText());
    // Red waits for the search to be complete, so a long text that has no match so far is not
    // reported as having none.
    const bool none = m_search && !m_search->query().isEmpty() && m_search->isComplete() &&
                      m_search->matches().isEmpty();
    m_count->setStyleSheet(none ? QStringLiteral("color: %1;").arg(css(Theme::red)) : QString());
}

void FindBar::close() {
    // A close request while the bar is not visible stops here, so closed() is not emitted a second
    // time.
    if (!isVisible())
        return;
    if (m_keys)
        m_keys->setFindOpen(false);
    hide();
    // No highlights while the bar is closed.
    if (m_search)
        m_search->setQuery(QString());
    emit closed();
}

void FindBar::step(bool forwards) {
    // The find actions belong to the key map and can be triggered while the bar is not visible;
    // they then move nothing.
    if (!m_search || !isVisible())
        return;
    if (forwards)
        m_search->next();
    else
        m_search->previous();
    // Emitted after the search has moved, so a receiver reads the new current match. It is also
    // emitted when there are no matches, so receivers must allow for that.
    emit moved();
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    // Enter is the field's own key, as in any search field; F3 and Escape
    // come from the key map.
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Shift turns the direction round: plain Enter passes true and goes forwards,
            // Shift+Enter passes false.
            step(!(key->modifiers() & Qt::ShiftModifier));
            // Returning true consumes the key, so the line edit does not process Enter as well.
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
