#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include "text/terminal_buffer.h"

class TerminalProvider;

// How much the screen keeps: the line limit the operator chose, kept in the
// preferences under its own key and applied to the session model once its
// settings have loaded. The byte bound is fixed.
class ScrollbackLimit : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype minimumLines = 1'000;
    static constexpr qsizetype maximumLines = 1'000'000;
    static constexpr qsizetype defaultLines = TerminalBuffer::defaultLineLimit;
    static constexpr qsizetype bytes = TerminalBuffer::defaultByteLimit;
    static inline const QString preferenceKey = QStringLiteral("scrollback_lines");

    // Reads the stored limit once the model's preferences are loaded.
    explicit ScrollbackLimit(TerminalProvider* model, QObject* parent = nullptr);

    // The stored text as a line limit; the default for anything else.
    static qsizetype parse(const QString& stored);
    // The limit stored in `model`'s preferences (the default when none is).
    static qsizetype stored(const TerminalProvider& model);
    // Applies `lines` (clamped to the range) to `model` at once and stores it.
    static QCoro::Task<void> change(QPointer<TerminalProvider> model, qsizetype lines);

private:
    QCoro::Task<void> load();

    QPointer<TerminalProvider> m_model;
};
