#pragma once

// The main screen's state object: every operation of the terminal screen
// lives here so tests can drive the behaviour without painting.
//
// Sections are owned by area; add private helpers inside your own section:
//   view, highlighting, keyboard, input method, clipboard, scroll, sendAiMessage
//   app bar and toolbar
//   sheets and account manager

#include <QColor>
#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "providers/terminal_provider.h"
#include "screens/terminal/terminal_highlighter.h"
#include "screens/terminal/terminal_screen.h"

class QKeyEvent;
class QWidget;
class QScrollBar;
class QVariantAnimation;
class QAction;
class TerminalView;
class MiniIconButton;
class ScreenSearch;
class FindBar;
class TerminalZoom;
class KeyMap;

class TerminalScreenState : public QObject {
    Q_OBJECT

public:
    explicit TerminalScreenState(TerminalScreen* screen);
    ~TerminalScreenState() override;

    TerminalScreen* screen() const { return m_screen; }
    // The session model taken from the surroundings (null before attachment).
    TerminalProvider* terminalProvider() const { return m_terminalProvider; }
    // The screen is still shown (deferred steps check this first).
    bool isShown() const;

    // ---- view, highlighting, cursor ------------------------------------
    // Builds the whole screen into `screen`: app bar, toolbar, terminal area.
    void build();
    QWidget* buildViewportArea(double keyboardInset);
    QPointF calculateCursorPosition(const QString& text, qsizetype cursorOffset) const;
    static QList<StyledRun> buildTextSpan(const QString& text);
    static QList<StyledRun> highlightLine(const QString& line);
    static QList<StyledRun> highlightBareUrls(const QString& line);
    static QList<StyledRun> highlightMarkdownLinkLine(const QString& line);
    static QList<StyledRun> highlightFlightLine(const QString& line);
    // Height available to the terminal area at its last layout.
    double viewportHeight() const;
    QCoro::Task<void> launchUrl(QString url);
    void onTerminalProviderNotify();
    // Attaches to the session model found in the surroundings.
    void attach();

    // ---- keyboard, input method, selection, clipboard -------------------
    // The terminal view's key handler: every key of one event is applied in
    // that event. False leaves the key to travel on (bindings, Tab, Escape).
    bool handleKeyEvent(QObject* focusNode, QKeyEvent* event);
    // An input method's commit: the replaced range (relative to the cursor,
    // within its line) goes, then `text` is one insertion at the cursor.
    void commitInputMethodText(const QString& text, int replacementStart, int replacementLength);
    // Gives the keyboard focus back to the terminal view and restarts the blink.
    void ensureFocus();
    void onTerminalTextSelectionChanged();
    void copyTerminalSelectionToClipboard(TerminalProvider* sessionModel);
    QCoro::Task<void> showContextMenu(QPoint position, TerminalProvider* sessionModel);
    void onTerminalClearedSyncSelection();
    // Selects the whole screen text (Ctrl+A, the menu's "全选"); Ctrl+C copies it.
    void selectAllTerminalText();
    // Reads the clipboard as plain text and inserts non-empty text at the cursor,
    // then ensureFocus (the paste key binding, the menu item and the app bar).
    QCoro::Task<void> pasteFromClipboard();
    bool hasTerminalSelection() const { return m_hasTerminalSelection; }

    // ---- cursor-following scroll ---------------------------------------
    void scrollCursorToComfort();
    void scrollCursorToComfortAfterCommand();
    void doScrollCursorToComfort(double fraction);
    void scrollHorizontalToShowCursor();

    // ---- assistant --------------------------------------------------------
    void sendAiMessage();

    // ---- sending a line ---------------------------------------------------
    // Enter and the send button, in both modes: a placed proposal runs as a
    // command, otherwise assistant mode asks the assistant.
    void submitLine();
    // Enter and the send button outside assistant mode: sends the command
    // line at the cursor unless it is still waiting for its answer.
    void sendCommandLine();
    // Shows the notice and returns true when the cursor's line is still pending.
    bool refuseIfLinePending();

    // ---- app bar and toolbar -------------------------------------------
    QWidget* buildAppBar();
    QWidget* buildToolbar();
    // Pushes the settings page above the terminal screen.
    void openSettings();
    QWidget* buildAppBarTitle(TerminalProvider* sessionModel);
    MiniIconButton* buildMiniIconButton(bool enabled, const QString& icon,
                                        std::function<void()> onTap, const QString& tooltip,
                                        std::optional<QColor> iconColor = std::nullopt);
    QWidget* buildAiModeSwitch(TerminalProvider* sessionModel);
    QWidget* buildAppBarActions(TerminalProvider* sessionModel);

    // ---- sheets and account manager ------------------------------------
    void showShortcutDialog();
    void showHistoryDialog();
    void showConnectDialog();

    // ---- operator conveniences (keys, find, zoom, saving) ------------------
    // Runs saved shortcut `index` (F1 = 0) as a tap on its chip does.
    void runShortcutKey(int index);
    // Asks where to save the screen text and writes it as UTF-8.
    QCoro::Task<void> saveScreen();
    // Opens the find bar over the terminal (Ctrl+F).
    void openFindBar();
    // Scrolls the terminal so that the current match is in view.
    void scrollToCurrentMatch();
    ScreenSearch* screenSearch() const { return m_screenSearch; }
    FindBar* findBar() const;
    TerminalZoom* terminalZoom() const { return m_terminalZoom; }
    KeyMap* keyMap() const { return m_keyMap; }
    // Where the save dialog starts: sablo-YYYYMMDD-HHMM.txt in the documents folder.
    static QString defaultSavePath(const QDateTime& now);

signals:
    // The screen rebuilds what depends on the state's own fields
    // (hasTerminalSelection); model changes come through the model's changed().
    void stateChanged();

private:
    QPointer<TerminalScreen> m_screen;
    QPointer<TerminalProvider> m_terminalProvider;
    bool m_hasTerminalSelection = false;

    // ---- view, highlighting, keyboard, input method, scroll: private -----
    // view and cursor-following scroll
    QPointer<QVariantAnimation> m_verticalScrollAnimation;
    QPointer<QVariantAnimation> m_horizontalScrollAnimation;
    // keyboard, input method, clipboard, cursor blink, attachment
    bool eventFilter(QObject* watched, QEvent* event) override;
    TerminalView* terminalView() const;
    void wireTerminalView();
    void restartCursorBlink();
    void showPendingWarning();
    void snapCursorToGrapheme();
    void endSelectionForTyping();
    // A one-pixel row whose repaint marks the next frame; watching the screen
    // or the terminal view would repaint all of the text just to wait a frame.
    QWidget* frameProbe() const;
    QWidget* buildFrameProbe();
    QPointer<QWidget> m_frameProbe;
    QVariantAnimation* m_cursorBlinkController = nullptr;
    bool m_removed = false;
    qint64 m_lastScrollToCursorTick = 0;
    qint64 m_lastClearNonce = 0;
    QMetaObject::Connection m_providerConnection;

    // ---- app bar and toolbar: private ------------------------------------
    // Runs `apply` now and on every model or state notification while `context` lives.
    void follow(TerminalProvider* sessionModel, QObject* context, std::function<void()> apply);

    // ---- sheets and account manager: private ----------------------------

    // ---- operator conveniences: private -----------------------------------
    void buildKeyBindings();
    // The find highlights and the first-run note over the terminal view.
    void buildViewLayers();
    // The view takes the zoom's size, now and on each change; Ctrl+wheel zooms.
    void connectZoom();
    void placeFindBar();
    KeyMap* m_keyMap = nullptr;
    ScreenSearch* m_screenSearch = nullptr;
    QPointer<FindBar> m_findBar;
    TerminalZoom* m_terminalZoom = nullptr;
    QPointer<QWidget> m_findBarHost;
};
