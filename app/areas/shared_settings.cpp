/*
 * Carries a change of the shared settings from the model where it was made to the other followed
 * models. A model joins once its preferences are loaded, and the first to do so supplies the
 * shared values. From then on its changed signal leads to changed(), which compares the model's
 * present values with those last seen in it and with the shared ones, takes over what is new and
 * lets bringUpToDate() write it into the others. Font size takes a separate path through
 * zoomChanged().
 */
#include "areas/shared_settings.h"

#include <QCoroTask>

namespace {

// The result points into the given list, so it holds only while that list stays alive and
// unmodified.
const SavedAccount* named(const QList<SavedAccount>& accounts, const QString& name) {
    for (const SavedAccount& account : accounts) {
        if (account.name() == name)
            return &account;
    }
    return nullptr;
}

// The guarded pointers are parameters, so the coroutine keeps its own copies and sees after the
// wait whether either object has been destroyed; `then` captures the settings object bare and
// relies on that test.
QCoro::Task<void> whenLoaded(QPointer<TerminalProvider> model, QPointer<SharedSettings> settings,
                             std::function<void(TerminalProvider*)> then) {
    co_await model->preferencesLoaded();
    if (model && settings)
        then(model);
}

} // namespace

SharedSettings::SharedSettings(QObject* parent) : QObject(parent) {}

SharedSettings::Values SharedSettings::valuesOf(const TerminalProvider* model) {
    // Copies that share their data: this runs at every change of a model.
    return {model->accountRecords(),     model->shortcuts(),
            model->llmConfig(),          model->confirmAssistantCommands(),
            model->buffer().lineLimit(), model->buffer().byteLimit()};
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
    // Both tests are needed: a value equal to `seen` did not move in this model, and one equal to
    // m_shared has nothing to spread.
    if (now.accounts != seen.accounts && now.accounts != m_shared->accounts) {
        m_shared->accounts = now.accounts;
        moved = true;
    }
    if (now.shortcuts != seen.shortcuts && now.shortcuts != m_shared->shortcuts) {
        m_shared->shortcuts = now.shortcuts;
        moved = true;
    }
    // An absent configuration is not spread, so a model without one cannot clear the shared one.
    if (now.llmConfig != seen.llmConfig && now.llmConfig && now.llmConfig != m_shared->llmConfig) {
        m_shared->llmConfig = now.llmConfig;
        moved = true;
    }
    if (now.confirm != seen.confirm && now.confirm != m_shared->confirm) {
        m_shared->confirm = now.confirm;
        moved = true;
    }
    // Lines and bytes are compared as a pair because setScrollbackLimit() sets them together.
    const auto limit = [](const Values& values) {
        return std::pair(values.scrollbackLines, values.scrollbackBytes);
    };
    if (limit(now) != limit(seen) && limit(now) != limit(*m_shared)) {
        m_shared->scrollbackLines = now.scrollbackLines;
        m_shared->scrollbackBytes = now.scrollbackBytes;
        moved = true;
    }
    // Stored even when nothing moved, so the next call compares with the values of this one.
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
    // A snapshot from before the writes: the loops below run over these lists while the model's
    // own ones change.
    const Values now = valuesOf(model);
    // Accounts: by name; the records of the model that changed them, as they are.
    if (now.accounts != shared.accounts) {
        for (const SavedAccount& account : now.accounts) {
            if (!named(shared.accounts, account.name()))
                model->deleteAccount(account.name());
        }
        for (const SavedAccount& account : shared.accounts) {
            const SavedAccount* mine = named(now.accounts, account.name());
            if (mine && *mine == account)
                continue;
            model->saveAccountRecord(account);
        }
    }
    if (now.shortcuts != shared.shortcuts) {
        const auto label = [](const TerminalProvider::Shortcut& s) {
            return s.value(QStringLiteral("label"));
        };
        const auto cmd = [](const TerminalProvider::Shortcut& s) {
            return s.value(QStringLiteral("cmd"));
        };
        // Surplus entries go from the end, so the lower indexes stay valid: with 5 here and 3
        // shared, 4 and then 3 are deleted. With 2 here and 3 shared, 0 and 1 are compared and the
        // third is added.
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
    if (now.scrollbackLines != shared.scrollbackLines ||
        now.scrollbackBytes != shared.scrollbackBytes)
        model->setScrollbackLimit(shared.scrollbackLines, shared.scrollbackBytes);
    m_seen[model] = shared;
}

void SharedSettings::zoomChanged(int pixels) {
    // This test ends the round trip: the signal sets each connected zoom, and a zoom that reports
    // the same size back stops here.
    if (pixels == m_fontPixels)
        return;
    m_fontPixels = pixels;
    emit fontPixelsChanged(pixels);
}
