/*
 * Checks how Bundle finds the runtime folder from the program's folder, and what version strings
 * it reports. It covers both the running test binary and a bundle built by hand from explicit
 * values.
 */
#include "platform/Bundle.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QtTest>

using namespace veltrune;

class BundleTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theRuntimeLiesInTheInstallPrefix() {
        // The rule is to drop the last folder of the program path, then append
        // lib/veltrune/runtime. The trailing slash in /usr/bin/ still gives /usr/lib, not
        // /usr/bin/lib.
        QCOMPARE(Bundle::runtimeFolder("/opt/veltrune/bin"), std::filesystem::path("/opt/veltrune/lib/veltrune/runtime"));
        QCOMPARE(Bundle::runtimeFolder("/usr/bin/"), std::filesystem::path("/usr/lib/veltrune/runtime"));
    }

    void theRunningAppFindsItsRuntimeBesideItsProgram() {
        const Bundle bundle = Bundle::main();
        const std::filesystem::path programFolder = QCoreApplication::applicationDirPath().toStdString();
        QCOMPARE(bundle.runtime(), Bundle::runtimeFolder(programFolder));
        // The short version must be exactly three dot-separated numbers, such as 1.2.3.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]+\\.[0-9]+\\.[0-9]+$")).match(bundle.shortVersion()).hasMatch());
        QVERIFY(!bundle.buildVersion().isEmpty());
        // An empty runtime build in the build settings means that nothing ships.
        QVERIFY(!bundle.runtimeBuild() || !bundle.runtimeBuild()->isEmpty());
    }

    void aMissingVersionReadsAsZero() {
        // The later checks show the order of arguments: runtime path, runtime build, short
        // version, build version. The empty short version is the missing one that reads as 0.0.0.
        const Bundle bundle("/prefix/runtime", QStringLiteral("42"), QString(), QStringLiteral("7"));
        QCOMPARE(bundle.shortVersion(), QStringLiteral("0.0.0"));
        QCOMPARE(bundle.runtimeBuild(), std::optional<QString>(QStringLiteral("42")));
        QCOMPARE(bundle.runtime(), std::filesystem::path("/prefix/runtime"));
        QCOMPARE(bundle.buildVersion(), QStringLiteral("7"));
    }
};

QTEST_GUILESS_MAIN(BundleTest)
#include "tst_Bundle.moc"
