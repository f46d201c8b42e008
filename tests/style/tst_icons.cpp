#include <QAction>
#include <QTest>
#include <QWidget>

#include "actions/area_key_map.h"
#include "actions/key_map.h"
#include "style/icons.h"

// Every command the menus and buttons show has the glyph its icon names: an
// unknown name draws nothing (find, zoom and the preferences drew none).
class TestIcons : public QObject {
    Q_OBJECT

private slots:
    void everyCommandsIconHasAGlyph() {
        QWidget screen;
        const KeyMap keys(&screen);
        for (int i = 0; i < KeyMap::commandCount; ++i) {
            const QString name = keys.action(KeyMap::Command(i))->property("iconName").toString();
            if (!name.isEmpty())
                QVERIFY2(!Icons::glyph(name).isEmpty(), qPrintable(name));
        }
        const AreaKeyMap areaKeys(&screen);
        for (int i = 0; i < AreaKeyMap::commandCount; ++i) {
            const QString name =
                areaKeys.action(AreaKeyMap::Command(i))->property("iconName").toString();
            if (!name.isEmpty())
                QVERIFY2(!Icons::glyph(name).isEmpty(), qPrintable(name));
        }
    }
};

QTEST_MAIN(TestIcons)
#include "tst_icons.moc"
