// Test-only automation hook, linked into the end-to-end variant of the app and
// nowhere else. With SABLO_AUTOMATION_SOCKET set it answers one-line queries on
// that local socket, so a driver that sends real X input can find where to
// click and read what the terminal shows:
//   find <text>   -> "x y" global centre of the first visible widget whose
//                    button text, tool tip, placeholder or label text is <text>
//   terminal      -> the screen text, JSON-encoded
//   connected     -> "1" or "0"
//   paste-file <path>
//                 -> "ok" once the file's text is typed at the cursor as one
//                    paste (the latency benchmark fills the screen this way)
//   focus-terminal -> "ok" once the terminal view has the keyboard focus
//   scroll-end    -> "ok" once the terminal view shows the end of the text, where
//                    the cursor is after paste-file (the paste itself does not
//                    scroll)
//   connect <host> <port> <user> <password>
//                 -> "ok" once the connection has started; poll "connected"
//   aimode        -> "1" or "0"
//   cursor        -> "x y w h" global rectangle of the terminal cursor bar
//   preedit       -> the input method's composition at the cursor, JSON-encoded
//   imcursor      -> "x y w h" global cursor rectangle Qt gives the input method
//   pending       -> the number of commands waiting for their answers
//   caret         -> the terminal cursor's offset in the screen text
//   focused       -> the text (or accessible name) of the widget with the
//                    keyboard focus; "none" without one
//   answered      -> "<n> <ms>": how many command answers the model has taken
//                    since the hook started, and the monotonic clock's time
//                    (CLOCK_MONOTONIC, milliseconds) of the last one; the
//                    latency benchmark keeps only frames drawn after it
//   char <offset> -> "x y" global centre of the character at <offset> of the
//                    screen text, scrolled into sight first
//   seats <n>     -> "ok" once the toolbar's seats box shows <n> (set as a
//                    user would, through the box)
// Unknown or failed queries answer "none".

#include "providers/terminal_provider.h"
#include "screens/find/match_highlight_layer.h"
#include "screens/terminal/terminal_view.h"
#include "workspace/workspace.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QInputMethod>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QWindow>
#include <ctime>
#include <nlohmann/json.hpp>

namespace {

QString widgetText(const QWidget* widget) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        if (!button->text().isEmpty()) {
            return button->text();
        }
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        return edit->placeholderText();
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    return {};
}

QWidget* findVisible(const QString& text) {
    // Top-most windows first: a dialog or sheet covers the screen below it.
    const QList<QWidget*> all = QApplication::allWidgets();
    QWidget* found = nullptr;
    for (QWidget* widget : all) {
        if (!widget->isVisible() || widget->window() == nullptr) {
            continue;
        }
        if (widgetText(widget) == text || widget->toolTip() == text ||
            widget->accessibleName() == text) {
            found = widget; // later widgets were created later and lie above
        }
    }
    return found;
}

// The home work area's model.
TerminalProvider* provider() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const auto workspaces = widget->findChildren<Workspace*>();
        if (!workspaces.isEmpty()) {
            return workspaces.first()->model();
        }
    }
    return nullptr;
}

TerminalView* terminalView() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* view = widget->findChild<TerminalView*>()) {
            return view;
        }
    }
    return nullptr;
}

// A command's answer lands in the same change that takes it off the pending
// list; counted here with the time it landed.
struct Answers {
    qsizetype pending = 0;
    int count = 0;
    double lastMs = 0;
};
Answers s_answers;

double monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void watchAnswers(TerminalProvider* model) {
    s_answers.pending = model->pendingCommands().size();
    QObject::connect(model, &TerminalProvider::changed, model, [model] {
        const qsizetype pending = model->pendingCommands().size();
        if (pending < s_answers.pending) {
            s_answers.count += int(s_answers.pending - pending);
            s_answers.lastMs = monotonicMs();
        }
        s_answers.pending = pending;
    });
}

QByteArray rectangle(const QRect& rect) {
    return QByteArray::number(rect.x()) + ' ' + QByteArray::number(rect.y()) + ' ' +
           QByteArray::number(rect.width()) + ' ' + QByteArray::number(rect.height());
}

QByteArray viewAnswer(const QByteArray& query) {
    TerminalView* view = terminalView();
    if (view == nullptr) {
        return "none";
    }
    if (query == "cursor") {
        const QRect bar = view->cursorRectangle();
        return rectangle(QRect(view->mapToGlobal(bar.topLeft()), bar.size()));
    }
    if (query == "preedit") {
        return QByteArray::fromStdString(nlohmann::json(view->preeditText().toStdString()).dump());
    }
    // What the platform input context passes on: the focus object's cursor
    // rectangle in window coordinates, placed on the screen by its window.
    const QRect told = QGuiApplication::inputMethod()->cursorRectangle().toAlignedRect();
    QWindow* window = QGuiApplication::focusWindow();
    if (window == nullptr || !view->hasFocus()) {
        return "none";
    }
    return rectangle(QRect(window->mapToGlobal(told.topLeft()), told.size()));
}

QByteArray answer(const QByteArray& query) {
    if (query == "focus-terminal") {
        for (QWidget* widget : QApplication::allWidgets()) {
            if (widget->inherits("TerminalView") && widget->isVisible()) {
                widget->activateWindow();
                widget->setFocus(Qt::OtherFocusReason);
                return "ok";
            }
        }
        return "none";
    }
    if (query == "scroll-end") {
        TerminalView* view = terminalView();
        if (view == nullptr) {
            return "none";
        }
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        view->horizontalScrollBar()->setValue(0);
        return "ok";
    }
    if (query == "matches") {
        // The find marks in sight: "<marked> <current marked>", "none" when hidden.
        TerminalView* view = terminalView();
        auto* layer = view ? view->findChild<MatchHighlightLayer*>() : nullptr;
        if (layer == nullptr || !layer->isVisible()) {
            return "none";
        }
        const auto rects = layer->visibleMatchRects();
        const auto current =
            std::count_if(rects.cbegin(), rects.cend(), [](const auto& r) { return r.second; });
        return QByteArray::number(rects.size()) + ' ' + QByteArray::number(current);
    }
    if (query.startsWith("char ")) {
        TerminalView* view = terminalView();
        bool ok = false;
        const qsizetype offset = query.mid(5).toLongLong(&ok);
        if (view == nullptr || !ok)
            return "none";
        const QPointF left = view->caretPoint(offset);
        const QPointF right = view->caretPoint(offset + 1);
        const qreal row = view->metrics().lineHeight();
        QScrollBar* vertical = view->verticalScrollBar();
        if (left.y() < vertical->value() || left.y() + row > vertical->value() +
                                                                 view->viewport()->height() -
                                                                 2 * TerminalView::inset)
            vertical->setValue(int(left.y() - view->viewport()->height() / 2));
        const qreal x = TerminalView::inset - view->horizontalScrollBar()->value() +
                        (left.x() + (right.y() == left.y() ? right.x() : left.x() + 4)) / 2;
        const qreal y = TerminalView::inset - vertical->value() + left.y() + row / 2;
        const QPoint centre = view->viewport()->mapToGlobal(QPointF(x, y).toPoint());
        return QByteArray::number(centre.x()) + ' ' + QByteArray::number(centre.y());
    }
    if (query.startsWith("seats ")) {
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* box = qobject_cast<QSpinBox*>(widget);
                box && box->objectName() == QLatin1String("seatsSpinBox") && box->isVisible()) {
                box->setValue(query.mid(6).toInt());
                return "ok";
            }
        }
        return "none";
    }
    if (query == "cursor" || query == "preedit" || query == "imcursor") {
        return viewAnswer(query);
    }
    if (query == "focused") {
        const QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr) {
            return "none";
        }
        const QString text = widgetText(focus);
        return (text.isEmpty() ? focus->accessibleName() : text).toUtf8();
    }
    if (query.startsWith("find ")) {
        QWidget* widget = findVisible(QString::fromUtf8(query.mid(5)));
        if (widget == nullptr) {
            return "none";
        }
        const QPoint centre = widget->mapToGlobal(widget->rect().center());
        return QByteArray::number(centre.x()) + ' ' + QByteArray::number(centre.y());
    }
    TerminalProvider* model = provider();
    if (model == nullptr) {
        return "none";
    }
    if (query == "terminal") {
        return QByteArray::fromStdString(
            nlohmann::json(model->terminalContent().toStdString()).dump());
    }
    if (query == "connected") {
        return model->isConnected() ? "1" : "0";
    }
    if (query.startsWith("paste-file ")) {
        QFile file(QString::fromUtf8(query.mid(11)));
        if (!file.open(QIODevice::ReadOnly)) {
            return "none";
        }
        model->insertAtCursor(QString::fromUtf8(file.readAll()));
        return "ok";
    }
    if (query.startsWith("connect ")) {
        const QList<QByteArray> words = query.split(' ');
        if (words.size() != 5) {
            return "none";
        }
        model->setConnectionParams(QString::fromUtf8(words[1]), words[2].toLongLong(),
                                   QString::fromUtf8(words[3]), QString::fromUtf8(words[4]), false);
        model->connect(); // runs on; the driver polls "connected"
        return "ok";
    }
    if (query == "pending") {
        return QByteArray::number(model->pendingCommands().size());
    }
    if (query == "aimode") {
        return model->aiMode() ? "1" : "0";
    }
    if (query == "caret") {
        return QByteArray::number(model->cursorOffset());
    }
    if (query == "answered") {
        return QByteArray::number(s_answers.count) + ' ' +
               QByteArray::number(s_answers.lastMs, 'f', 3);
    }
    return "none";
}

void startHook() {
    const QString path = qEnvironmentVariable("SABLO_AUTOMATION_SOCKET");
    if (path.isEmpty()) {
        return;
    }
    if (TerminalProvider* model = provider()) {
        watchAnswers(model);
    }
    auto* server = new QLocalServer(qApp);
    QLocalServer::removeServer(path);
    if (!server->listen(path)) {
        return;
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
                while (socket->canReadLine()) {
                    socket->write(answer(socket->readLine().trimmed()) + '\n');
                    socket->flush();
                }
            });
            QObject::connect(socket, &QLocalSocket::disconnected, socket,
                             &QLocalSocket::deleteLater);
        }
    });
}

// Runs once the event loop is up, after the app has been loaded.
[[maybe_unused]] const bool installed = [] {
    if (QCoreApplication::instance() != nullptr) {
        QTimer::singleShot(0, qApp, &startHook);
    }
    return true;
}();

} // namespace
