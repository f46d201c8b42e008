#pragma once

#include <QColor>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "actions/key_map.h"

class MiniIconButton;
class QAction;
class QSpinBox;
class QWidget;
class TerminalProvider;

// The app bar and the toolbar of the main window: built once from a key map
// whose commands act on the area in front, they show that area's session
// model and follow it on every change; setModel points them at another one.
class ScreenBars : public QObject {
    Q_OBJECT

public:
    // `keys`: the commands the buttons run; their enabled state (copy) is shown too.
    ScreenBars(KeyMap* keys, QObject* parent);

    // The model the bars show from now on; none shows them disconnected.
    void setModel(TerminalProvider* model);
    TerminalProvider* model() const;

    // Each is made as a child of `parent`, where it is shown.
    QWidget* buildAppBar(QWidget* parent = nullptr);
    QWidget* buildToolbar(QWidget* parent = nullptr);
    QWidget* buildAppBarTitle(QWidget* parent);
    static MiniIconButton* buildMiniIconButton(bool enabled, const QString& icon,
                                               std::function<void()> onTap, const QString& tooltip,
                                               QWidget* parent,
                                               std::optional<QColor> iconColor = std::nullopt);
    QWidget* buildAiModeSwitch(QWidget* parent);
    // The account and AI settings buttons, and the menu button ("更多").
    QWidget* buildAppBarActions(QWidget* parent);

private:
    struct Follower {
        QPointer<QObject> context;
        std::function<void()> apply;
    };
    // What the bars show; a change of the model that leaves it alone (a typed
    // character) reconfigures nothing.
    struct Shown {
        bool connected = false;
        QStringList pending;
        bool configured = false;
        QString llmModel;
        bool aiMode = false;
        bool copyEnabled = false;
        QString copyText;
        QString pasteText;
        bool operator==(const Shown&) const = default;
    };
    Shown shown() const;
    void refreshIfChanged();
    // Runs `apply` now and on every change of the model shown, or of a
    // command's state, while `context` lives.
    void follow(QObject* context, std::function<void()> apply);
    void refresh();
    void bindSeats(QSpinBox* box);
    QAction* command(KeyMap::Command id) const;

    QPointer<TerminalProvider> m_model;
    QMetaObject::Connection m_modelLink;
    KeyMap* m_keyMap;
    std::vector<Follower> m_followers;
    std::optional<Shown> m_shown;
};
