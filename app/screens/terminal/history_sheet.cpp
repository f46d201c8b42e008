/*
 * Builds the history list once, in the constructor, from a copy of the commands. A header with the
 * clear button, a thin line and a scrolling column of row buttons are stacked in one layout.
 * Clicks are handed to the two callbacks, and the sheet itself neither changes its items nor
 * closes. The rows do not follow later changes of the history, so showing those takes a new sheet.
 */
#include "screens/terminal/history_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "screens/common/bottom_sheet.h"
#include "style/fonts.h"
#include "style/icons.h"
#include "style/theme.h"

namespace {

constexpr int kMargin = 16;

QString css(QRgb argb) {
    // Keeps the alpha by writing #AARRGGBB, a form Qt style sheets accept.
    return Theme::color(argb).name(QColor::HexArgb);
}

} // namespace

HistorySheet::HistorySheet(QStringList items, std::function<void(QString)> onSelect,
                           std::function<void()> onClear, QWidget* parent)
    : QWidget(parent), m_items(std::move(items)), m_onSelect(std::move(onSelect)),
      m_onClear(std::move(onClear)) {
    setObjectName(QStringLiteral("historySheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, 12, kMargin, kMargin);
    layout->setSpacing(8);

    // Created without a parent; adding it to the sheet's layout below makes the sheet its owner.
    m_header = new QWidget;
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    auto* title = BottomSheet::makeTitle(tr("历史记录"));
    header->addWidget(title);
    header->addStretch(1);
    auto* clear = new QPushButton(
        Icons::icon(QStringLiteral("delete_sweep"), Theme::color(Theme::red), 18), tr("清空"));
    clear->setObjectName(QStringLiteral("clearButton"));
    clear->setFlat(true);
    // Never the sheet's first focus: Enter right after opening must not wipe
    // the history. The rows, after it, take that focus; a click still works.
    clear->setFocusPolicy(Qt::ClickFocus);
    clear->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(css(Theme::red)));
    connect(clear, &QPushButton::clicked, this, [this] {
        if (m_onClear)
            m_onClear();
    });
    header->addWidget(clear);
    layout->addWidget(m_header);

    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background-color: %1;").arg(css(Theme::outline)));
    layout->addWidget(line);

    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("historyList"));
    auto* rows = new QVBoxLayout(m_list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const QIcon chevron =
        Icons::icon(QStringLiteral("chevron_right"), Theme::color(Theme::cyan), 20);
    const QString rowStyle =
        QStringLiteral(
            "QPushButton { background: transparent; color: %1; text-align: left; padding: 8px 4px; "
            "border-radius: 4px; }"
            "QPushButton:focus, QPushButton:hover { background-color: rgba(0, 255, 0, 28); }")
            .arg(css(Theme::primary));
    const qsizetype shown = std::min(m_items.size(), maxRows);
    for (qsizetype i = 0; i < shown; ++i) {
        // Counts back from the end, as the newest command is last. With 25 items the rows show
        // indexes 24 down to 5, and 0 to 4 are left out; an empty history gives no rows.
        const QString command = m_items[m_items.size() - 1 - i];
        auto* row = new QPushButton(chevron, command);
        row->setObjectName(QStringLiteral("historyRow"));
        row->setFont(Fonts::terminalFont(Theme::bodyMedium));
        row->setIconSize(QSize(20, 20));
        row->setFlat(true);
        row->setStyleSheet(rowStyle);
        row->setCursor(Qt::PointingHandCursor);
        // Captures the command by value, because the loop variable is gone by the time the row is
        // clicked.
        connect(row, &QPushButton::clicked, this, [this, command] {
            if (m_onSelect)
                m_onSelect(command);
        });
        rows->addWidget(row);
    }
    // Keeps a few rows together at the top when the list area is taller than they are.
    rows->addStretch(1);

    m_scroll = BottomSheet::makeScrollArea(m_list);
    layout->addWidget(m_scroll, 1);
}

QStringList HistorySheet::rows() const {
    QStringList commands;
    // Finds the rows by object name, so the name set in the constructor must match. Children are
    // returned in the order they were added, which is top to bottom.
    for (const QPushButton* row : m_list->findChildren<QPushButton*>(QStringLiteral("historyRow")))
        commands.append(row->text());
    return commands;
}

QSize HistorySheet::sizeHint() const {
    const QMargins margins = layout()->contentsMargins();
    const int spacing = layout()->spacing();
    // Adds up the constructor's column by hand: margins, header, the 1-pixel line with a gap on
    // either side, and the list. It asks m_list and not the scroll area, whose own hint is capped
    // and would come out too short for many rows. A change to the column must be repeated here.
    const int height = margins.top() + m_header->sizeHint().height() + spacing + 1 + spacing +
                       m_list->sizeHint().height() + margins.bottom();
    return {QWidget::sizeHint().width(), height};
}
