#include "engine/first_frame_cover.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A view holding one opaque widget in `live`, as the app's root view would.
struct View {
    QWidget window;
    QWidget* view = nullptr;
    View(QColor live, QSize size) {
        window.resize(size);
        view = new QWidget(&window);
        view->setGeometry(QRect(QPoint(0, 0), size));
        auto* layout = new QVBoxLayout(view);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* content = new QWidget(view);
        content->setAutoFillBackground(true);
        QPalette palette = content->palette();
        palette.setColor(QPalette::Window, live);
        content->setPalette(palette);
        layout->addWidget(content);
    }
};

QImage solid(QSize size, qreal ratio, QColor color) {
    QImage image(size * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(color);
    return image;
}

} // namespace

class TstFirstFrameCover : public QObject {
    Q_OBJECT

private slots:
    // The cover paints the frame it was given, whatever the widgets below
    // would paint, and the image's pixel ratio maps it onto logical pixels.
    void paintsTheFrame_data() {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("1x") << 1.0;
        QTest::newRow("2x") << 2.0;
    }
    void paintsTheFrame() {
        QFETCH(qreal, ratio);
        const QSize size(120, 60);
        View view(Qt::red, size);
        // Left half blue, right half green, in the frame's own pixels.
        QImage frame = solid(size, ratio, Qt::blue);
        for (int y = 0; y < frame.height(); ++y)
            for (int x = frame.width() / 2; x < frame.width(); ++x)
                frame.setPixelColor(x, y, Qt::green);
        auto* cover = new FirstFrameCover(frame, view.view);
        QCOMPARE(cover->geometry(), QRect(QPoint(0, 0), size));

        QImage shown(size, QImage::Format_RGB32);
        shown.fill(Qt::black);
        cover->render(&shown);
        QCOMPARE(shown.pixelColor(5, 5), QColor(Qt::blue));
        QCOMPARE(shown.pixelColor(size.width() / 2 - 5, size.height() - 5), QColor(Qt::blue));
        QCOMPARE(shown.pixelColor(size.width() / 2 + 5, 5), QColor(Qt::green));
        QCOMPARE(shown.pixelColor(size.width() - 5, size.height() - 5), QColor(Qt::green));
    }

    // Shown once, then gone: what the window shows next is the live widgets.
    void leavesAfterTheWindowsFirstPaint() {
        const QSize size(120, 60);
        View view(Qt::red, size);
        QPointer<FirstFrameCover> cover =
            new FirstFrameCover(solid(size, 1.0, Qt::blue), view.view);
        view.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view.window));
        QTRY_VERIFY(cover.isNull());
        QTRY_COMPARE(view.window.screen()
                         ->grabWindow(view.window.winId())
                         .toImage()
                         .pixelColor(size.width() / 2, size.height() / 2),
                     QColor(Qt::red));
    }

    // A view resized before its window appears (shown maximised) no longer
    // looks like the frame: the cover goes without ever being painted.
    void leavesWhenTheViewIsResized() {
        const QSize size(120, 60);
        View view(Qt::red, size);
        QPointer<FirstFrameCover> cover =
            new FirstFrameCover(solid(size, 1.0, Qt::blue), view.view);
        view.view->resize(200, 100);
        // The resize reaches the view when its window is shown, before any paint.
        view.window.show();
        QVERIFY(cover.isNull() || cover->isHidden());
        QTRY_VERIFY(cover.isNull());
    }

    // Clicks and focus reach the widgets below while it lies over them.
    void takesNeitherInputNorFocus() {
        const QSize size(120, 60);
        View view(Qt::red, size);
        auto* cover = new FirstFrameCover(solid(size, 1.0, Qt::blue), view.view);
        QVERIFY(cover->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(cover->focusPolicy(), Qt::NoFocus);
    }
};

QTEST_MAIN(TstFirstFrameCover)
#include "tst_first_frame_cover.moc"
