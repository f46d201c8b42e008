#include "main/orvex_app.h"

#include <QCoroTask>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "providers/terminal_provider.h"

#include "screens/common/page_stack.h"
#include "screens/terminal/terminal_screen.h"

namespace {

// Runs the wrapped step at most once, and not after `owner` is gone.
class CloseStep {
public:
    CloseStep(QObject* owner, std::function<void()> step)
        : m_owner(owner), m_step(std::make_shared<std::function<void()>>(std::move(step))) {}
    void operator()() const {
        if (m_owner && *m_step)
            std::exchange(*m_step, {})();
    }

private:
    QPointer<QObject> m_owner;
    std::shared_ptr<std::function<void()>> m_step;
};

QCoro::Task<void> disconnectThen(QPointer<TerminalProvider> model, CloseStep done) {
    if (model)
        co_await model->disconnect(); // swallows a gateway that cannot be reached
    done();
}

} // namespace

OrvexApp::OrvexApp(ProviderScope::Factory factory, QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("SABLO"));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_scope = new ProviderScope(std::move(factory), this);
    layout->addWidget(m_scope);
    m_pages = new PageStack(m_scope);
    m_scope->setChild(m_pages);
    // The screen is created inside the scope so that it finds the model while
    // it is first built.
    m_home = new TerminalScreen(m_pages);
    m_pages->addWidget(m_home);
    m_pages->setCurrentWidget(m_home);
}

OrvexApp::~OrvexApp() = default;

void OrvexApp::closeSession(std::chrono::milliseconds limit, std::function<void()> done) {
    TerminalProvider* model = m_scope->existingProvider();
    const CloseStep step(this, std::move(done));
    if (!model || !model->sessionId()) {
        step();
        return;
    }
    QTimer::singleShot(limit, this, step);
    disconnectThen(model, step);
}
