/*
 * Drives the whole terminal window, and in one case its area manager alone, against a scripted
 * local gateway, to check what work areas keep apart and what they share. The gateway names a
 * session after its user and repeats command and session in its answer, so text on a screen tells
 * which area it belongs to. Window puts the app on a settings file, and two of them in turn stand
 * for a restart. Where sessions matter, a test makes its areas first, then loads preferences,
 * connects, acts, and polls for results that need the event loop.
 */
#include <QApplication>
#include <QCoroTask>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>

#include "actions/area_key_map.h"
#include "areas/area_bar.h"
#include "areas/area_host.h"
#include "areas/area_pane.h"
#include "areas/front_key_map.h"
#include "areas/work_areas.h"
#include "desk/desk.h"
#include "main/orvex_app.h"
#include "models/llm_config.h"
#include "models/session_tag.h"
#include "providers/terminal_provider.h"
#include "screens/common/page_stack.h"
#include "screens/terminal/app_bar.h"
#include "screens/terminal/parts/scrollback_limit.h"
#include "screens/terminal/parts/terminal_focus.h"
#include "screens/terminal/terminal_screen.h"
#include "screens/terminal/terminal_screen_state.h"
#include "screens/terminal/terminal_view.h"
#include "services/in_memory_credential_store.h"
#include "services/in_memory_preferences_store.h"
#include "services/settings_preferences_store.h"
#include "sessionlog/session_log.h"
#include "sessionlog/session_log_settings.h"
#include "support/test_gateway_server.h"
#include "support/work_area_models.h"
#include "workspace/debounced_preferences_store.h"
#include "workspace/workspace.h"

using namespace std::chrono_literals;
using testsupport::RecordedRequest;
using testsupport::ScriptedReply;

namespace {

// Plain text search, not a JSON parser: it needs the value quoted directly after the colon and
// does not undo escapes. In {"username":"alice"} the 12-character key starts at 1, so the value
// runs from 13 to the quote at 18 and gives alice. A name that is not there gives an empty array.
QByteArray field(const QByteArray& body, const QByteArray& name) {
    const QByteArray key = '"' + name + "\":\"";
    const qsizetype start = body.indexOf(key);
    if (start < 0)
        return {};
    const qsizetype from = start + key.size();
    return body.mid(from, body.indexOf('"', from) - from);
}

// A gateway whose session is named after its user, and whose answers repeat
// the command after `commandDelay`.
struct Gateway {
    testsupport::TestGatewayServer server;
    // The delays are read anew for each request, so a test can set them after the constructor has
    // registered the handlers, and even while the window is running.
    std::atomic<int> commandDelayMs{0};
    std::atomic<int> disconnectDelayMs{0};
    std::atomic<int> chatDelayMs{0};
    // The assistant's answer: it proposes these commands.
    QByteArray chatAnswer = R"({"type":"commands","commands":["AV PEKSHA","XE 2"]})";

    Gateway() {
        server.handle("POST", "/api/v1/connect", [](const RecordedRequest& request) {
            // The session id is built from the posted user name, so alice gets S-alice. Tests can
            // then name a session in advance instead of reading it back from the model.
            const QByteArray user = field(request.body, "username");
            return ScriptedReply{200, "application/json",
                                 R"({"success":true,"session_id":"S-)" + user + R"("})"};
        });
        server.reply("GET", "/api/v1/ad", {200, "application/json", R"({"content":""})"});
        server.handle("POST", "/api/v1/command", [this](const RecordedRequest& request) {
            // Command and session both go into the text, for example ANSWER AVONE FOR S-alice. One
            // search in a terminal thus proves that the right command ran on the right session.
            const QByteArray text = "ANSWER " + field(request.body, "cmd") + " FOR " +
                                    field(request.body, "session_id");
            return ScriptedReply{200, "application/json",
                                 R"({"success":true,"text":")" + text + R"("})",
                                 std::chrono::milliseconds(commandDelayMs.load())};
        });
        server.handle("POST", "/api/v1/disconnect", [this](const RecordedRequest&) {
            return ScriptedReply{200, "application/json", "{}",
                                 std::chrono::milliseconds(disconnectDelayMs.load())};
        });
        server.handle("POST", "/api/v1/chat", [this](const RecordedRequest&) {
            return ScriptedReply{200, "application/json", chatAnswer,
                                 std::chrono::milliseconds(chatDelayMs.load())};
        });
    }

    // Repeats are kept, and the list covers the requests recorded up to this call. A check that a
    // path is missing therefore says something only after enough time for it to arrive.
    QList<QByteArray> paths() const {
        QList<QByteArray> all;
        for (const RecordedRequest& request : server.requests())
            all.append(request.path);
        return all;
    }

    // One entry per disconnect request, in the order recorded. A session ended twice would appear
    // twice, which is what lets the closing test check for once each.
    QList<QByteArray> disconnected() const {
        QList<QByteArray> sessions;
        for (const RecordedRequest& request : server.requests()) {
            if (request.path == "/api/v1/disconnect")
                sessions.append(field(request.body, "session_id"));
        }
        return sessions;
    }
};

// The whole window on a temporary settings file, so a second window on the
// same file is the next start.
struct Window {
    // The app and its Desk write through this same store, so flushing it covers both. The app is
    // declared last and so destroyed first, while the store and credentials are still held here.
    std::shared_ptr<DebouncedPreferencesStore> prefs;
    std::shared_ptr<InMemoryCredentialStore> credentials;
    std::unique_ptr<OrvexApp> app;

    // The credentials come from the caller rather than being made here: they live in memory only,
    // so a second window can find the first one's secrets only if both are given the same object.
    Window(const QString& ini, const QString& gatewayUrl,
           std::shared_ptr<InMemoryCredentialStore> keys)
        : prefs(std::make_shared<DebouncedPreferencesStore>(
              std::make_shared<SettingsPreferencesStore>(ini))),
          credentials(std::move(keys)) {
        app = std::make_unique<OrvexApp>(testsupport::modelsOn(gatewayUrl), prefs,
                                         std::make_shared<Desk>(prefs, credentials));
        app->resize(900, 600);
        app->show();
    }

    WorkAreas* areas() const { return app->areas(); }
    // The index is a place in workspaces(), not an area id, and is looked up at each call. After
    // an area closes, the same index may mean another model or none, so keep the pointer when a
    // test must follow one model.
    TerminalProvider* model(int index) const { return app->workspaces()[index]->model(); }
    TerminalScreen* screen(int index) const { return app->workspaces()[index]->screen(); }
    QAction* command(AreaKeyMap::Command id) const { return app->areaKeys()->action(id); }

    // A widget of the bars shown above the areas (or on the one screen).
    template <typename T> T* shownBar(const QString& name) const {
        // Several widgets may carry the same name, so the first visible one is taken. The result
        // is null when none is shown, and most callers use it without a check, so the bar must be
        // on screen by then.
        for (T* widget : app->findChildren<T*>(name)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    // Waits for each model in turn while the event loop runs. It covers only the workspaces
    // present now, so call it after the areas have been made; areas added later need another call.
    void loadAll() const {
        for (Workspace* workspace : app->workspaces())
            QCoro::waitFor(workspace->model()->preferencesLoaded());
    }

    void connectArea(int index, const QString& user) const {
        model(index)->setConnectionParams(QStringLiteral("127.0.0.1"), 9000, user,
                                          QStringLiteral("pw"), false);
        // A failed QVERIFY returns from this helper only. The test is marked as failed but goes on
        // after the call.
        QVERIFY(QCoro::waitFor(model(index)->connect()));
    }

    // Writes at the model's own cursor without any key event, so an area behind can be given text
    // without bringing it to the front. Nothing is sent until the line is submitted.
    void typeInto(int index, const QString& command) const {
        TerminalProvider* m = model(index);
        m->insertAtCursor(command);
    }
};

} // namespace

// Each test makes its Gateway before the window or areas that talk to it. Reverse destruction then
// takes the window down first, so the server is still there for whatever requests it makes while
// closing.
class TstWorkAreas : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString ini() const { return m_dir.filePath(QStringLiteral("prefs.ini")); }

private slots:
    // All tests share one folder and one settings file. Removing the file before each test and
    // each data row keeps a layout stored by one from being restored in the next.
    void init() { QFile::remove(ini()); }

    // One host always: with one area it is the window as it was, the app bar
    // over the toolbar over the terminal, and no tab bar; the tab bar shows
    // from the second area on and goes again with it.
    void oneHostAtOneAreaAndAtTwo() {
        Gateway gateway;
        Window w(ini(), gateway.server.baseUrl(), std::make_shared<InMemoryCredentialStore>());
        QCOMPARE(w.app->workspaces().size(), 1);
        QCOMPARE(w.app->pages()->currentWidget(), w.areas()->host());
        QCOMPARE(w.app->homePage(), w.areas()->host());
        // Nothing is stored for a plain single area.
        w.areas()->save();
        // The check below is for something absent, so the pending write has to be pushed out
        // first. Without the flush the key could be missing merely because nothing had been
        // written yet.
        w.prefs->flush();
        QTest::qWait(20);
        QVERIFY(!QSettings(ini(), QSettings::IniFormat).contains("work_areas"));

        // Gives the bar's top edge within the window, or -1 when it is not shown. Comparing with 0
        // therefore also proves that the bar is visible.
        const auto shownTop = [&w](const char* name) {
            QWidget* widget = w.shownBar<QWidget>(QString::fromLatin1(name));
            return widget ? widget->mapTo(w.app.get(), QPoint(0, 0)).y() : -1;
        };
        QTabBar* tabs = w.areas()->host()->bar()->tabBar();
        TerminalView* view = w.screen(0)->state()->terminalView();
        QVERIFY(!tabs->isVisible());
        QCOMPARE(shownTop("appBar"), 0);
        QCOMPARE(shownTop("toolbar"), AppBar::barHeight);
        QTRY_VERIFY(view->isVisible());
        // With the app bar at 0 and the toolbar at barHeight, this is barHeight plus the toolbar's
        // height. The terminal must start exactly here while there is one area, and the tab bar at
        // or below it once there are two.
        const int toolbarBottom = shownTop("toolbar") + w.shownBar<QWidget>("toolbar")->height();
        QTRY_COMPARE(view->mapTo(w.app.get(), QPoint(0, 0)).y(), toolbarBottom);
        // One app bar in the whole window, whatever the number of areas.
        QCOMPARE(w.app->findChildren<AppBar*>().size(), 1);

        QVERIFY(w.areas()->newArea());
        QTRY_VERIFY(tabs->isVisible());
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(w.app->pages()->currentWidget(), w.areas()->host());
        // findChildren counts hidden widgets too, so this shows that the bar is shared, not that
        // each area has one of its own with all but one hidden.
        QCOMPARE(w.app->findChildren<AppBar*>().size(), 1);
        QCOMPARE(shownTop("appBar"), 0);
        QVERIFY(w.areas()->host()->bar()->mapTo(w.app.get(), QPoint(0, 0)).y() >= toolbarBottom);

        QVERIFY(w.areas()->closeArea(1));
        // The tab bar must be gone as soon as closeArea() returns, so this is checked without
        // waiting. The terminal's place below is polled, since the layout may need a turn of the
        // event loop.
        QVERIFY(!tabs->isVisible());
        QCOMPARE(w.app->pages()->currentWidget(), w.areas()->host());
        QTRY_VERIFY(view->isVisible());
        QTRY_COMPARE(view->mapTo(w.app.get(), QPoint(0, 0)).y(), toolbarBottom);
    }

    // The app bar and the toolbar are those of the area in front.
    void barsFollowTheAreaInFront() {
        Gateway gateway;
        // Long enough for the command to be still pending while the busy count is read in front of
        // area 0 and again after the switch. A quick answer would bring the count to 0 in both and
        // prove nothing.
        gateway.commandDelayMs = 800;
        Window w(ini(), gateway.server.baseUrl(), std::make_shared<InMemoryCredentialStore>());
        w.areas()->newArea();
        w.loadAll();
        w.connectArea(0, QStringLiteral("alice"));
        w.areas()->select(0);
        QTRY_COMPARE(w.shownBar<QLabel>(QStringLiteral("statusText"))->text(),
                     QStringLiteral("已连接"));
        w.typeInto(0, QStringLiteral("AV1"));
        w.screen(0)->state()->submitLine();
        QTRY_COMPARE(w.model(0)->pendingCommands().size(), 1);
        const auto shownBusy = [&w] {
            // Not a QObject class of its own, so found by its C++ type.
            for (QWidget* widget : w.app->findChildren<QWidget*>()) {
                auto* busy = dynamic_cast<AppBar::BusyIndicator*>(widget);
                // Looks at the parent's visibility, not the indicator's own, so one that is hidden
                // itself still reports its count. The -1 after the loop keeps no indicator found
                // apart from a count of 0.
                if (busy && busy->parentWidget()->isVisible())
                    return busy->count();
            }
            return qsizetype(-1);
        };
        QCOMPARE(shownBusy(), 1);

        w.app->areaKeys()->action(AreaKeyMap::selectArea(1))->trigger();
        QCOMPARE(w.areas()->list().current(), 1);
        // Compared without waiting: the trigger above must have moved the bars over before it
        // returns. The command of area 0 is still pending here, yet the count shown has to be 0,
        // that of area 1.
        QCOMPARE(w.shownBar<QLabel>(QStringLiteral("statusText"))->text(),
                 QStringLiteral("未连接"));
        QCOMPARE(shownBusy(), 0);
        QCOMPARE(w.app->homeScreen(), w.screen(1));
    }

    // The bars' buttons run the commands of the area in front, whichever that
    // is after a switch, and show its commands' state.
    void barsActOnTheAreaInFront() {
        Gateway gateway;
        Window w(ini(), gateway.server.baseUrl(), std::make_shared<InMemoryCredentialStore>());
        w.areas()->newArea();
        w.loadAll();
        w.connectArea(0, QStringLiteral("alice"));
        w.connectArea(1, QStringLiteral("bob"));
        w.typeInto(0, QStringLiteral("AAA"));
        w.typeInto(1, QStringLiteral("BBB"));
        // Going to area 0 first makes the next line a real switch, whichever area was left in
        // front by the steps above.
        w.areas()->select(0);
        w.areas()->select(1);
        // The bars work through this one key map, whose target changes with the front area. That
        // is why the copy action taken from it below stays the same object across the switches and
        // only its state changes.
        FrontKeyMap* front = w.areas()->host()->frontKeys();
        QCOMPARE(front->target(), w.screen(1)->state()->keyMap());

        QTest::mouseClick(w.shownBar<QWidget>(QStringLiteral("clearButton")), Qt::LeftButton);
        // Only the prompt is left in area 1, while the text typed into area 0 has to survive the
        // click.
        QCOMPARE(w.model(1)->terminalContent(), QStringLiteral("> "));
        QVERIFY(w.model(0)->terminalContent().contains(QLatin1String("AAA")));
        QTest::mouseClick(w.shownBar<QWidget>(QStringLiteral("aiModeSwitch")), Qt::LeftButton);
        QVERIFY(w.model(1)->aiMode());
        QVERIFY(!w.model(0)->aiMode());

        // Copy shows the selection of the area in front, not of one behind.
        QAction* copy = front->action(KeyMap::Command::Copy);
        QVERIFY(!copy->isEnabled());
        // Goes through area 0's own key map, past the front one, to make a selection in the area
        // behind. The copy action must stay disabled until that area comes to the front.
        w.screen(0)->state()->keyMap()->action(KeyMap::Command::SelectAll)->trigger();
        QVERIFY(w.screen(0)->state()->hasTerminalSelection());
        QVERIFY(!copy->isEnabled());
        QVERIFY(!w.shownBar<QWidget>(QStringLiteral("copyButton"))->isEnabled());
        w.areas()->select(0);
        QVERIFY(copy->isEnabled());
        QVERIFY(w.shownBar<QWidget>(QStringLiteral("copyButton"))->isEnabled());
        // Area 1 had its mode switched on above and keeps it. The switch has to read off now
        // because area 0, whose mode was never changed, is in front.
        QVERIFY(!w.shownBar<AppBar::AiModeSwitch>(QStringLiteral("aiModeSwitch"))->isOn());

        // A key pressed while the focus is in the bars acts on the area in front too.
        w.app->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.app.get()));
        QWidget* more = w.shownBar<QWidget>(QStringLiteral("moreButton"));
        // The focus is put on a bar button, outside both terminals, so the key can reach area 0
        // only by way of the window's own handling.
        more->setFocus();
        QTest::keyClick(more, Qt::Key_I, Qt::ControlModifier);
        // Area 1 was already on, so only area 0 changes here. The second press turns area 0 off
        // again, so that the line sent below goes to the gateway as a command, not to the
        // assistant.
        QVERIFY(w.model(0)->aiMode());
        QVERIFY(w.model(1)->aiMode());
        QTest::keyClick(more, Qt::Key_I, Qt::ControlModifier);
        QVERIFY(!w.model(0)->aiMode());

        // The send button sends the line of the area in front, on its session.
        w.screen(0)->state()->terminalView()->clearSelection();
        QTest::mouseClick(w.shownBar<QWidget>(QStringLiteral("sendButton")), Qt::LeftButton);
        QTRY_VERIFY(
            w.model(0)->terminalContent().contains(QLatin1String("ANSWER AAA FOR S-alice")));
        QVERIFY(!w.model(1)->terminalContent().contains(QLatin1String("ANSWER")));
    }

    // Two areas side by side: the cursor of the one without the keys is drawn dimmer.
    void inactivePaneCursorIsDimmer() {
        Gateway gateway;
        Window w(ini(), gateway.server.baseUrl(), std::make_shared<InMemoryCredentialStore>());
        w.app->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.app.get()));
        // There is only one area at this point. The split makes the second one itself and gives it
        // the keys, which is why screen 1 is the active side.
        w.areas()->split(AreaList::Split::LeftRight);
        TerminalView* active = w.screen(1)->state()->terminalView();
        TerminalView* inactive = w.screen(0)->state()->terminalView();
        QTRY_VERIFY(inactive->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), active);
        // Both blinks at their end, fully lit.
        for (int i = 0; i < 2; ++i)
            w.screen(i)->state()->focus()->restartCursorBlink();
        // Both blinks were restarted together, so after the same wait they are in the same phase.
        // What difference in brightness remains then comes from the focus alone.
        QTest::qWait(700);
        const auto brightness = [](TerminalView* view) {
            // The cursor rectangle is moved into the viewport's coordinates, since the grabbed
            // image starts at the viewport's corner and not at the view's.
            const QRect bar = view->cursorRectangle().translated(-view->viewport()->pos());
            const QImage image = view->viewport()->grab().toImage();
            // The strongest green value in the bar counts, from 0 to 255. An average would be
            // pulled down by the background and by blended pixels at the edges.
            int most = 0;
            for (int y = bar.top(); y <= bar.bottom(); ++y) {
                for (int x = bar.left(); x <= bar.right(); ++x)
                    most = std::max(most, qGreen(image.pixel(x, y)));
            }
            return most;
        };
        const int lit = brightness(active);
        const int dim = brightness(inactive);
        QVERIFY2(lit > 200, qPrintable(QString::number(lit)));
        // Multiplied before dividing to keep the integer precision: with lit at 250 the dim cursor
        // must stay below 150. The lower bound of 60 makes sure that it is still drawn and not
        // merely hidden.
        QVERIFY2(dim < lit * 6 / 10 && dim > 60,
                 qPrintable(QStringLiteral("%1 / %2").arg(dim).arg(lit)));
        // The keys moving over swaps them.
        QTest::mouseClick(inactive->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_COMPARE(QApplication::focusWidget(), inactive);
        QTest::qWait(700);
        QVERIFY(brightness(inactive) > 200);
        QVERIFY(brightness(active) < lit * 6 / 10);
    }

    // An answer lands in the area that sent the command, whichever is in
    // front; a tab behind shows that it has new output until it is looked at.
    void answersGoHome() {
        Gateway gateway;
        // Keeps the first answer out until the second area is in front and has sent its own
        // command. Both are then under way at once, and area 0 gets its answer while it is behind.
        gateway.commandDelayMs = 400;
        Window w(ini(), gateway.server.baseUrl(), std::make_shared<InMemoryCredentialStore>());
        w.areas()->newArea();
        w.loadAll();
        w.connectArea(0, QStringLiteral("alice"));
        w.connectArea(1, QStringLiteral("bob"));
        w.areas()->select(0);
        w.typeInto(0, QStringLiteral("AVONE"));
        w.screen(0)->state()->submitLine();
        w.areas()->select(1);
        w.typeInto(1, QStringLiteral("AVTWO"));
        w.screen(1)->state()->submitLine();
        QTRY_VERIFY2(w.model(0)->terminalContent().contains("ANSWER AVONE FOR S-alice"),
                     qPrintable(w.model(0)->terminalContent()));
        QTRY_VERIFY(w.model(1)->terminalContent().contains("ANSWER AVTWO FOR S-bob"));
        QVERIFY(!w.model(1)->terminalContent().contains("AVONE"));
        QVERIFY(!w.model(0)->terminalContent().contains("AVTWO"));
        QCOMPARE(w.model(0)->commandHistory(), QStringList{"AVONE"});
        QCOMPARE(w.model(1)->commandHistory(), QStringList{"AVTWO"});

        // Both areas received an answer, but only area 0 was behind when it came. The area in
        // front is being looked at, so it must not be marked.
        QVERIFY(w.areas()->hasUnseenOutput(0));
        QVERIFY(!w.areas()->hasUnseenOutput(1));
        QTabBar* tabs = w.areas()->host()->bar()->tabBar();
        // The mark shows in two ways, as a widget on the tab's right side and as words in its
        // accessible name. Selecting the tab has to clear the flag and take the widget away at
        // once.
        QVERIFY(tabs->tabButton(0, QTabBar::RightSide));
        QVERIFY(tabs->accessibleTabName(0).contains(QStringLiteral("有新输出")));
        w.areas()->select(0);
        QVERIFY(!w.areas()->hasUnseenOutput(0));
        QVERIFY(!tabs->tabButton(0, QTabBar::RightSide));
    }

    // Closing an area ends its own session only; closing the window ends the
    // rest, once each, also while the closed area's disconnect is still out.
    void closingAnAreaEndsItsSessionOnly_data() {
        QTest::addColumn<int>("disconnectDelayMs");
        QTest::newRow("area's disconnect answered") << 0;
        QTest::newRow("area's disconnect still out") << 400;
    }
    void closingAnAreaEndsItsSessionOnly() {
        QFETCH(int, disconnectDelayMs);
        Gateway gateway;
        gateway.disconnectDelayMs = disconnectDelayMs;
        Window w(ini(), gateway.server.baseUrl(), std::make_shared<InMemoryCredentialStore>());
        w.areas()->newArea();
        w.areas()->newArea();
        w.loadAll();
        w.connectArea(0, QStringLiteral("alice"));
        w.connectArea(1, QStringLiteral("bob"));
        w.connectArea(2, QStringLiteral("carol"));
        // Of S-alice, S-bob and S-carol only the middle one may end here. The other two stay open
        // until the whole window's session is closed below.
        QVERIFY(w.areas()->closeArea(1));
        QCOMPARE(w.app->workspaces().size(), 2);
        // Waits for the request, not for its answer. In the 400 ms row the window's close is thus
        // meant to begin while this disconnect is still unanswered.
        QTRY_COMPARE(gateway.disconnected(), QList<QByteArray>{"S-bob"});
        int done = 0;
        w.app->closeSession(2s, [&done] { ++done; });
        QTRY_COMPARE(done, 1);
        QList<QByteArray> ended = gateway.disconnected();
        // The remaining sessions may end in either order, so the list is sorted first. It stays a
        // list rather than a set, so a second disconnect for S-bob would make four entries and
        // fail.
        std::sort(ended.begin(), ended.end());
        QCOMPARE(ended, (QList<QByteArray>{"S-alice", "S-bob", "S-carol"}));
    }

    // Closing an area retires its model at once: an assistant answer that
    // lands while the area's /disconnect is still out runs none of its
    // commands, and places none when they would wait for Enter.
    void closedAreaRunsNoAssistantAnswer_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("commands run at once") << false;
        QTest::newRow("commands wait for Enter") << true;
    }
    void closedAreaRunsNoAssistantAnswer() {
        QFETCH(bool, confirm);
        Gateway gateway;
        gateway.chatDelayMs = 300;
        // The assistant answers after 300 ms and the disconnect after 1500, which leaves about 1.2
        // seconds in which the closed area's model is retired but still alive. The chat answer has
        // to land inside that time.
        gateway.disconnectDelayMs = 1500;
        Window w(ini(), gateway.server.baseUrl(), std::make_shared<InMemoryCredentialStore>());
        w.areas()->newArea();
        w.loadAll();
        w.connectArea(1, QStringLiteral("bob"));
        // The model outlives its area until the disconnect is answered and is then deleted. The
        // QPointer follows it past the closing, when index 1 no longer exists, and turns null at
        // its end.
        QPointer<TerminalProvider> model = w.model(1);
        model->setLlmConfig(LlmConfig(QStringLiteral("https://llm.example/v1"),
                                      QStringLiteral("sk-test"), QStringLiteral("m1")));
        QCoro::waitFor(model->setConfirmAssistantCommands(confirm));
        model->sendChatMessage(QStringLiteral("取消第二项, 再查 PEKSHA")); // runs on
        // The chat request must be out before the area closes; otherwise there would be no late
        // answer to ignore.
        QTRY_VERIFY(gateway.paths().contains("/api/v1/chat"));

        QVERIFY(w.areas()->closeArea(1));
        QVERIFY(model->isRetired());
        QTRY_VERIFY(gateway.paths().contains("/api/v1/disconnect"));
        // The answer is in, and the model still there, ending its session.
        QTRY_VERIFY(model && model->pendingCommands().isEmpty());
        QTest::qWait(200); // a command it sent would have reached the gateway by now
        QVERIFY2(!gateway.paths().contains("/api/v1/command"),
                 qPrintable(gateway.paths().join(' ')));
        // Proves that the checks here still look at a living model. If it were gone already, the
        // missing commands would say nothing about how a retired model treats an answer.
        QVERIFY(model);
        QVERIFY(model->proposedCommands().isEmpty());
        // The second command of the scripted chat answer. It must show up neither among the
        // proposals nor as text in the terminal, whichever way the confirm setting stands.
        QVERIFY(!model->terminalContent().contains(QLatin1String("XE 2")));
        QTRY_VERIFY_WITH_TIMEOUT(!model, 5000);
    }

    // The session log names a closed area's last entries by what its tab
    // named it, not by an index it no longer has.
    void closedAreaKeepsItsLogLabel_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::newRow("by its number") << QString() << "3";
        QTest::newRow("by its name") << "Queue"
                                     << "Queue";
    }
    void closedAreaKeepsItsLogLabel() {
        QFETCH(QString, name);
        QFETCH(QString, label);
        Gateway gateway;
        gateway.disconnectDelayMs = 200;
        QTemporaryDir folder;
        // These settings are static and outlive the log object, so the last line of the test puts
        // default ones back for whatever runs next.
        SessionLogSettings::apply({true, SessionLogSettings::defaultKeepDays});
        {
            // The order of these four matters: areas holds pointers to the other three and, being
            // declared last, is destroyed before them.
            SessionLog log(folder.path());
            PageStack pages;
            AreaKeyMap keys(&pages);
            WorkAreas areas(
                &pages, &keys,
                [&gateway] {
                    // Called once for each area, so each model gets stores of its own and the
                    // areas have only the gateway in common. No app window is built here, just the
                    // manager and what it needs.
                    TerminalProvider::Environment environment;
                    environment.gatewayUrl = gateway.server.baseUrl();
                    environment.preferences = std::make_shared<InMemoryPreferencesStore>();
                    environment.credentials = std::make_shared<InMemoryCredentialStore>();
                    return std::make_unique<TerminalProvider>(std::move(environment));
                },
                nullptr, nullptr, &log);
            areas.newArea();
            areas.newArea();
            // The area at index 2 is the third tab. Left with an empty name it is labelled 3,
            // counted from one; in the other row the label is the name itself.
            areas.rename(2, name);
            TerminalProvider* model = areas.workspaces()[2]->model();
            QCoro::waitFor(model->preferencesLoaded());
            model->setConnectionParams(QStringLiteral("127.0.0.1"), 9000, QStringLiteral("carol"),
                                       QStringLiteral("pw"), false);
            QVERIFY(QCoro::waitFor(model->connect()));
            QVERIFY(areas.closeArea(2));
            QTRY_VERIFY(gateway.disconnected().contains("S-carol"));
            // A closed area's model stays in this list until its disconnect is answered. The count
            // falling from 3 to 2 is therefore the sign that its last entry has been handed to the
            // log.
            QTRY_COMPARE(areas.models().size(), 2); // its session has ended
            // The entries have to be written out before the file is read, or the line looked for
            // could still be on its way.
            log.settled().waitForFinished();
            QFile file(log.filePath(QDate::currentDate()));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            QVERIFY2(text.contains(QStringLiteral("[%1|carol@127.0.0.1] DISCONNECT session %2")
                                       .arg(label, sessionTag(QStringLiteral("S-carol")))),
                     qPrintable(text));
            // A lookup that finds nothing gives -1, and counted from one that would be 0. Such a
            // label would mean that the log asked for the place of a tab already gone.
            QVERIFY(!text.contains(QLatin1String("[0|")));
        }
        SessionLogSettings::apply({});
    }

    // A rename follows its area while tabs close or move; the area it was
    // opened for gone, nobody is renamed.
    void renameFollowsItsArea_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("names"); // the areas' names afterwards, by id
        QTest::newRow("a tab before it closes") << "close 0"
                                                << "-,Zed,";
        QTest::newRow("its own tab closes") << "close 1"
                                            << ",-,";
        QTest::newRow("its tab moves") << "move 1 2"
                                       << ",Zed,";
    }
    void renameFollowsItsArea() {
        QFETCH(QString, change);
        QFETCH(QString, names);
        Gateway gateway;
        Window w(ini(), gateway.server.baseUrl(), std::make_shared<InMemoryCredentialStore>());
        w.app->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.app.get()));
        w.areas()->newArea();
        w.areas()->newArea();
        w.areas()->select(0);
        AreaBar* bar = w.areas()->host()->bar();
        // Takes an area id, while closeArea() and move() below take tab positions. With three
        // fresh areas the two agree; after the change they may not, which is the point of the
        // test.
        bar->startRename(1); // area id 1
        QVERIFY(bar->nameField());
        QTest::keyClicks(bar->nameField(), QStringLiteral("Zed"));
        const QStringList words = change.split(' ');
        if (words[0] == u"close")
            QVERIFY(w.areas()->closeArea(words[1].toInt()));
        else
            w.areas()->move(words[1].toInt(), words[2].toInt());
        // In the row that closes the area's own tab there should be no field left, so nothing is
        // confirmed. In the other two it has to sit over the tab's new place before Return is
        // pressed.
        if (QLineEdit* field = bar->nameField()) {
            QCOMPARE(field->geometry(), bar->tabBar()->tabRect(w.areas()->list().indexOf(1)));
            QTest::keyClick(field, Qt::Key_Return);
        }
        QStringList byId;
        for (int id = 0; id < 3; ++id) {
            // Listed by id, with a dash for an area that is gone. Closing tab 0 removes id 0 and
            // leaves the name on id 1, giving "-,Zed,"; moving the tab changes no id and gives
            // ",Zed,".
            const AreaList::Area* area = w.areas()->list().byId(id);
            byId.append(area ? area->name : QStringLiteral("-"));
        }
        QCOMPARE(byId.join(','), names);
    }

    // A double-click on a tab opens its name field, which takes the typed
    // name; nothing of it reaches the terminal.
    void doubleClickRenamesTheArea() {
        Gateway gateway;
        Window w(ini(), gateway.server.baseUrl(), std::make_shared<InMemoryCredentialStore>());
        w.app->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.app.get()));
        w.areas()->newArea();
        w.areas()->select(0);
        // Waits until the terminal really has the keys. A focus change still under way from
        // select() could otherwise take them from the name field later.
        QTRY_COMPARE(QApplication::focusWidget(), w.screen(0)->state()->terminalView());
        QTabBar* tabs = w.areas()->host()->bar()->tabBar();
        const QPoint at = tabs->tabRect(1).center();
        // As the platform sends a double-click: press, release, double-click, release.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, at);
        QTest::mouseDClick(tabs, Qt::LeftButton, {}, at);
        QTest::mouseRelease(tabs, Qt::LeftButton, {}, at);
        QLineEdit* field = w.areas()->host()->bar()->nameField();
        QVERIFY(field);
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Queue"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(w.areas()->list().at(1).name, QStringLiteral("Queue"));
        QVERIFY(tabs->tabText(1).contains(QLatin1String("Queue")));
        // Neither terminal may have seen the typed name, the one in front before the click nor the
        // one brought up by it.
        QVERIFY(!w.model(1)->terminalContent().contains(QLatin1String("Queue")));
        QVERIFY(!w.model(0)->terminalContent().contains(QLatin1String("Queue")));
        // The first click of the double-click already selected the second tab, so the keys come
        // back to area 1 and not to area 0, where they were at the start.
        QTRY_COMPARE(QApplication::focusWidget(), w.screen(1)->state()->terminalView());

        // Esc leaves the name as it was and gives the keys back to the terminal.
        QTest::mouseDClick(tabs, Qt::LeftButton, {}, at);
        QTest::mouseRelease(tabs, Qt::LeftButton, {}, at);
        QTRY_COMPARE(QApplication::focusWidget(), w.areas()->host()->bar()->nameField());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Other"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(w.areas()->list().at(1).name, QStringLiteral("Queue"));
        QTRY_COMPARE(QApplication::focusWidget(), w.screen(1)->state()->terminalView());
    }

    // A shortcut or an account added in one area is there in the others, and
    // stored once.
    void sharedSettingsReachEveryArea() {
        Gateway gateway;
        Window w(ini(), gateway.server.baseUrl(), std::make_shared<InMemoryCredentialStore>());
        w.areas()->newArea();
        w.areas()->newArea();
        w.loadAll();
        QTRY_VERIFY(w.model(2)->shortcuts() == w.model(0)->shortcuts());
        // Added in area 1, while the account below is added in area 2 and deleted in area 0. The
        // sharing is thus tried from each of the three areas, not just from the first.
        QCoro::waitFor(w.model(1)->addShortcut(QStringLiteral("Q"), QStringLiteral("QTE")));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(w.model(i)->shortcuts().last().value("cmd"), QStringLiteral("QTE"));
        QCoro::waitFor(w.model(2)->addAccount(QStringLiteral("desk"), QStringLiteral("h.example"),
                                              9001, QStringLiteral("u"), QStringLiteral("p"),
                                              false));
        // Taken from the area that made the account. The same time in the others shows that they
        // received this record and did not each make one of their own.
        const QString madeAt = w.model(2)->accountRecords().first().createdAt();
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(w.model(i)->savedAccounts().size(), 1);
            const std::string password = w.model(i)->savedAccounts().first()["password"];
            QCOMPARE(QString::fromStdString(password), QStringLiteral("p"));
            // The same record everywhere, made when it was added.
            QCOMPARE(w.model(i)->accountRecords().first().createdAt(), madeAt);
        }
        // The scrollback limit set in one area's settings holds in every area.
        QCoro::waitFor(ScrollbackLimit::change(w.model(1), 5000));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(w.model(i)->buffer().lineLimit(), qsizetype(5000));
        QCoro::waitFor(w.model(0)->deleteAccount(QStringLiteral("desk")));
        for (int i = 0; i < 3; ++i)
            QVERIFY(w.model(i)->savedAccounts().isEmpty());
        // No echo between the areas: the values stay put.
        QTest::qWait(400);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(w.model(i)->savedAccounts().isEmpty());
            QCOMPARE(w.model(i)->shortcuts().size(),
                     TerminalProvider::defaultShortcuts().size() + 1);
        }
        w.prefs->flush();
        QTest::qWait(50);
        const QString stored =
            QSettings(ini(), QSettings::IniFormat).value("orvex_shortcuts").toString();
        // The closing quote in the pattern limits the count to texts that end in QTE. A third
        // match would mean that another area had stored the shortcut again.
        QCOMPARE(stored.count(QStringLiteral("QTE\"")), 2); // the default and the new one
    }

    // Areas, names, colours, split and accounts come back at the next start,
    // none connected.
    void layoutComesBackAfterRestart() {
        Gateway gateway;
        // Shared by both windows, because this store keeps its secrets in memory and the settings
        // file alone would not bring them back.
        auto keys = std::make_shared<InMemoryCredentialStore>();
        {
            // The inner block ends the first window, with its stores, before the second one opens
            // the same file. That makes the second a restart and not a window beside it.
            Window w(ini(), gateway.server.baseUrl(), keys);
            w.loadAll();
            QCoro::waitFor(
                w.model(0)->addAccount(QStringLiteral("one"), QStringLiteral("127.0.0.1"), 9000,
                                       QStringLiteral("alice"), QStringLiteral("pw"), false));
            QCoro::waitFor(
                w.model(0)->addAccount(QStringLiteral("two"), QStringLiteral("127.0.0.1"), 9000,
                                       QStringLiteral("bob"), QStringLiteral("pw"), false));
            w.areas()->newArea();
            w.areas()->newArea();
            w.loadAll();
            w.model(0)->switchToAccount(QStringLiteral("one"));
            w.model(2)->switchToAccount(QStringLiteral("two"));
            // One area is connected on purpose, so that finding none connected after the restart
            // says something about a session that was open at the close.
            w.connectArea(2, QStringLiteral("bob"));
            w.areas()->rename(1, QStringLiteral("Queue"));
            w.areas()->setColour(2, 1);
            w.areas()->select(2);
            w.areas()->split(AreaList::Split::TopBottom); // 2 over 0
            // From here the tabs read 1 0 2 by id. Next time the name Queue is expected at tab 0,
            // account one at tab 1, and account two with the colour at tab 2.
            w.areas()->move(0, 1);                        // tabs: 1 0 2
            int done = 0;
            w.app->closeSession(2s, [&done] { ++done; });
            QTRY_COMPARE(done, 1);
        }
        Window again(ini(), gateway.server.baseUrl(), keys);
        again.loadAll();
        const AreaList& list = again.areas()->list();
        QCOMPARE(list.count(), 3);
        QCOMPARE(list.at(0).name, QStringLiteral("Queue"));
        QCOMPARE(list.at(2).colour, 1);
        QCOMPARE(list.current(), 2);
        QCOMPARE(list.split(), AreaList::Split::TopBottom);
        // The pair holds area ids, so they are turned into tab positions before comparing. The
        // upper half was area 2, now at tab 2, and the lower was area 0, now at tab 1.
        QCOMPARE(list.indexOf(list.pair()->first), 2);
        QCOMPARE(list.indexOf(list.pair()->second), 1);
        QTRY_COMPARE(again.model(1)->currentAccountName().value_or(QString()),
                     QStringLiteral("one"));
        QTRY_COMPARE(again.model(2)->currentAccountName().value_or(QString()),
                     QStringLiteral("two"));
        QCOMPARE(again.model(2)->username(), QStringLiteral("bob"));
        for (int i = 0; i < 3; ++i)
            QVERIFY(!again.model(i)->isConnected());
        // Only the two halves of the split are on screen. The area at tab 0 was in neither of them
        // and has to stay hidden.
        QVERIFY(again.areas()->host()->paneOf(list.at(2).id)->isVisible());
        QVERIFY(again.areas()->host()->paneOf(list.at(1).id)->isVisible());
        QVERIFY(!again.areas()->host()->paneOf(list.at(0).id)->isVisible());
        // The front area's account is the selected one.
        QCOMPARE(
            again.prefs->getString(QStringLiteral("orvex_current_account")).value_or(QString()),
            QStringLiteral("two"));
    }

    // Keys reach the area in front only; a click into the other half of a
    // split brings it to the front.
    void keysGoToTheAreaInFront() {
        Gateway gateway;
        Window w(ini(), gateway.server.baseUrl(), std::make_shared<InMemoryCredentialStore>());
        w.app->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.app.get()));
        // Sent to the window itself: the shortcut for a new area has to work without aiming at a
        // terminal. The later keys go to whichever widget has the focus, as real typing would.
        QTest::keyClick(w.app.get(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w.app->workspaces().size(), 2);
        // The digit counts tabs from one, so Alt+1 selects index 0 and Alt+2 selects index 1.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_1, Qt::AltModifier);
        QCOMPARE(w.areas()->list().current(), 0);
        QTRY_COMPARE(QApplication::focusWidget(), w.screen(0)->state()->terminalView());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_2, Qt::AltModifier);
        QTRY_COMPARE(QApplication::focusWidget(), w.screen(1)->state()->terminalView());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("xyz"));
        QVERIFY(w.model(1)->terminalContent().contains("xyz"));
        QVERIFY(!w.model(0)->terminalContent().contains("xyz"));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_E,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w.areas()->list().split(), AreaList::Split::LeftRight);
        TerminalView* left = w.screen(0)->state()->terminalView();
        // Area 0 was behind and hidden until the split, so it must be visible before the click can
        // reach it.
        QTRY_VERIFY(left->isVisible());
        QTest::mouseClick(left->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        // The front area has to change within the click itself, so this is compared at once, while
        // the focus is allowed a few turns of the event loop to follow.
        QCOMPARE(w.areas()->list().current(), 0);
        QTRY_COMPARE(QApplication::focusWidget(), left);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
        QVERIFY(w.model(0)->terminalContent().contains("abc"));
        QVERIFY(!w.model(1)->terminalContent().contains("abc"));
        // The pane is looked up by area id, not by position, so the id is read from the list
        // first. It must agree with the list and the focus on which half is active.
        QVERIFY(w.areas()->host()->paneOf(w.areas()->list().at(0).id)->isFocusedArea());
    }
};

// The test class carries Q_OBJECT inside a source file, so its generated moc code has to be
// included here, after the class is complete.
QTEST_MAIN(TstWorkAreas)
#include "tst_work_areas.moc"
