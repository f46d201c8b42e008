#pragma once

// The main screen's state object: builds the screen from its parts and wires
// them to each other and to the session model. The work is the parts':
//   KeyInput (keys, input method), SelectionClipboard (selection, clipboard,
//   menu), LineSubmit (Enter and the send button), ScreenFind, ViewFollow
//   (scroll following, zoom), ScreenSheets (sheets, dialogs, pages),
//   ScreenSave, TerminalFocus; KeyMap holds every command. The app bar and
//   the toolbar are the window's and act on this screen through its KeyMap
//   while it is in front.

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "providers/terminal_provider.h"
#include "view/terminal_highlighter.h"

class FindBar;
class KeyInput;
class KeyMap;
class LineSubmit;
class QWidget;
class RecordPanel;
class ScreenFind;
class ScreenSave;
class ScreenSearch;
class ScreenSheets;
class TerminalFocus;
class SelectionClipboard;
class TerminalView;
class TerminalZoom;
class ViewFollow;

class TerminalScreenState : public QObject {
    Q_OBJECT

public:
    // Builds the screen of `model` into `screen`.
    TerminalScreenState(QWidget* screen, TerminalProvider* model);
    ~TerminalScreenState() override;

    QWidget* screen() const { return m_screen; }
    TerminalProvider* terminalProvider() const { return m_terminalProvider; }

    // ---- the parts -------------------------------------------------------
    KeyMap* keyMap() const { return m_keyMap; }
    TerminalFocus* focus() const { return m_focus; }
    SelectionClipboard* selection() const { return m_selection; }
    KeyInput* input() const { return m_input; }
    LineSubmit* submit() const { return m_submit; }
    ScreenFind* find() const { return m_find; }
    ViewFollow* follow() const { return m_follow; }
    ScreenSheets* sheets() const { return m_sheets; }
    ScreenSave* save() const { return m_save; }
    TerminalView* terminalView() const { return m_view; }
    RecordPanel* recordPanel() const { return m_recordPanel; }

    // ---- the terminal area ----------------------------------------------
    QPointF calculateCursorPosition(const QString& text, qsizetype cursorOffset) const;
    // Height available to the terminal area at its last layout.
    double viewportHeight() const;
    // Opens a web link; `shown` is the text the link shows (its label), and
    // a link that may lie about its target asks first.
    QCoro::Task<void> launchUrl(QString url, QString shown = {});
    void onTerminalProviderNotify();
    // Shows the model's one-time warning, if any, while the screen is in
    // sight; out of sight it waits, so no notice over a page is lost.
    void showPendingWarning();
    static QList<StyledRun> buildTextSpan(const QString& text);
    static QList<StyledRun> highlightLine(const QString& line);
    static QList<StyledRun> highlightBareUrls(const QString& line);
    static QList<StyledRun> highlightMarkdownLinkLine(const QString& line);
    static QList<StyledRun> highlightFlightLine(const QString& line);

    // ---- operations of the parts, by their old names ---------------------
    void ensureFocus();
    bool hasTerminalSelection() const;
    void sendAiMessage();
    void submitLine();
    void showShortcutDialog();
    void showHistoryDialog();
    void showConnectDialog();
    void scrollCursorToComfort();
    void doScrollCursorToComfort(double fraction);
    void scrollHorizontalToShowCursor();
    ScreenSearch* screenSearch() const;
    FindBar* findBar() const;
    TerminalZoom* terminalZoom() const;
    static QString defaultSavePath(const QDateTime& now);

signals:
    // Something the screen shows changed outside the model (the selection).
    void stateChanged();

private:
    void build();
    QWidget* buildViewportArea(QWidget* parent);

    QPointer<QWidget> m_screen;
    QPointer<TerminalProvider> m_terminalProvider;
    TerminalView* m_view = nullptr;
    QWidget* m_frameProbe = nullptr;
    KeyMap* m_keyMap = nullptr;
    TerminalFocus* m_focus = nullptr;
    SelectionClipboard* m_selection = nullptr;
    ViewFollow* m_follow = nullptr;
    LineSubmit* m_submit = nullptr;
    KeyInput* m_input = nullptr;
    ScreenFind* m_find = nullptr;
    ScreenSheets* m_sheets = nullptr;
    ScreenSave* m_save = nullptr;
    RecordPanel* m_recordPanel = nullptr;
    qint64 m_lastScrollToCursorTick = 0;
    qint64 m_lastClearNonce = 0;
};
