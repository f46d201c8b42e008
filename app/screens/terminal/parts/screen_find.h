#pragma once

#include <QObject>
#include <QPointer>

class FindBar;
class KeyMap;
class ScreenSearch;
class TerminalFocus;
class TerminalProvider;
class TerminalView;

// Find over the terminal: the search, its marks over the view, the bar and
// the scroll to the current match.
class ScreenFind : public QObject {
    Q_OBJECT

public:
    // Carries out the key map's find command.
    ScreenFind(TerminalProvider* model, TerminalView* view, KeyMap* keys, TerminalFocus* focus,
               QObject* parent);

    // Opens the find bar over the terminal (Ctrl+F).
    void openFindBar();
    // Scrolls the terminal so that the current match is in view.
    void scrollToCurrentMatch();
    ScreenSearch* screenSearch() const { return m_screenSearch; }
    FindBar* findBar() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeFindBar();

    QPointer<TerminalProvider> m_model;
    QPointer<TerminalView> m_view;
    KeyMap* m_keys;
    TerminalFocus* m_focus;
    ScreenSearch* m_screenSearch = nullptr;
    QPointer<FindBar> m_findBar;
    QPointer<QWidget> m_findBarHost;
};
