#pragma once

#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVariantAnimation;
class ProxySection;
class SessionLogSection;
class SettingsScreenState;
class TerminalProvider;

// The full page for the language-model settings: presets, the three fields, whether the
// assistant's commands wait for confirmation, a connection test, the network proxy, the
// session log, Save / Cancel, and the interface language.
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
    // The interface language, stored for the next start.
    QWidget* buildLanguageChoice();
    // Shows the state's fields, test status and result.
    void refresh();
    void setSpinnerAngle(int degrees);

    TerminalProvider* m_sessionModel;
    SettingsScreenState* m_state = nullptr;
    QLineEdit* m_baseUrlField = nullptr;
    QLineEdit* m_apiKeyField = nullptr;
    QLineEdit* m_modelField = nullptr;
    QCheckBox* m_confirmBox = nullptr;
    ProxySection* m_proxySection = nullptr;
    SessionLogSection* m_sessionLogSection = nullptr;
    QFrame* m_resultBox = nullptr;
    QLabel* m_resultIcon = nullptr;
    QLabel* m_resultText = nullptr;
    QPushButton* m_testButton = nullptr;
    QVariantAnimation* m_spinner = nullptr;
};
