#include "areas/shared_settings.h"

#include <QCoroTask>

namespace {

using Account = TerminalProvider::Account;

QString text(const Account& account, const char* key) {
    const auto it = account.find(key);
    return it != account.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                  : QString();
}

qint64 portOf(const Account& account) {
    const auto it = account.find("port");
    return it != account.end() && it->is_number_integer() ? it->get<qint64>() : 9000;
}

bool sslOf(const Account& account) {
    const auto it = account.find("ssl");
    return it != account.end() && it->is_boolean() && it->get<bool>();
}

// Each model stamps a record with the time it made it; that does not make it another record.
QList<Account> withoutTimes(QList<Account> accounts) {
    for (Account& account : accounts)
        account.erase("createdAt");
    return accounts;
}

const Account* named(const QList<Account>& accounts, const QString& name) {
    for (const Account& account : accounts) {
        if (text(account, "name") == name)
            return &account;
    }
    return nullptr;
}

QCoro::Task<void> whenLoaded(QPointer<TerminalProvider> model, QPointer<SharedSettings> settings,
                             std::function<void(TerminalProvider*)> then) {
    co_await model->preferencesLoaded();
    if (model && settings)
        then(model);
}

} // namespace

SharedSettings::SharedSettings(QObject* parent) : QObject(parent) {}

SharedSettings::Values SharedSettings::valuesOf(const TerminalProvider* model) {
    return {withoutTimes(model->savedAccounts()), model->shortcuts(), model->llmConfig(),
            model->confirmAssistantCommands()};
}

void SharedSettings::add(TerminalProvider* model) {
    whenLoaded(model, this, [this](TerminalProvider* loadedModel) { loaded(loadedModel); });
}

void SharedSettings::remove(TerminalProvider* model) {
    m_models.removeAll(model);
    m_seen.remove(model);
    disconnect(model, nullptr, this, nullptr);
}

void SharedSettings::loaded(TerminalProvider* model) {
    m_models.append(model);
    m_seen.insert(model, valuesOf(model));
    if (!m_shared)
        m_shared = valuesOf(model);
    else
        bringUpToDate(model);
    connect(model, &TerminalProvider::changed, this, [this, model] { changed(model); });
}

// The model whose values moved away from what it had is where the operator
// changed them; the others follow. A model that is only catching up shows no
// change of its own: it is marked as seen with the shared values at once.
void SharedSettings::changed(TerminalProvider* model) {
    if (!m_shared)
        return;
    const Values now = valuesOf(model);
    Values& seen = m_seen[model];
    bool moved = false;
    if (now.accounts != seen.accounts && now.accounts != m_shared->accounts) {
        m_shared->accounts = now.accounts;
        moved = true;
    }
    if (now.shortcuts != seen.shortcuts && now.shortcuts != m_shared->shortcuts) {
        m_shared->shortcuts = now.shortcuts;
        moved = true;
    }
    if (now.llmConfig != seen.llmConfig && now.llmConfig && now.llmConfig != m_shared->llmConfig) {
        m_shared->llmConfig = now.llmConfig;
        moved = true;
    }
    if (now.confirm != seen.confirm && now.confirm != m_shared->confirm) {
        m_shared->confirm = now.confirm;
        moved = true;
    }
    seen = now;
    if (!moved)
        return;
    for (const QPointer<TerminalProvider>& other : std::as_const(m_models)) {
        if (other && other != model)
            bringUpToDate(other);
    }
}

void SharedSettings::bringUpToDate(TerminalProvider* model) {
    const Values& shared = *m_shared;
    const Values now = valuesOf(model);
    // Accounts: by name; the full records of the model that changed them.
    if (now.accounts != shared.accounts) {
        for (const Account& account : now.accounts) {
            const QString name = text(account, "name");
            if (!named(shared.accounts, name))
                model->deleteAccount(name);
        }
        for (const Account& account : shared.accounts) {
            const QString name = text(account, "name");
            const Account* mine = named(now.accounts, name);
            if (mine && *mine == account)
                continue;
            model->addAccount(name, text(account, "host"), portOf(account),
                              text(account, "username"), text(account, "password"), sslOf(account));
        }
    }
    if (now.shortcuts != shared.shortcuts) {
        const auto label = [](const TerminalProvider::Shortcut& s) {
            return s.value(QStringLiteral("label"));
        };
        const auto cmd = [](const TerminalProvider::Shortcut& s) {
            return s.value(QStringLiteral("cmd"));
        };
        qsizetype size = now.shortcuts.size();
        while (size > shared.shortcuts.size())
            model->deleteShortcut(--size);
        for (qsizetype i = 0; i < shared.shortcuts.size(); ++i) {
            const auto& wanted = shared.shortcuts[i];
            if (i >= size)
                model->addShortcut(label(wanted), cmd(wanted));
            else if (now.shortcuts[i] != wanted)
                model->updateShortcut(i, label(wanted), cmd(wanted));
        }
    }
    if (shared.llmConfig && now.llmConfig != shared.llmConfig)
        model->setLlmConfig(*shared.llmConfig);
    if (now.confirm != shared.confirm)
        model->setConfirmAssistantCommands(shared.confirm);
    m_seen[model] = shared;
}

void SharedSettings::zoomChanged(int pixels) {
    if (pixels == m_fontPixels)
        return;
    m_fontPixels = pixels;
    emit fontPixelsChanged(pixels);
}
