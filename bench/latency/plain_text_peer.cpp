// The stock-widget peer of the latency benchmark: a window holding one
// QPlainTextEdit in the terminal's colours and font, either empty or filled with
// the text file given as the only argument, its cursor at the end.

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QPlainTextEdit edit;
    edit.setWindowTitle(QStringLiteral("plain-text-peer"));
    edit.setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: black; color: #33ff66; border: none; }"));
    QFont font(QStringLiteral("JetBrains Mono"));
    font.setPixelSize(14);
    edit.setFont(font);
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    if (argc > 1) {
        QFile file(QString::fromLocal8Bit(argv[1]));
        if (!file.open(QIODevice::ReadOnly)) {
            qCritical("cannot read %s", argv[1]);
            return 1;
        }
        edit.setPlainText(QString::fromUtf8(file.readAll()));
        edit.moveCursor(QTextCursor::End);
    }
    edit.setGeometry(10, 10, 1280, 720);
    edit.show();
    return application.exec();
}
