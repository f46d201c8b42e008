#pragma once

#include <QFrame>
#include <QPointer>

class QLabel;
class QLineEdit;
class QToolButton;
class KeyMap;
class ScreenSearch;

// The find bar over the terminal: query field, match count, previous, next,
// case switch and close. Enter goes to the next match, Shift+Enter to the
// previous one; F3, Shift+F3 and Escape are the key map's commands.
class FindBar : public QFrame {
    Q_OBJECT

public:
    FindBar(ScreenSearch* search, KeyMap* keys, QWidget* parent = nullptr);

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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateCount();
    void close();
    // To the next match (or the previous one) while the bar is open.
    void step(bool forwards);

    QPointer<ScreenSearch> m_search;
    QPointer<KeyMap> m_keys;
    QLineEdit* m_field = nullptr;
    QLabel* m_count = nullptr;
    QToolButton* m_caseButton = nullptr;
};
