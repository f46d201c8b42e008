#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

class QScrollArea;

// The sheet of the newest commands of the history, newest first; a tap runs
// one again, "清空" clears the history.
class HistorySheet : public QWidget {
    Q_OBJECT

public:
    // At most this many rows are shown.
    static constexpr qsizetype maxRows = 20;

    // `items` is a copy of the history, oldest first.
    HistorySheet(QStringList items, std::function<void(QString)> onSelect,
                 std::function<void()> onClear, QWidget* parent = nullptr);

    const QStringList& items() const { return m_items; }
    // The commands in the rows, top to bottom.
    QStringList rows() const;

    // As tall as header and all rows; the sheet clips and the list scrolls.
    QSize sizeHint() const override;

private:
    QStringList m_items;
    std::function<void(QString)> m_onSelect;
    std::function<void()> m_onClear;
    QWidget* m_header = nullptr;
    QWidget* m_list = nullptr;
    QScrollArea* m_scroll = nullptr;
};
