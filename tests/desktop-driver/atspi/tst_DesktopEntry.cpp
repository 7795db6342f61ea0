// The app's desktop entry found and read by the locator, its package version and its process.
#include "desktop-driver/atspi/AtspiAppLocator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using veltrune::driver::AtspiAppLocator;

namespace {

void write(const QString& path, const QByteArray& contents) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

} // namespace

class DesktopEntryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void locatorFindsTheEntryVersionAndProcess() {
        // The temporary tree is removed when root goes out of scope, so every file written below
        // lives under it.
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QVERIFY(QDir(root.path()).mkpath("user/applications"));
        QVERIFY(QDir(root.path()).mkpath("app/resources/app"));
        // The locator gets two search roots, and the second is never created, so a missing root
        // must be passed over; with no entry written yet, nothing is found.
        AtspiAppLocator locator({(root.path() + "/user").toStdString(), (root.path() + "/none").toStdString()});
        QCOMPARE(locator.installedLocation(), std::nullopt);

        const QString program = root.path() + "/app/claude";
        write(program, "#!/bin/sh\n");
        // The program is an owner-executable script, so the entry's command line names a real
        // runnable file.
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString entry = root.path() + "/user/applications/com.anthropic.claudefordesktop.desktop";
        // A single Exec line holding the program followed by the %U field code is accepted, and
        // the entry is reported at its full path.
        write(entry, "[Desktop Entry]\nType=Application\nName=Claude\nExec=" + program.toUtf8() + " %U\n");
        QCOMPARE(locator.installedLocation(), std::optional<std::filesystem::path>(entry.toStdString()));
        // Two command lines: desktops disagree on which one runs, so the entry starts nothing.
        write(entry, "[Desktop Entry]\nType=Application\nExec=/bin/true\nExec=" + program.toUtf8() + "\n");
        QCOMPARE(locator.installedLocation(), std::nullopt);
        // Restores the accepted entry so that the version checks below start from an entry that is
        // found.
        write(entry, "[Desktop Entry]\nType=Application\nName=Claude\nExec=" + program.toUtf8() + " %U\n");

        // The version from the package metadata, beside the program or in resources/app.
        QCOMPARE(locator.version(entry.toStdString()), std::nullopt);
        // With no metadata beside the program, the package.json under resources/app supplies the
        // version.
        write(root.path() + "/app/resources/app/package.json", "{\"name\": \"claude\", \"version\": \"2.1.0\"}");
        QCOMPARE(locator.version(entry.toStdString()), std::optional<std::string>("2.1.0"));
        // A version given as a number rather than a string is passed over, and the resources/app
        // file still answers.
        write(root.path() + "/app/package.json", "{\"version\": 2}");
        QCOMPARE(locator.version(entry.toStdString()), std::optional<std::string>("2.1.0"));
        // Once the file beside the program holds a string version, it wins over the one in
        // resources/app.
        write(root.path() + "/app/package.json", "{\"version\": \"2.26454.2\"}");
        QCOMPARE(locator.version(entry.toStdString()), std::optional<std::string>("2.26454.2"));
        // Text that is not JSON gives no version rather than a failure.
        write(root.path() + "/app/package.json", "not json");
        QCOMPARE(AtspiAppLocator::packageVersion((root.path() + "/app/package.json").toStdString()), std::nullopt);

        // This test's own process runs its own program, not the app's.
        QVERIFY(AtspiAppLocator::runsProgram(::getpid(), QCoreApplication::applicationFilePath().toStdString()));
        QVERIFY(!AtspiAppLocator::runsProgram(::getpid(), program.toStdString()));
        // Process id 0 never matches any program.
        QVERIFY(!AtspiAppLocator::runsProgram(0, program.toStdString()));
    }

    // Only an absolute first argument is returned as it is; a relative path with a slash and an
    // empty list both give nothing, while a bare name such as sh still resolves to some path.
    void programs() {
        QCOMPARE(AtspiAppLocator::program({"/abs/app"}), std::optional<std::filesystem::path>("/abs/app"));
        QCOMPARE(AtspiAppLocator::program({"relative/app"}), std::nullopt);
        QCOMPARE(AtspiAppLocator::program({}), std::nullopt);
        QVERIFY(AtspiAppLocator::program({"sh"}).has_value());
    }
};

QTEST_GUILESS_MAIN(DesktopEntryTest)
#include "tst_DesktopEntry.moc"
