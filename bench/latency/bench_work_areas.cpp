// What a work area costs, measured in one process on the offscreen platform
// (goals, not tests): the resident memory of an extra empty area, the first
// frame after switching to an area that holds 100k lines, and the cost of a
// typed key in one of nine areas beside one of one. Given the gateway
// simulator's address (`bench_work_areas http://127.0.0.1:PORT/api/v1`),
// every area is connected for the typing figure.
#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "areas/work_areas.h"
#include "desk/desk.h"
#include "main/orvex_app.h"
#include "providers/terminal_provider.h"
#include "screens/terminal/terminal_screen.h"
#include "screens/terminal/terminal_screen_state.h"
#include "screens/terminal/terminal_view.h"
#include "services/in_memory_credential_store.h"
#include "services/in_memory_preferences_store.h"
#include "workspace/debounced_preferences_store.h"
#include "workspace/workspace.h"

namespace {

double residentMiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return double(fields.value(1).toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Waits for the view's next paint and returns the milliseconds since `clock` started.
struct PaintClock : QObject {
    QElapsedTimer clock;
    double at = -1;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && at < 0)
            at = double(clock.nsecsElapsed()) / 1e6;
        return false;
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The gateway the areas connect to for the typing figure; none leaves them unconnected.
QString gatewayUrl;

std::unique_ptr<OrvexApp> makeApp() {
    auto preferences =
        std::make_shared<DebouncedPreferencesStore>(std::make_shared<InMemoryPreferencesStore>());
    auto app = std::make_unique<OrvexApp>(
        [](std::shared_ptr<Desk> desk) {
            TerminalProvider::Environment environment;
            environment.gatewayUrl =
                gatewayUrl.isEmpty() ? QStringLiteral("http://127.0.0.1:9/api/v1") : gatewayUrl;
            environment.desk = std::move(desk);
            return std::make_unique<TerminalProvider>(std::move(environment));
        },
        preferences,
        std::make_shared<Desk>(preferences, std::make_shared<InMemoryCredentialStore>()));
    app->resize(1280, 720);
    app->show();
    QTest::qWait(200);
    return app;
}

void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }
}

// Eight more empty areas, each shown once, against the memory before.
void extraArea() {
    auto app = makeApp();
    app->areas()->newArea(); // the host of several areas is made once
    settle();
    const double before = residentMiB();
    for (int i = 0; i < 7; ++i) {
        app->areas()->newArea();
        settle();
    }
    const double after = residentMiB();
    std::printf("extra empty area: %.2f MiB of RSS each (goal: at most 3 MiB)\n",
                (after - before) / 7.0);
}

QString lines(int count) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("%1 CA1234 PEKSHA DS# Y9 B9 M9 H9 K9 L9 Q9 G9 S9 V9\n").arg(i, 6);
    return text;
}

void switchFirstFrame() {
    auto app = makeApp();
    app->areas()->newArea();
    app->workspaces()[1]->model()->insertAtCursor(lines(100000));
    settle();
    std::vector<double> times;
    for (int round = 0; round < 15; ++round) {
        app->areas()->select(0);
        settle();
        PaintClock paint;
        QWidget* viewport = app->workspaces()[1]->screen()->state()->terminalView()->viewport();
        viewport->installEventFilter(&paint);
        paint.clock.start();
        app->areas()->select(1);
        while (paint.at < 0 && paint.clock.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        viewport->removeEventFilter(&paint);
        times.push_back(paint.at);
    }
    std::printf("switch to an area of 100k lines: first frame after %.2f ms (median of 15; "
                "goal: 16 ms, release)\n",
                median(times));
}

// Every area logs in to the gateway as the simulator's demo account.
bool connectAll(OrvexApp& app) {
    for (Workspace* workspace : app.workspaces()) {
        TerminalProvider* model = workspace->model();
        QCoro::waitFor(model->preferencesLoaded());
        model->setConnectionParams(QStringLiteral("127.0.0.1"), 9000, QStringLiteral("demo"),
                                   QStringLiteral("demo123"), false);
        if (!QCoro::waitFor(model->connect()))
            return false;
    }
    return true;
}

// A window of `areas` work areas, all connected when a gateway is given.
std::unique_ptr<OrvexApp> windowOf(int areas) {
    auto app = makeApp();
    for (int i = 1; i < areas; ++i)
        app->areas()->newArea();
    settle();
    if (!gatewayUrl.isEmpty() && !connectAll(*app)) {
        std::fprintf(stderr, "bench_work_areas: could not connect to %s\n", qPrintable(gatewayUrl));
        std::exit(1);
    }
    settle();
    return app;
}

// A letter typed and painted in the first area of `app`, in milliseconds.
double typeOneKey(OrvexApp& app) {
    TerminalView* view = app.homeScreen()->state()->terminalView();
    QElapsedTimer clock;
    clock.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(view, &press);
    view->viewport()->repaint();
    return double(clock.nsecsElapsed()) / 1e6;
}

// Keys typed in turn into a window of one area and one of nine, so that a
// change in the machine's load weighs on both alike; the medians.
std::pair<double, double> typedKeys() {
    auto one = windowOf(1);
    auto nine = windowOf(9);
    std::vector<double> inOne;
    std::vector<double> inNine;
    for (int i = 0; i < 400; ++i) {
        inOne.push_back(typeOneKey(*one));
        inNine.push_back(typeOneKey(*nine));
    }
    return {median(inOne), median(inNine)};
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc > 1)
        gatewayUrl = QString::fromLocal8Bit(argv[1]);
    extraArea();
    switchFirstFrame();
    const auto [one, nine] = typedKeys();
    std::printf("typed key, handled and painted: %.3f ms in one area, %.3f ms in one of nine "
                "(%.2fx; goal: within 1.1x; %s)\n",
                one, nine, nine / one, gatewayUrl.isEmpty() ? "not connected" : "all connected");
    return 0;
}
