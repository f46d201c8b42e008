#pragma once

#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVariantAnimation;
class SettingsScreenState;
class TerminalProvider;

// The full page for the language-model settings: presets, the three fields, whether the
// assistant's commands wait for confirmation, a connection test, and Save / Cancel. The
// program's own settings are in the preferences dialog.
class SettingsScreen : public QWidget {
    Q_OBJECT

public:
    explicit SettingsScreen(TerminalProvider* sessionModel, QWidget* parent = nullptr);
    ~SettingsScreen() override;

    TerminalProvider* sessionModel() const { return m_sessionModel; }
    SettingsScreenState* state() const { return m_state; }
    // Leaves the page without saving.
    void closePage();

private:
    QWidget* buildTitleBar();
    QWidget* buildContent();
    // Shows the state's fields, test status and result.
    void refresh();
    void setSpinnerAngle(int degrees);

    TerminalProvider* m_sessionModel;
    SettingsScreenState* m_state = nullptr;
    QLineEdit* m_baseUrlField = nullptr;
    QLineEdit* m_apiKeyField = nullptr;
    QLineEdit* m_modelField = nullptr;
    QCheckBox* m_confirmBox = nullptr;
    QFrame* m_resultBox = nullptr;
    QLabel* m_resultIcon = nullptr;
    QLabel* m_resultText = nullptr;
    QPushButton* m_testButton = nullptr;
    QVariantAnimation* m_spinner = nullptr;
};
