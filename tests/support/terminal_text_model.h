#pragma once

// A session model holding a given screen text, for the view tests.

#include <QCoroTask>
#include <QString>
#include <memory>

#include "providers/terminal_provider.h"
#include "services/in_memory_credential_store.h"
#include "services/in_memory_preferences_store.h"

namespace testsupport {

// The text is typed in as one insertion, so the view sees it arrive through
// the edit journal; a negative cursor stands at the text's end.
inline std::unique_ptr<TerminalProvider> modelWithText(const QString& text, qsizetype cursor) {
    TerminalProvider::Environment environment{QStringLiteral("http://127.0.0.1:9/api/v1"),
                                              std::make_shared<InMemoryPreferencesStore>(),
                                              std::make_shared<InMemoryCredentialStore>()};
    auto model = std::make_unique<TerminalProvider>(std::move(environment));
    QCoro::waitFor(model->preferencesLoaded());
    model->setCursorOffset(0);
    while (!model->terminalContent().isEmpty()) {
        model->deleteAtCursor();
    }
    model->insertAtCursor(text);
    model->setCursorOffset(cursor < 0 ? text.size() : cursor);
    return model;
}

} // namespace testsupport
