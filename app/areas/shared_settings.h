#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <optional>

#include "providers/terminal_provider.h"

// Keeps what the work areas share the same in each area's session model: the
// saved accounts and shortcuts, the language-model settings, the assistant's
// confirmation switch, the scrollback limit and the terminal font size. The store holds each once;
// a change made through one area's model reaches the others through their own
// operations, which write the same value again (one write, by the debounced
// writer).
class SharedSettings : public QObject {
    Q_OBJECT

public:
    explicit SharedSettings(QObject* parent = nullptr);

    // Follows `model` once its stored settings are loaded; it then takes what
    // changed meanwhile.
    void add(TerminalProvider* model);
    void remove(TerminalProvider* model);

    // The font size of every area's terminal; the areas' zoom parts report here.
    void zoomChanged(int pixels);
    int fontPixels() const { return m_fontPixels; }

signals:
    void fontPixelsChanged(int pixels);

private:
    struct Values {
        QList<SavedAccount> accounts;
        QList<TerminalProvider::Shortcut> shortcuts;
        std::optional<LlmConfig> llmConfig;
        bool confirm = false;
        qsizetype scrollbackLines = 0;
        qsizetype scrollbackBytes = 0;
    };
    static Values valuesOf(const TerminalProvider* model);
    void loaded(TerminalProvider* model);
    void changed(TerminalProvider* model);
    void bringUpToDate(TerminalProvider* model);

    QList<QPointer<TerminalProvider>> m_models; // loaded and followed
    QHash<const TerminalProvider*, Values> m_seen;
    std::optional<Values> m_shared;
    int m_fontPixels = 0;
};
