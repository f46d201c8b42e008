#pragma once

#include "desk/desk.h"
#include "models/llm_config.h"
#include "services/chat_api_client.h"
#include "services/orvex_api_client.h"
#include "session/assistant_turn.h"
#include "session/gateway_session.h"
#include "session/saved_account.h"
#include "text/terminal_buffer.h"
#include "text/terminal_text_source.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

class PreferencesStore;
class CredentialStore;

// The session model: screen text and cursor, connection, history, saved
// shortcuts and accounts, assistant state. Views read it and repaint on changed().
class TerminalProvider : public TerminalTextSource {
    Q_OBJECT

public:
    using Shortcut = QMap<QString, QString>; // keys "label" and "cmd"
    using Account = nlohmann::ordered_json;  // one saved account object

    // One edit of terminalContent (the buffer's journal entry).
    using TextEdit = TerminalBuffer::Edit;

    // A command (or an assistant request) sent whose answer has not arrived yet.
    using PendingCommand = GatewaySession::InFlight;

    // Where the model talks to and stores into; tests and tools pass their own.
    struct Environment {
        QString gatewayUrl;
        std::shared_ptr<PreferencesStore> preferences;                 // null: the platform store
        std::shared_ptr<CredentialStore> credentials;                  // null: the platform store
        std::chrono::milliseconds adTimeout = std::chrono::seconds(5); // banner request limit
        // What the work areas share; null: a desk of this model's own on the
        // two stores above.
        std::shared_ptr<Desk> desk = nullptr;
    };

    TerminalProvider();
    explicit TerminalProvider(Environment environment, QObject* parent = nullptr);
    ~TerminalProvider() override;

    // --- read access (fields) ------------------------------------------------
    const TerminalBuffer& buffer() const override { return m_buffer; }
    const QString& terminalContent() const { return m_buffer.text(); }
    qsizetype cursorOffset() const { return m_buffer.cursor(); }
    bool isConnected() const { return m_gateway->isConnected(); }
    const std::optional<QString>& sessionId() const { return m_gateway->sessionId(); }
    qint64 scrollToCursorTick() const { return m_scrollToCursorTick; }
    qint64 terminalClearNonce() const { return m_terminalClearNonce; }
    QStringList commandHistory() const { return m_gateway->history(); } // copy
    const QString& host() const { return m_host; }
    qint64 port() const { return m_port; }
    const QString& username() const { return m_username; }
    const QString& password() const { return m_password; }
    bool ssl() const { return m_ssl; }
    QList<Account> savedAccounts() const; // copy
    // The saved accounts as typed records, for the screens; a copy.
    QList<SavedAccount> accountRecords() const { return m_desk->accounts().records(); }
    const std::optional<QString>& currentAccountName() const { return m_currentAccountName; }
    // Who the session is for: the chosen account's name, or user@host; empty
    // for neither (the session log and printed pages name it).
    QString accountLabel() const;
    bool insertMode() const { return m_insertMode; }
    QList<Shortcut> shortcuts() const { return m_desk->shortcuts().list(); } // copy
    bool aiMode() const { return m_aiMode; }
    const std::optional<LlmConfig>& llmConfig() const { return m_desk->assistant().llmConfig(); }
    ChatApiClient* chatApiClient() const { return m_chatApiClient.get(); }
    OrvexApiClient& apiClient() const { return *m_apiClient; }
    const GatewaySession& gateway() const { return *m_gateway; }
    // Oldest first; a snapshot.
    QList<PendingCommand> pendingCommands() const;
    // The command line holding `offset` was sent and its answer is still out.
    bool isLinePending(qsizetype offset) const;
    // A connect is waiting for the gateway.
    bool isConnecting() const { return m_gateway->isConnecting(); }
    // A disconnect of the current session is on its way.
    bool isDisconnecting() const { return m_gateway->isClosing(); }
    // The assistant's commands wait for the operator instead of running at once.
    bool confirmAssistantCommands() const { return m_desk->assistant().confirmCommands(); }
    // Proposed commands not yet placed on a prompt line, next first.
    const QStringList& proposedCommands() const { return m_assistant.waiting(); }
    // The line holding `offset` carries the proposed command placed last.
    bool isProposalLine(qsizetype offset) const;

    // Text edit journal for views.
    quint64 textRevision() const { return m_buffer.revision(); }
    // Edits after `revision`, oldest first; nullopt when the journal no longer
    // reaches back that far (the view then rebuilds everything).
    std::optional<QList<TextEdit>> editsSince(quint64 revision) const {
        return m_buffer.editsSince(revision);
    }

    // A one-time warning for the screens (e.g. the credential store is
    // unavailable); taking it clears it.
    std::optional<QString> takePendingWarning();

    // --- line editing ---------------------------------------------------------
    void insertAtCursor(const QString& text);
    void newlineAtCursor();
    void backspace();
    void deleteAtCursor();
    void moveCursor(qsizetype delta);
    void moveCursorVertical(qsizetype delta);
    void moveCursorToLineStart();
    void moveCursorToLineEnd();
    void setCursorOffset(qsizetype offset);
    void insertPrompt();
    void toggleInsertMode();
    void clearTerminal();
    // Places `entry` behind an empty prompt without sending it, for the
    // operator to check and send: on the prompt line the cursor stands on when
    // nothing is typed there yet, else on a fresh prompt line, so typed text
    // stays. The cursor ends behind the entry.
    void placeEntry(const QString& entry);

    // --- commands -----------------------------------------------------------
    QCoro::Task<void> sendCommand();
    void clearHistory();

    // --- connection ---------------------------------------------------------
    void setConnectionParams(const QString& host, qint64 port, const QString& username,
                             const QString& password, bool ssl);
    QCoro::Task<bool> connect();
    QCoro::Task<void> disconnect();

    // --- saved shortcuts and accounts ---------------------------------------
    QCoro::Task<void> addShortcut(QString label, QString cmd);
    QCoro::Task<void> updateShortcut(qsizetype index, QString label, QString cmd);
    QCoro::Task<void> deleteShortcut(qsizetype index);
    QCoro::Task<void> resetShortcuts();
    QCoro::Task<void> addAccount(QString name, QString host, qint64 port, QString username,
                                 QString password, bool ssl);
    // Saves `record` as it stands, its time of making included, in place of
    // the account of the same name (another area's copy of it, say).
    QCoro::Task<void> saveAccountRecord(SavedAccount record);
    QCoro::Task<void> deleteAccount(QString name);
    void switchToAccount(const QString& name);
    static QList<Shortcut> defaultShortcuts();

    // Completes once initializePreferences has finished (tests, tools).
    QCoro::Task<void> preferencesLoaded();
    // The stores, through the desk.
    PreferencesStore* prefs() const { return m_desk->prefs(); }
    CredentialStore* credentials() const { return m_desk->credentials(); }
    // What this model shares with the other work areas.
    Desk* desk() const { return m_desk.get(); }

    // --- language-model settings --------------------------------------------
    void setLlmConfig(LlmConfig config);

    // --- assistant ----------------------------------------------------------
    // `requestPrompt`: the ">" of the line the request was typed on, which
    // counts as pending until the assistant has answered; -1 for none.
    QCoro::Task<void> sendChatMessage(QString message, qsizetype requestPrompt = -1);
    QCoro::Task<void> sendDirectCommand(QString command);
    void toggleAiMode();
    // Kept in the preferences; off runs the assistant's commands at once.
    QCoro::Task<void> setConfirmAssistantCommands(bool on);
    // Drops the proposals still waiting; the placed one goes too while it is
    // as placed (an edited line is the operator's). False when none waited.
    bool dropProposedCommands();

    // --- retiring -----------------------------------------------------------
    // The area is closing: from now on no command, assistant command or
    // proposal runs or is placed; what is already out may still answer, and
    // disconnect still works. Proposals still waiting go.
    void retire();
    bool isRetired() const { return m_retired; }

    // --- scrollback ---------------------------------------------------------
    // The most the screen keeps; older whole lines go once the text would
    // pass either bound. Zero or less: no bound of that kind.
    void setScrollbackLimit(qsizetype lines, qsizetype bytes);

signals:
    // What happened in this session, for observers such as the session log;
    // each comes once, after the model has changed.
    void commandSent(const QString& command);     // a host command went out
    void outputWritten(const QString& text);      // text written into the screen as an answer
    void assistantAsked(const QString& request);  // the operator's request, no screen text
    void assistantAnswered(const QString& reply); // the assistant's reply as shown
    void sessionOpened(const QString& sessionId);
    void sessionClosed(const QString& sessionId);

    // What changed, beside the one changed() that follows every change, for
    // screens that need not rebuild on every key press.
    void connectionChanged(); // connected, disconnected, a connect started or ended
    void cleared();           // the screen was cleared
    void shortcutsChanged();  // the shared shortcut list
    void accountsChanged();   // the shared saved accounts or this area's current one
    void llmConfigChanged();  // the shared language-model settings or the confirm switch

private:
    friend class TerminalProviderInternals; // module-internal helpers for tests

    // line editing (terminal_line_editing.cpp)
    void notify();

    // output helpers, internal to the module; none of them notifies
    void appendContent(const QString& text);
    void appendResponseText(const QString& text, bool wrap);
    void appendPrompt();
    void appendRawContent(const QString& text);
    void bumpScrollToCursor();
    // The steps typed and direct commands share: history, the local clear
    // command, the gateway request. While the request is out the command is
    // pending on the line of `promptOffset`; that is notified once when it is
    // sent. Empty when nothing was sent (cleared locally, or the model went
    // away meanwhile).
    QCoro::Task<std::optional<CommandResponse>> runCommand(QString command, qsizetype promptOffset);
    // Writes the line a refused command gets, and returns it.
    QString appendCommandError(const CommandResponse& response);

    // saved settings (terminal_settings.cpp)
    void followDesk();
    QCoro::Task<void> initializePreferences();
    void loadAccount(const QString& name);
    QCoro::Task<void> waitForPrefs();
    void ensureChatClient();
    void renewChatClient();
    void applyScrollbackLimit();

    Environment m_environment;
    std::shared_ptr<Desk> m_desk; // shared settings; outlives the model's requests

    // fields, in declaration order of the session model
    std::shared_ptr<OrvexApiClient> m_apiClient; // shared with requests that outlive the model
    TerminalBuffer m_buffer;                     // the screen text and its cursor
    // The connection, commands in flight and history.
    std::unique_ptr<GatewaySession> m_gateway;
    AssistantTurn m_assistant{m_buffer}; // the proposals waiting for the operator
    qint64 m_scrollToCursorTick = 0;
    QString m_host = QStringLiteral("localhost");
    qint64 m_port = 9000;
    QString m_username;
    QString m_password;
    bool m_ssl = false;
    std::optional<QString> m_currentAccountName; // this area's choice
    bool m_insertMode = true;
    bool m_aiMode = false;
    std::unique_ptr<ChatApiClient> m_chatApiClient;
    qint64 m_terminalClearNonce = 0;

    // support
    bool m_preferencesLoaded = false;
    std::optional<QString> m_pendingWarning;
    QPromise<void> m_preferencesReady; // finished with initializePreferences
    bool m_retired = false;            // terminal_retire.cpp
};
