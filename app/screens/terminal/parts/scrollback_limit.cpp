/*
 * Carries the scrollback line limit between the stored preference and the session model.
 * Construction starts load, which waits for the preferences and then applies the stored value;
 * change applies a new value first and stores it after the same wait. A stored value out of range
 * is replaced by the default, while one passed to change is moved to the nearest bound.
 */
#include "screens/terminal/parts/scrollback_limit.h"

#include <algorithm>

#include "providers/terminal_provider.h"
#include "services/preferences_store.h"

ScrollbackLimit::ScrollbackLimit(TerminalProvider* model, QObject* parent)
    : QObject(parent), m_model(model) {
    load();
}

qsizetype ScrollbackLimit::parse(const QString& stored) {
    bool ok = false;
    // " 5000 " gives 5000; "abc" and "500" both give the default, the latter for being under the
    // minimum.
    const qlonglong lines = stored.trimmed().toLongLong(&ok);
    if (!ok || lines < minimumLines || lines > maximumLines)
        return defaultLines;
    return qsizetype(lines);
}

qsizetype ScrollbackLimit::stored(const TerminalProvider& model) {
    if (!model.prefs())
        return defaultLines;
    const std::optional<QString> text = model.prefs()->getString(preferenceKey);
    return text ? parse(*text) : defaultLines;
}

QCoro::Task<void> ScrollbackLimit::load() {
    // A local copy, so nothing after the wait reads a member of this object, which may have been
    // destroyed.
    QPointer<TerminalProvider> model = m_model;
    if (!model)
        co_return;
    co_await model->preferencesLoaded();
    if (!model)
        co_return;
    const qsizetype lines = stored(*model);
    if (lines != model->buffer().lineLimit())
        model->setScrollbackLimit(lines, bytes);
}

QCoro::Task<void> ScrollbackLimit::change(QPointer<TerminalProvider> model, qsizetype lines) {
    if (!model)
        co_return;
    // 500 becomes 1,000 and 2,000,000 becomes 1,000,000.
    lines = std::clamp(lines, minimumLines, maximumLines);
    model->setScrollbackLimit(lines, bytes);
    co_await model->preferencesLoaded();
    if (!model || !model->prefs())
        co_return;
    try {
        co_await model->prefs()->setString(preferenceKey, QString::number(lines));
    } catch (const PreferencesStoreError& error) {
        // Applied for this run; the next start keeps what was stored before.
        qWarning("The scrollback limit was not stored: %s", error.what());
    }
}
