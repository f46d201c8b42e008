#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

class QWidget;
class TerminalProvider;
class TerminalScreen;

// One work area: a session model and the screen that shows it. Owns both;
// the screen goes first, so it never outlives its model.
class Workspace : public QObject {
    Q_OBJECT

public:
    // The screen is made as a child of `screenParent` (where the app shows it).
    Workspace(std::unique_ptr<TerminalProvider> model, QWidget* screenParent,
              QObject* parent = nullptr);
    ~Workspace() override;

    TerminalProvider* model() const { return m_model.get(); }
    TerminalScreen* screen() const;

private:
    std::unique_ptr<TerminalProvider> m_model;
    QPointer<TerminalScreen> m_screen;
};
