#pragma once

#include <QFrame>
#include <QPointer>

class QLabel;
class QLineEdit;
class QToolButton;
class ScreenSearch;

// The find bar over the terminal: query field, match count, previous, next,
// case switch and close. Enter/F3 go to the next match, Shift+Enter/Shift+F3
// to the previous one, Escape closes.
class FindBar : public QFrame {
    Q_OBJECT

public:
    explicit FindBar(ScreenSearch* search, QWidget* parent = nullptr);

    // Shows the bar with the field focused and its text selected.
    void open();
    QLineEdit* field() const { return m_field; }
    // "3/17"; empty without a query.
    QString countText() const;

signals:
    // The user closed the bar; the screen gives the focus back to the terminal.
    void closed();
    // The user moved to another match (the screen scrolls to it).
    void moved();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateCount();
    void close();
    // Handles the bar's own keys; false for any other key.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);

    QPointer<ScreenSearch> m_search;
    QLineEdit* m_field = nullptr;
    QLabel* m_count = nullptr;
    QToolButton* m_caseButton = nullptr;
};
