// Desktop entries, their command lines, package versions and the process of an app.
#include "desktop-driver/atspi/AtspiAppLocator.h"
#include "desktop-driver/atspi/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using veltrune::driver::AtspiAppLocator;
using veltrune::driver::DesktopEntry;

namespace {

QStringList strings(const std::vector<std::string>& values) {
    QStringList out;
    for (const auto& value : values) {
        out << QString::fromStdString(value);
    }
    return out;
}

void write(const QString& path, const QByteArray& contents) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

} // namespace

class DesktopEntryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void splitExec_data() {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("valid");
        QTest::addRow("plain") << "/opt/claude/claude --flag" << QStringList{"/opt/claude/claude", "--flag"} << true;
        QTest::addRow("field codes dropped") << "claude %U --x %f" << QStringList{"claude", "--x"} << true;
        QTest::addRow("percent") << "app 100%%" << QStringList{"app", "100%"} << true;
        QTest::addRow("quoted") << "\"/opt/my app/run\" \"a \\\"b\\\" \\\\c\""
                                << QStringList{"/opt/my app/run", "a \"b\" \\c"} << true;
        QTest::addRow("extra spaces") << "  app   one  " << QStringList{"app", "one"} << true;
        QTest::addRow("unterminated quote") << "\"/opt/app" << QStringList{} << false;
        QTest::addRow("unknown field code") << "app %z" << QStringList{} << false;
        QTest::addRow("percent at the end") << "app %" << QStringList{} << false;
        QTest::addRow("empty") << "" << QStringList{} << true;
    }

    void splitExec() {
        QFETCH(QString, exec);
        QFETCH(QStringList, arguments);
        QFETCH(bool, valid);
        const auto split = DesktopEntry::splitExec(exec.toStdString());
        QCOMPARE(split.has_value(), valid);
        if (split) {
            QCOMPARE(strings(*split), arguments);
        }
    }

    void parse() {
        const auto entry = DesktopEntry::parse("# comment\n[Other]\nExec=/wrong\n[Desktop Entry]\nType=Application\n"
                                               "Name=Claude\nExec=/opt/Claude/claude\\s--a %U\nPath=/opt/Claude\n");
        QVERIFY(entry);
        QCOMPARE(entry->name, std::string("Claude"));
        QCOMPARE(strings(entry->exec), (QStringList{"/opt/Claude/claude", "--a"}));
        QCOMPARE(entry->path, std::string("/opt/Claude"));
        QVERIFY(!DesktopEntry::parse("[Desktop Entry]\nType=Link\nExec=/x\n"));
        QVERIFY(!DesktopEntry::parse("[Desktop Entry]\nType=Application\nExec=/x\nHidden=true\n"));
        QVERIFY(!DesktopEntry::parse("[Desktop Entry]\nType=Application\n"));
        QVERIFY(!DesktopEntry::parse("Type=Application\nExec=/x\n"));
    }

    void locatorFindsTheEntryVersionAndProcess() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QVERIFY(QDir(root.path()).mkpath("user/applications"));
        QVERIFY(QDir(root.path()).mkpath("app/resources/app"));
        AtspiAppLocator locator({(root.path() + "/user").toStdString(), (root.path() + "/none").toStdString()});
        QCOMPARE(locator.installedLocation(), std::nullopt);

        const QString program = root.path() + "/app/claude";
        write(program, "#!/bin/sh\n");
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString entry = root.path() + "/user/applications/com.anthropic.claudefordesktop.desktop";
        write(entry, "[Desktop Entry]\nType=Application\nName=Claude\nExec=" + program.toUtf8() + " %U\n");
        QCOMPARE(locator.installedLocation(), std::optional<std::filesystem::path>(entry.toStdString()));

        // The version from the package metadata, beside the program or in resources/app.
        QCOMPARE(locator.version(entry.toStdString()), std::nullopt);
        write(root.path() + "/app/resources/app/package.json", "{\"name\": \"claude\", \"version\": \"2.1.0\"}");
        QCOMPARE(locator.version(entry.toStdString()), std::optional<std::string>("2.1.0"));
        write(root.path() + "/app/package.json", "{\"version\": 2}");
        QCOMPARE(locator.version(entry.toStdString()), std::optional<std::string>("2.1.0"));
        write(root.path() + "/app/package.json", "{\"version\": \"2.26454.2\"}");
        QCOMPARE(locator.version(entry.toStdString()), std::optional<std::string>("2.26454.2"));
        write(root.path() + "/app/package.json", "not json");
        QCOMPARE(AtspiAppLocator::packageVersion((root.path() + "/app/package.json").toStdString()), std::nullopt);

        // This test's own process runs its own program, not the app's.
        QVERIFY(AtspiAppLocator::runsProgram(::getpid(), QCoreApplication::applicationFilePath().toStdString()));
        QVERIFY(!AtspiAppLocator::runsProgram(::getpid(), program.toStdString()));
        QVERIFY(!AtspiAppLocator::runsProgram(0, program.toStdString()));
    }

    void programs() {
        QCOMPARE(AtspiAppLocator::program({"/abs/app"}), std::optional<std::filesystem::path>("/abs/app"));
        QCOMPARE(AtspiAppLocator::program({"relative/app"}), std::nullopt);
        QCOMPARE(AtspiAppLocator::program({}), std::nullopt);
        QVERIFY(AtspiAppLocator::program({"sh"}).has_value());
    }
};

QTEST_GUILESS_MAIN(DesktopEntryTest)
#include "tst_DesktopEntry.moc"
