#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "providers/terminal_provider.h"

class QLabel;
class QPushButton;
class QVBoxLayout;
class ShortcutSheetState;

// The sheet of saved shortcut commands as chips: a tap runs one; the edit
// mode adds, edits, deletes and restores the defaults.
class ShortcutSheet : public QWidget {
    Q_OBJECT

public:
    ShortcutSheet(TerminalProvider* sessionModel, std::function<void(QString)> onSelect,
                  QWidget* parent = nullptr);

    ShortcutSheetState* state() const { return m_state; }

protected:
    // F1 to F12 run shortcuts 1 to 12 as a tap on their chip does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Rebuilds the header texts and the body from the model and the state.
    void rebuild();
    QWidget* buildChips(const QList<TerminalProvider::Shortcut>& shortcuts, bool editing);
    QWidget* buildEmptyNotice();
    QWidget* buildChip(const TerminalProvider::Shortcut& shortcut, qsizetype index, bool editing);

    QPointer<TerminalProvider> m_sessionModel;
    std::function<void(QString)> m_onSelect;
    ShortcutSheetState* m_state = nullptr;
    QPushButton* m_editButton = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QWidget* m_body = nullptr;
};
