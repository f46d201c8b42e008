#include <QDir>
#include <QFile>
#include <QTest>

#include "style/runtime_resources.h"

namespace {

QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestRuntimeResources : public QObject {
    Q_OBJECT

private slots:
    // Every file is found by its name and reads back byte for byte; with many
    // names, lookups depend on the order the folder keeps them in.
    void filesReadBackUnderTheirFolder() {
        QList<RuntimeResources::File> files;
        for (int i = 0; i < 40; ++i) {
            QByteArray data(i * 37, char('a' + i % 26));
            data.append(char(0)).append("\xff\x01", 2);
            files.append({QStringLiteral("file-%1@2x.png").arg(i), data});
        }
        files.append({QStringLiteral("空.txt"), QByteArray()});
        QVERIFY(RuntimeResources::add(QStringLiteral("/test/runtime"), files));

        for (const auto& [name, data] : files) {
            const QString path = QStringLiteral(":/test/runtime/") + name;
            QVERIFY2(QFile::exists(path), qPrintable(path));
            QCOMPARE(read(path), data);
        }
        QVERIFY(!QFile::exists(QStringLiteral(":/test/runtime/missing.png")));
        QCOMPARE(QDir(QStringLiteral(":/test/runtime")).entryList().size(), files.size());
    }

    // A second folder does not hide the first.
    void foldersAddUp() {
        QVERIFY(RuntimeResources::add(QStringLiteral("/test/one"), {{QStringLiteral("a"), "1"}}));
        QVERIFY(RuntimeResources::add(QStringLiteral("/test/two"), {{QStringLiteral("a"), "2"}}));
        QCOMPARE(read(QStringLiteral(":/test/one/a")), QByteArray("1"));
        QCOMPARE(read(QStringLiteral(":/test/two/a")), QByteArray("2"));
    }
};

QTEST_MAIN(TestRuntimeResources)
#include "tst_runtime_resources.moc"
