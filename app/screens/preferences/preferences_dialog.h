#pragma once

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QListWidget;
class QStackedWidget;
class PreferencesState;
class ProxySection;
class ScrollbackSection;
class SessionLogSection;
class TerminalProvider;

// "首选项": the program's own settings, a page each (network proxy, session
// log, screen, language). OK applies and closes, Apply applies and stays,
// Cancel drops the edits; nothing is stored before OK or Apply.
class PreferencesDialog : public QDialog {
    Q_OBJECT

public:
    explicit PreferencesDialog(TerminalProvider* model, QWidget* parent = nullptr);

    // Opens a dialog over `parent`'s window, or raises the one already open there.
    static PreferencesDialog* showFor(TerminalProvider* model, QWidget* parent);

    PreferencesState* state() const { return m_state; }

    void accept() override;

private:
    QWidget* buildLanguagePage();
    void addPage(const QString& title, const QString& objectName, QWidget* content);
    // Applies; closes after when `close` is set and all was stored.
    void applyAndMaybeClose(bool close);
    void refresh();

    PreferencesState* m_state = nullptr;
    QListWidget* m_pageList = nullptr;
    QStackedWidget* m_pages = nullptr;
    ProxySection* m_proxySection = nullptr;
    SessionLogSection* m_sessionLogSection = nullptr;
    ScrollbackSection* m_scrollbackSection = nullptr;
    QComboBox* m_languageChoice = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};
