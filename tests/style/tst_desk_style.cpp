#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "style/theme.h"

namespace {

// One notch of a mouse wheel turned towards the user, over `widget`'s middle.
bool turnWheelDown(QWidget* widget) {
    const QPointF local = QRectF(widget->rect()).center();
    QWheelEvent wheel(local, widget->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    return QApplication::sendEvent(widget, &wheel);
}

// A form taller than its scroll area, with a box at its top.
struct Form {
    QScrollArea area;
    QComboBox* combo = new QComboBox;
    QSpinBox* spin = new QSpinBox;
    QLineEdit* field = new QLineEdit; // where the operator is typing

    Form() {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        combo->addItems({QStringLiteral("使用系统代理设置"), QStringLiteral("不使用代理"),
                         QStringLiteral("手动设置代理")});
        spin->setRange(1, 1000);
        spin->setValue(90);
        layout->addWidget(combo);
        layout->addWidget(spin);
        layout->addWidget(field);
        layout->addSpacing(3000);
        area.setWidget(page);
        area.setWidgetResizable(true);
        area.resize(400, 300);
    }

    QWidget* box(const QString& which) const {
        return which == QLatin1String("combo") ? static_cast<QWidget*>(combo) : spin;
    }
    QString value() const { return combo->currentText() + QLatin1Char('/') + spin->text(); }
};

} // namespace

class TestDeskStyle : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Theme::apply(*qApp); }

    void wheelOverAnUnfocusedBoxScrollsThePage_data() {
        QTest::addColumn<QString>("box");
        QTest::newRow("proxy mode") << QStringLiteral("combo");
        QTest::newRow("a limit") << QStringLiteral("spin");
    }
    void wheelOverAnUnfocusedBoxScrollsThePage() {
        QFETCH(QString, box);
        Form form;
        form.area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form.area));
        form.field->setFocus();
        QTRY_VERIFY(form.field->hasFocus());
        QWidget* target = form.box(box);
        const QString before = form.value();

        turnWheelDown(target);
        QCOMPARE(form.value(), before);
        QVERIFY(form.area.verticalScrollBar()->value() > 0);
        // Nor does a real wheel, which a box of Qt's would take the focus from.
        QVERIFY(!target->hasFocus());
        QCOMPARE(target->focusPolicy(), Qt::StrongFocus);

        // Focused, the box is the operator's: the wheel steps its value.
        const int scrolled = form.area.verticalScrollBar()->value();
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        turnWheelDown(target);
        QVERIFY(form.value() != before);
        QCOMPARE(form.area.verticalScrollBar()->value(), scrolled);
    }
};

QTEST_MAIN(TestDeskStyle)
#include "tst_desk_style.moc"
