#include "main/app_entry.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <memory>

#include "desk/desk.h"
#include "desk/held_credential_store.h"
#include "language/interface_language.h"
#include "main/app_start.h"
#include "main/desktop_window.h"
#include "main/first_frame_watch.h"
#include "main/orvex_app.h"
#include "main/single_instance.h"
#include "screens/terminal/terminal_view_accessible.h"
#include "services/keychain_credential_store.h"
#include "services/settings_preferences_store.h"
#include "style/theme.h"
#include "workspace/debounced_preferences_store.h"

namespace AppStart {

namespace {
constexpr std::chrono::seconds kCredentialHoldLimit{1};
} // namespace

OrvexApp* start(const std::vector<PlatformRegistration>& registrations,
                const std::function<void(const QString&)>& report, OrvexApp::ModelFactory factory,
                const QStringList& arguments, QWidget* parent) {
    PlatformRegistration::runAll(registrations, report);
    // Opened once the registrations have chosen the store's place and format.
    auto preferences =
        std::make_shared<DebouncedPreferencesStore>(std::make_shared<SettingsPreferencesStore>());
    // Before the first widget, so every text is made in the chosen language.
    InterfaceLanguage::install(InterfaceLanguage::choose(arguments, preferences, report),
                               InterfaceLanguage::translationsDirectory(), report);
    TerminalViewAccessible::install();
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app)
        Theme::apply(*app);
    // The credential store is first asked once the window is up: reaching it
    // loads its libraries and may start its service.
    auto credentials =
        std::make_shared<HeldCredentialStore>(std::make_shared<KeychainCredentialStore>());
    auto desk = std::make_shared<Desk>(preferences, credentials);
    auto* root = new OrvexApp(std::move(factory), std::move(preferences), std::move(desk), parent);
    FirstFrameWatch::after(root, [app, credentials] {
        if (app)
            app->setWindowIcon(Theme::windowIcon());
        credentials->release();
    });
    // A window that is never exposed (started minimised) must not hold them for good.
    QTimer::singleShot(kCredentialHoldLimit, root, [credentials] { credentials->release(); });
    return root;
}

} // namespace AppStart

namespace {

// The root handed to the engine; the engine owns it.
QPointer<OrvexApp> s_root;
// The window is closing: a later start waits for this program to end.
bool s_closing = false;
constexpr std::chrono::seconds kCloseLimit{2};
// How long a later start waits for the running program; more than it takes to close.
constexpr std::chrono::seconds kHandOverLimit{5};

// The engine needs a root view even from a start that ends at once: this one
// never shows, and the program ends with `code` as soon as its event loop runs.
QWidget* endWithoutWindow(QWidget* parent, int code) {
    auto* root = new QWidget(parent);
    QMetaObject::invokeMethod(
        root,
        [root, code] {
            root->window()->setAttribute(Qt::WA_DontShowOnScreen);
            QCoreApplication::exit(code);
        },
        Qt::QueuedConnection);
    return root;
}

bool bringRootToFront(const QStringList&) {
    if (s_closing || !s_root)
        return false;
    DesktopWindow::bringToFront(s_root->window());
    return true;
}

} // namespace

extern "C" QWidget* sablo_app_main(QWidget* parent, int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromUtf8(argv[i]);
    const auto report = PlatformRegistration::printToConsole;
    // First, so the settings file is known before anything reads it.
    PlatformRegistration::runAll(PlatformRegistration::defaults(), report);

    // One program per settings file: a second copy would overwrite what the
    // first one stores.
    auto instance = std::make_unique<SingleInstance>(SingleInstance::settingsFileOfThisStart(),
                                                     SingleInstance::runtimeFolder());
    switch (instance->claim()) {
    case SingleInstance::Claim::First:
        break;
    case SingleInstance::Claim::Unguarded:
        report(QStringLiteral("Cannot tell whether Sablo already runs on these settings (no lock "
                              "in \"%1\"); starting anyway.")
                   .arg(QDir::toNativeSeparators(SingleInstance::runtimeFolder())));
        break;
    case SingleInstance::Claim::Running:
        switch (QCoro::waitFor(instance->handOver(arguments, kHandOverLimit))) {
        case SingleInstance::Answer::Raised:
            report(QStringLiteral("Sablo already runs on these settings; its window is in front "
                                  "now."));
            return endWithoutWindow(parent, 0);
        case SingleInstance::Answer::NoAnswer:
            report(QStringLiteral("Sablo already runs on these settings but does not answer; no "
                                  "second copy is started. Try again once it has ended."));
            return endWithoutWindow(parent, 1);
        case SingleInstance::Answer::Claimed:
            break;
        }
        break;
    }

    s_closing = false;
    // The registrations have run above.
    s_root = AppStart::start({}, report, {}, arguments, parent);
    instance->setActivation(bringRootToFront);
    // Released with the root, when the engine ends the app.
    instance.release()->setParent(s_root);
    DesktopWindow::keepMinimumSize(s_root);
    return s_root;
}

extern "C" void sablo_app_before_close(void (*done)(void* context), void* context) {
    s_closing = true;
    if (!s_root) {
        done(context);
        return;
    }
    s_root->closeSession(kCloseLimit, [done, context] { done(context); });
}
