#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

#include "actions/key_map.h"

class MiniIconButton;
class QAction;
class QWidget;
class TerminalProvider;
class SelectionClipboard;

// The app bar and the toolbar of the main screen: built from the model and
// the key map, kept up to date on every change; their buttons run the key
// map's commands.
class ScreenBars : public QObject {
    Q_OBJECT

public:
    // Carries out the key map's assistant-mode command.
    ScreenBars(TerminalProvider* model, KeyMap* keys, SelectionClipboard* selection,
               QObject* parent);

    QWidget* buildAppBar();
    QWidget* buildToolbar();
    QWidget* buildAppBarTitle(TerminalProvider* sessionModel);
    static MiniIconButton* buildMiniIconButton(bool enabled, const QString& icon,
                                               std::function<void()> onTap, const QString& tooltip,
                                               std::optional<QColor> iconColor = std::nullopt);
    QWidget* buildAiModeSwitch(TerminalProvider* sessionModel);
    QWidget* buildAppBarActions(TerminalProvider* sessionModel);

private:
    // Runs `apply` now and on every model or selection change while `context` lives.
    void follow(TerminalProvider* sessionModel, QObject* context, std::function<void()> apply);
    QAction* command(KeyMap::Command id) const;

    QPointer<TerminalProvider> m_model;
    KeyMap* m_keyMap;
    SelectionClipboard* m_selection;
};
