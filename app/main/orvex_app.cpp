#include "main/orvex_app.h"

#include <QLocale>
#include <QVBoxLayout>

#include "screens/common/page_stack.h"
#include "screens/terminal/terminal_screen.h"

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
