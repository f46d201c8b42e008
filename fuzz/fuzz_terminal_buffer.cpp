// Sequences of the session model's editing operations. After every one the
// cursor lies within the text and the edit journal leads a view from its last
// look to the text. Each operation is one byte, some followed by an argument.
#include "fuzz_support.h"
#include "providers/terminal_provider.h"
#include "services/in_memory_credential_store.h"
#include "services/in_memory_preferences_store.h"
#include "support/journal_replay.h"

#include <QCoroTask>

namespace {

// A short signed step from one byte.
qsizetype step(fuzzing::Input& input) {
    return static_cast<qsizetype>(static_cast<std::int8_t>(input.byte()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::ensureApplication();
    static TerminalProvider* provider = [] {
        auto* model = new TerminalProvider(
            TerminalProvider::Environment{QStringLiteral("http://127.0.0.1:9/api/v1"),
                                          std::make_shared<InMemoryPreferencesStore>(),
                                          std::make_shared<InMemoryCredentialStore>()});
        QCoro::waitFor(model->preferencesLoaded());
        return model;
    }();
    // Every input starts from an empty screen in insert mode.
    provider->setCursorOffset(0);
    while (!provider->terminalContent().isEmpty())
        provider->deleteAtCursor();
    if (!provider->insertMode())
        provider->toggleInsertMode();

    fuzzing::Input input(data, size);
    testsupport::JournalReplay replay(*provider);
    while (!input.atEnd()) {
        const std::uint8_t operation = input.byte();
        switch (operation % 13) {
        case 0: {
            // Raw code units: line feeds, carriage returns and lone surrogates too.
            const qsizetype length = input.byte() % 16;
            provider->insertAtCursor(fuzzing::Input::utf16(input.take(length * 2)));
            break;
        }
        case 1:
            provider->insertAtCursor(QString::fromUtf8(input.take(input.byte() % 32)));
            break;
        case 2:
            provider->newlineAtCursor();
            break;
        case 3:
            provider->backspace();
            break;
        case 4:
            provider->deleteAtCursor();
            break;
        case 5:
            provider->moveCursor(step(input));
            break;
        case 6:
            provider->moveCursorVertical(step(input));
            break;
        case 7:
            provider->moveCursorToLineStart();
            break;
        case 8:
            provider->moveCursorToLineEnd();
            break;
        case 9: {
            // Anywhere, and past both ends.
            const qsizetype length = provider->terminalContent().size();
            provider->setCursorOffset(step(input) * (length + 2) / 64);
            break;
        }
        case 10:
            provider->insertPrompt();
            break;
        case 11:
            provider->toggleInsertMode();
            break;
        default:
            provider->clearTerminal();
            break;
        }
        const QString problem = replay.check();
        fuzzing::require(problem.isEmpty(), "the journal replays to the text", problem);
    }
    return 0;
}
