#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleOptionFrame>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

#include "style/theme.h"

namespace {

// How many pixels of `area` (in `widget`'s coordinates) are close to `color`.
int pixelsNear(QWidget* widget, const QRect& area, QRgb color) {
    const QImage image = widget->grab(area).toImage();
    const QColor want = Theme::color(color);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - want.red()) < 40 && std::abs(c.green() - want.green()) < 40 &&
                std::abs(c.blue() - want.blue()) < 40)
                ++count;
        }
    }
    return count;
}

// The colour a button is filled with, taken beside its label.
QRgb fillOf(QPushButton* button) {
    const QImage image = button->grab().toImage();
    return image.pixel(6, image.height() / 2) | 0xFF000000;
}

void showAndWait(QWidget* widget) {
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget));
}

} // namespace

class TestTheme : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Theme::apply(*qApp); }

    // A raised button is the main action on the app's own screens; Qt's
    // dialogs and QDialogs show ordinary buttons in the neutral colour; a
    // role set on a button holds anywhere.
    void buttonsAreColouredByRole_data() {
        QTest::addColumn<std::function<QPushButton*(QWidget*)>>("make");
        QTest::addColumn<bool>("inDialog");
        QTest::addColumn<QRgb>("fill");
        using Make = std::function<QPushButton*(QWidget*)>;
        const Make plain = [](QWidget* parent) {
            return new QPushButton(QStringLiteral("保存"), parent);
        };
        const Make box = [](QWidget* parent) {
            auto* buttons =
                new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, parent);
            return buttons->button(QDialogButtonBox::Cancel);
        };
        const auto withRole = [](Theme::ButtonRole role) {
            return Make([role](QWidget* parent) {
                auto* button = new QPushButton(QStringLiteral("测试连接"), parent);
                Theme::setButtonRole(button, role);
                return button;
            });
        };
        QTest::newRow("raised, on a screen") << plain << false << Theme::primary;
        QTest::newRow("raised, in a dialog") << plain << true << Theme::neutralButton;
        QTest::newRow("button box") << box << true << Theme::neutralButton;
        QTest::newRow("main, in a dialog")
            << withRole(Theme::ButtonRole::Main) << true << Theme::primary;
        QTest::newRow("assistant")
            << withRole(Theme::ButtonRole::Assistant) << false << Theme::purple;
        QTest::newRow("neutral, on a screen")
            << withRole(Theme::ButtonRole::Neutral) << false << Theme::neutralButton;
    }
    void buttonsAreColouredByRole() {
        QFETCH(std::function<QPushButton*(QWidget*)>, make);
        QFETCH(bool, inDialog);
        QFETCH(QRgb, fill);
        std::unique_ptr<QWidget> window(inDialog ? new QDialog : new QWidget);
        auto* layout = new QVBoxLayout(window.get());
        QPushButton* button = make(window.get());
        layout->addWidget(button->parentWidget() == window.get() ? button : button->parentWidget());
        showAndWait(window.get());
        QCOMPARE(QColor(fillOf(button)).name(), Theme::color(fill).name());
    }

    // A question of Qt's own is a dialog too.
    void messageBoxButtonsAreNeutral() {
        QMessageBox box(QMessageBox::Question, QStringLiteral("保存屏幕"), QStringLiteral("覆盖？"),
                        QMessageBox::Yes | QMessageBox::No);
        showAndWait(&box);
        QCOMPARE(QColor(fillOf(qobject_cast<QPushButton*>(box.button(QMessageBox::No)))).name(),
                 Theme::color(Theme::neutralButton).name());
    }

    // The arrows of the boxes and the scroll bars are drawn: today's boxes were empty.
    void boxesAndScrollBarsShowTheirArrows() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* combo = new QComboBox;
        combo->addItems({QStringLiteral("使用系统代理设置"), QStringLiteral("手动设置代理")});
        auto* spin = new QSpinBox;
        spin->setRange(1, 100);
        spin->setValue(50);
        auto* bar = new QScrollBar(Qt::Vertical);
        bar->setRange(0, 100);
        bar->setFixedHeight(200);
        for (QWidget* w : std::initializer_list<QWidget*>{combo, spin, bar})
            layout->addWidget(w);
        window.resize(400, 400);
        showAndWait(&window);

        // Right of the text, where the arrows are.
        // Inside the border, which is green on a focused box.
        const QRect comboArrow(combo->width() - 32, 3, 29, combo->height() - 6);
        QVERIFY(pixelsNear(combo, comboArrow, Theme::primary) > 10);
        const QRect spinUp(spin->width() - 28, 3, 25, spin->height() / 2 - 3);
        const QRect spinDown(spin->width() - 28, spin->height() / 2, 25, spin->height() / 2 - 3);
        QVERIFY(pixelsNear(spin, spinUp, Theme::primary) > 10);
        QVERIFY(pixelsNear(spin, spinDown, Theme::primary) > 10);
        const QRgb arrow = Theme::color(Theme::scrollArrow).rgb();
        QVERIFY(pixelsNear(bar, QRect(0, 0, bar->width(), 14), arrow) > 5);
        QVERIFY(pixelsNear(bar, QRect(0, bar->height() - 14, bar->width(), 14), arrow) > 5);

        // At the top of its range a spin box's up arrow fades.
        spin->setValue(100);
        QCOMPARE(pixelsNear(spin, spinUp, Theme::primary), 0);
        QVERIFY(pixelsNear(spin, spinDown, Theme::primary) > 10);
    }

    // Qt's print dialog lays its buttons out tight: none may end up narrower
    // than its label ("Properties" did, at a fixed least width).
    void printDialogButtonsShowTheirWholeLabel() {
        QPrinter printer;
        printer.setOutputFileName(QDir::temp().filePath(QStringLiteral("tst_theme.pdf")));
        QPrintDialog dialog(&printer);
        showAndWait(&dialog);
        const auto buttons = dialog.findChildren<QPushButton*>();
        QVERIFY(!buttons.isEmpty());
        for (QPushButton* button : buttons) {
            if (button->isVisible())
                QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
        }
    }

    // The zoom field of the print preview shows its whole value.
    void printPreviewZoomFieldIsNotClipped() {
        QPrintPreviewDialog preview;
        preview.resize(1000, 700);
        showAndWait(&preview);
        QLineEdit* zoom = nullptr;
        for (QComboBox* combo : preview.findChildren<QComboBox*>()) {
            if (combo->isEditable())
                zoom = combo->lineEdit();
        }
        QVERIFY(zoom);
        // Where the field draws its text, inside its frame and padding.
        QStyleOptionFrame option;
        option.initFrom(zoom);
        option.rect = zoom->rect();
        option.lineWidth = zoom->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, zoom);
        const QRect text =
            zoom->style()->subElementRect(QStyle::SE_LineEditContents, &option, zoom);
        const QFontMetrics metrics(zoom->font());
        QVERIFY2(text.height() >= metrics.height(),
                 qPrintable(QStringLiteral("%1 < %2").arg(text.height()).arg(metrics.height())));
        QVERIFY(text.width() >= metrics.horizontalAdvance(zoom->text()));
    }

    // Theme::apply leaves the icon to the start, which sets it once the window is up.
    void windowIconIsTheProgramsIcon() {
        const QIcon icon = Theme::windowIcon();
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.pixmap(64).size(), QSize(64, 64));
    }
};

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
