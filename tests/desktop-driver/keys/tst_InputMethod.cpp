// The input method an app types through, read from its environment, as the driver names it
// when typed text arrives changed.
#include "desktop-driver/keys/InputMethod.h"

#include <QtTest>

#include <unistd.h>

using namespace veltrune::driver;

class InputMethodTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void namedByTheEnvironment_data() {
        QTest::addColumn<QByteArray>("environment");
        QTest::addColumn<QString>("named");  // empty: none
        const QByteArray home = QByteArray("HOME=/home/me\0", 14);
        QTest::addRow("none set") << home << "";
        QTest::addRow("IBus through GTK") << home + QByteArray("GTK_IM_MODULE=ibus\0", 19) << "IBus";
        QTest::addRow("Fcitx 5 through Qt") << QByteArray("QT_IM_MODULE=fcitx5") << "Fcitx";
        QTest::addRow("GTK's own simple module, XIM server none")
            << QByteArray("GTK_IM_MODULE=simple\0XMODIFIERS=@im=none", 40) << "";
        QTest::addRow("XIM: the server of XMODIFIERS")
            << QByteArray("GTK_IM_MODULE=xim\0XMODIFIERS=@im=kinput2", 40) << "kinput2";
        QTest::addRow("only XMODIFIERS") << home + QByteArray("XMODIFIERS=@im=ibus") << "IBus";
        QTest::addRow("a name that only begins like one") << QByteArray("GTK_IM_MODULES=ibus") << "";
    }
    void namedByTheEnvironment() {
        QFETCH(QByteArray, environment);
        QFETCH(QString, named);
        const auto found = inputMethod::named(std::string_view(environment.constData(), environment.size()));
        QCOMPARE(QString::fromStdString(found.value_or(std::string())), named);
    }

    void readFromAProcess() {
        qputenv("GTK_IM_MODULE", "ibus");
        QProcess child;
        child.start("sleep", {"5"});
        QVERIFY(child.waitForStarted());
        QCOMPARE(inputMethod::ofProcess(static_cast<std::int32_t>(child.processId())), std::optional<std::string>("IBus"));
        child.kill();
        child.waitForFinished();
        QCOMPARE(inputMethod::ofProcess(0), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(InputMethodTest)
#include "tst_InputMethod.moc"
