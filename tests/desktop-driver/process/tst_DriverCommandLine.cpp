#include "desktop-driver/process/DriverCommandLine.h"

#include <QtTest>

using veltrune::driver::driverDirectory;

class DriverCommandLineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void directory_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("directory");
        QTest::addRow("none") << QStringList{"driver"} << "/default";
        QTest::addRow("given") << QStringList{"driver", "--dir", "/d"} << "/d";
        QTest::addRow("first of two") << QStringList{"driver", "--dir", "/a", "--dir", "/b"} << "/a";
        QTest::addRow("last argument") << QStringList{"driver", "--dir"} << "/default";
        QTest::addRow("other arguments ignored") << QStringList{"driver", "-v", "--dir=/x", "--dir", "rel"} << "rel";
        QTest::addRow("option as the directory") << QStringList{"driver", "--dir", "--dir"} << "--dir";
        QTest::addRow("program path counts") << QStringList{"--dir", "/p"} << "/p";
    }
    void directory() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, directory);
        std::vector<std::string> values;
        for (const QString& argument : arguments) {
            values.push_back(argument.toStdString());
        }
        QCOMPARE(QString::fromStdString(driverDirectory(values, "/default").string()), directory);
    }
};

QTEST_GUILESS_MAIN(DriverCommandLineTest)
#include "tst_DriverCommandLine.moc"
