#include "screens/terminal/parts/screen_save.h"

#include <QAction>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QDir>
#include <QFileDialog>
#include <QPromise>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>

#include "actions/key_map.h"
#include "providers/terminal_provider.h"
#include "screens/common/snack_bar.h"
#include "screens/terminal/parts/terminal_focus.h"
#include "style/theme.h"

namespace {

// Writes `bytes` to `path` through a temporary file; the error text, or empty.
QString writeFile(const QString& path, const QByteArray& bytes) {
    // QSaveFile replaces the target only in commit(), so an early return leaves an existing file
    // as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // A short write counts as a failure too.
    if (file.write(bytes) != bytes.size())
        return file.errorString();
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace

ScreenSave::ScreenSave(TerminalProvider* model, QWidget* screen, KeyMap* keys, TerminalFocus* focus,
                       QObject* parent)
    : QObject(parent), m_model(model), m_screen(screen), m_focus(focus) {
    connect(keys->action(KeyMap::Command::SaveScreen), &QAction::triggered, this,
            [this] { saveScreen(); });
}

QString ScreenSave::defaultSavePath(const QDateTime& now) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The location is empty when the platform can't name one; the home folder stands in.
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir(folder).filePath(
        QStringLiteral("sablo-%1.txt").arg(now.toString(QStringLiteral("yyyyMMdd-HHmm"))));
}

QCoro::Task<void> ScreenSave::saveScreen() {
    // Lives in the coroutine's frame, so it can still be asked after a wait whether this object
    // exists.
    QPointer<ScreenSave> self(this);
    if (!m_screen || !m_model)
        co_return;
    auto* dialog = new QFileDialog(m_screen->window(), tr("保存屏幕"),
                                   defaultSavePath(QDateTime::currentDateTime()),
                                   tr("文本文件 (*.txt);;所有文件 (*)"));
    dialog->setObjectName(QStringLiteral("saveScreenDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    // The dialog is a child of the screen's window and can be deleted along with it.
    QPointer<QFileDialog> guard(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    if (!guard)
        co_return;
    const QStringList files = dialog->selectedFiles();
    // Deferred, because the coroutine may be resumed from within the dialog's own finished signal.
    dialog->deleteLater();
    if (!self || !self->m_screen || result != QDialog::Accepted || files.isEmpty() ||
        !self->m_model)
        co_return;
    const QString path = files.first();

    // The text as it is now; the disk is written off the UI thread.
    auto written = std::make_shared<QPromise<QString>>();
    QFuture<QString> done = written->future();
    written->start();
    // The text is turned into bytes here, before the task starts, so the worker has its own data
    // and does not touch the model. The shared pointer keeps the promise alive until the worker
    // has finished it.
    QThreadPool::globalInstance()->start(
        [written, path, bytes = self->m_model->terminalContent().toUtf8()] {
            written->addResult(writeFile(path, bytes));
            written->finish();
        });
    const QString error = co_await done;
    // If the screen has gone by now, the file is written all the same and only the notice is
    // dropped.
    if (!self || !self->m_screen)
        co_return;
    if (!error.isEmpty()) {
        SnackBar::show(self->m_screen, tr("保存失败：%1").arg(error), Theme::color(Theme::red));
        co_return;
    }
    SnackBar::show(self->m_screen, tr("已保存到 %1").arg(QDir::toNativeSeparators(path)));
    self->m_focus->ensureFocus();
}
