/*
 * Tests `BundledRuntimeInstaller`, which decides whether the runtime shipped in an install prefix
 * must be installed into the user's home, and installs it by running a shipped script. Each test
 * gets a fresh temporary root from `init`. The helpers then build a prefix holding `bin/node` and
 * the install script, and a home holding the `current` link, the install record and the service
 * unit. The rows pin down the `shouldInstall` rule for comparing build strings and how
 * `needsInstall` reads the home layout. They also show what `install` passes to the script and how
 * script failures turn into errors.
 */
#include "hosted/client/HostedError.h"
#include "hosted/local/BundledRuntimeInstaller.h"
#include "hosted/local/NoBundledRuntime.h"
#include "tests/support/TaskRunner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace veltrune;
using veltrune::test::runTask;

namespace {

// Creates any missing parent directories, then writes the content. A failed open or short write
// aborts the whole test process with `qFatal`, because later checks would be meaningless. The
// execute bit is added only after closing, for the owner only.
void writeFile(const std::filesystem::path& path, const QByteArray& content, bool runnable = false) {
    std::filesystem::create_directories(path.parent_path());
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        qFatal("cannot write %s", path.c_str());
    }
    file.close();
    if (runnable) {
        file.setPermissions(file.permissions() | QFile::ExeOwner);
    }
}

} // namespace

// A temporary prefix with the shipped runtime and a temporary home with what an earlier
// installation left.
class BundledRuntimeInstallerTest : public QObject {
    Q_OBJECT

private:
    // Replaced in `init` before each test function, so every test starts from an empty tree; the
    // previous directory is removed when its `QTemporaryDir` is destroyed.
    std::unique_ptr<QTemporaryDir> m_root;

    std::filesystem::path root() const { return m_root->path().toStdString(); }
    std::filesystem::path runtime() const { return root() / "prefix" / "lib" / "veltrune" / "runtime"; }
    AgentHome home() const { return AgentHome::under(root() / "home"); }

    // The default build "7" is what `linkCurrent` and the layout rows compare against. Passing
    // `std::nullopt` or other text checks how the bundle's build gates installation.
    BundledRuntimeInstaller installer(std::optional<QString> build = QStringLiteral("7")) const {
        return BundledRuntimeInstaller(Bundle(runtime(), std::move(build), QStringLiteral("1.0.0"), QStringLiteral("1")),
                                       home());
    }

    // The stub only needs to exist; `needsInstall` requires `bin/node` to be present and
    // executable, as `nothingToInstallWithoutAShippedRuntime` shows.
    void shipNode(bool runnable = true) { writeFile(runtime() / "bin" / "node", "#!/bin/sh\n", runnable); }
    void linkCurrent(const std::filesystem::path& target) {
        std::filesystem::create_directories(home().versions());
        // A directory symlink is created even when its target does not exist, since only the
        // link's text is read as the installed build.
        std::filesystem::create_directory_symlink(target, home().versions() / "current");
    }
    // The content is irrelevant to these tests; with the link at the shipped build, the presence
    // of this file and the unit is enough to make `needsInstall` false.
    void writeInstallRecord() { writeFile(home().installRecord(), "{}"); }
    void writeUnit() { writeFile(home().launchAgents() / "com.veltrune.agent.service", "[Unit]\n"); }
    // An install script that records its arguments, then runs `body`.
    void shipScript(const QByteArray& body) {
        // The script writes `$0` and then each argument, one per line, into `script-arguments`
        // under the root, before running `body`. So the record reads as the script path followed
        // by the arguments it received.
        const QByteArray record = QByteArray::fromStdString((root() / "script-arguments").string());
        writeFile(runtime() / "scripts" / "app-install.sh",
                  "for a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record + "'\n" + body + "\n");
    }
    QByteArray scriptArguments() const {
        QFile file(QString::fromStdString((root() / "script-arguments").string()));
        // "(not run)" stands for a missing record file, meaning the script never started.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(not run)");
    }

private Q_SLOTS:
    void init() {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
    }

    void decisionRule_data() {
        QTest::addColumn<QString>("bundled");
        QTest::addColumn<std::optional<QString>>("installed");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("expected");
        const auto text = [](const char* value) { return std::optional<QString>(QString::fromUtf8(value)); };
        // The general rows are added twice, once for each completeness value, to show completeness
        // only matters when the builds are equal. Worked example: bundled "42" against installed
        // "41" installs, and against "43" does not. Installed text that is not a number, such as a
        // path or letters, never installs. Neither does an empty or non-numeric bundled build.
        for (const bool complete : {false, true}) {
            const QByteArray suffix = complete ? " complete" : " incomplete";
            QTest::addRow("%s", ("none installed" + suffix).constData()) << "42" << std::optional<QString>() << complete << true;
            QTest::addRow("%s", ("older installed" + suffix).constData()) << "42" << text("41") << complete << true;
            QTest::addRow("%s", ("newer installed" + suffix).constData()) << "42" << text("43") << complete << false;
            QTest::addRow("%s", ("path installed" + suffix).constData()) << "42" << text("/home/u/versions/42") << complete << false;
            QTest::addRow("%s", ("letters installed" + suffix).constData()) << "42" << text("abc") << complete << false;
            QTest::addRow("%s", ("empty bundled" + suffix).constData()) << "" << std::optional<QString>() << complete << false;
            QTest::addRow("%s", ("letters bundled" + suffix).constData()) << "4a" << text("3") << complete << false;
        }
        // With equal builds, installation happens only when the home layout is incomplete.
        QTest::addRow("same, incomplete") << "42" << text("42") << false << true;
        QTest::addRow("same, complete") << "42" << text("42") << true << false;
        // Both builds are read as signed integers. One leading sign and leading zeros are
        // accepted, so "+42" against "+42" is equal and "042" beats "41". A sign alone, two signs,
        // or surrounding spaces make the text unreadable, and nothing is installed.
        QTest::addRow("plus sign bundled") << "+42" << text("41") << true << true;
        QTest::addRow("plus sign on both") << "+42" << text("+42") << true << false;
        // The comparison is numeric on signed values: -1 is newer than -2.
        QTest::addRow("negative numbers compare") << "-1" << text("-2") << true << true;
        QTest::addRow("leading space bundled") << " 42" << text("41") << true << false;
        QTest::addRow("trailing space installed") << "42" << text("41 ") << true << false;
        QTest::addRow("sign alone") << "+" << std::optional<QString>() << true << false;
        QTest::addRow("two signs") << "+-42" << std::optional<QString>() << true << false;
        QTest::addRow("leading zeros") << "042" << text("41") << true << true;
        // Values must fit a signed 64-bit integer. 9223372036854775807 is accepted; one more, or
        // an installed value of twenty digits, makes the comparison refuse to install.
        QTest::addRow("largest 64-bit") << "9223372036854775807" << text("9223372036854775806") << true << true;
        QTest::addRow("beyond 64 bits") << "9223372036854775808" << text("1") << true << false;
        QTest::addRow("installed beyond 64 bits") << "42" << text("99999999999999999999") << true << false;
        // Digits outside ASCII are not read as a number.
        QTest::addRow("other digits") << QStringLiteral("٤٢") << text("1") << true << false;
    }
    void decisionRule() {
        QFETCH(QString, bundled);
        QFETCH(std::optional<QString>, installed);
        QFETCH(bool, complete);
        QFETCH(bool, expected);
        QCOMPARE(BundledRuntimeInstaller::shouldInstall(bundled, installed, complete), expected);
    }

    void fieldsFollowTheBundleAndHome() {
        const auto subject = installer();
        QCOMPARE(subject.runtime(), runtime());
        QCOMPARE(subject.build(), std::optional<QString>(QStringLiteral("7")));
        // The home layout puts versions and `install.json` under `.local/share/veltrune`, and the
        // agent job under `.config/systemd/user` as a `.service` file named after the agent label.
        QCOMPARE(subject.versions(), root() / "home" / ".local" / "share" / "veltrune" / "versions");
        QCOMPARE(subject.installRecord(), root() / "home" / ".local" / "share" / "veltrune" / "install.json");
        QCOMPARE(subject.agentJob(), root() / "home" / ".config" / "systemd" / "user" / "com.veltrune.agent.service");
    }

    void needsInstallReadsTheLayout_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("record");
        QTest::addColumn<bool>("unit");
        QTest::addColumn<bool>("expected");
        // Installation is needed when there is no link, when the link names an older build, or
        // when either the record or the unit file is missing. A link to a newer build means
        // nothing is installed, even with both files absent. Link text that is a path is not a
        // build number, so it also blocks installation.
        QTest::addRow("no link, both files") << QString() << true << true << true;
        QTest::addRow("link to 7, unit file missing") << "7" << true << false << true;
        QTest::addRow("link to 7, record missing") << "7" << false << true << true;
        QTest::addRow("link to 7, both files") << "7" << true << true << false;
        QTest::addRow("link to 6, both files") << "6" << true << true << true;
        QTest::addRow("link to 8") << "8" << false << false << false;
        QTest::addRow("link to an absolute path ending in 7") << "/versions/7" << false << false << false;
    }
    void needsInstallReadsTheLayout() {
        QFETCH(QString, link);
        QFETCH(bool, record);
        QFETCH(bool, unit);
        QFETCH(bool, expected);
        // Every row ships an executable node, so only the home layout varies.
        shipNode();
        if (!link.isEmpty()) {
            linkCurrent(link.toStdString());
        }
        if (record) {
            writeInstallRecord();
        }
        if (unit) {
            writeUnit();
        }
        QCOMPARE(installer().needsInstall(), expected);
    }

    void theLinkIsReadNeverResolved() {
        // The link points nowhere that exists; its text is what counts.
        linkCurrent("/versions/7");
        QCOMPARE(installer().installedBuild(), std::optional<QString>(QStringLiteral("/versions/7")));
    }

    void aPlainFileIsNoLink() {
        // A regular file named `current` gives no installed build, even when it contains "7"; only
        // a symlink counts.
        writeFile(home().versions() / "current", "7");
        QCOMPARE(installer().installedBuild(), std::optional<QString>());
    }

    void nothingToInstallWithoutAShippedRuntime() {
        QVERIFY(!installer().needsInstall());  // no bin/node
        shipNode(false);
        QVERIFY(!installer().needsInstall());  // bin/node not executable
        shipNode(true);
        QVERIFY(installer().needsInstall());
        // Without a bundled build nothing is needed. " 7" is rejected and "+7" accepted, following
        // the same parsing as `shouldInstall`.
        QVERIFY(!installer(std::nullopt).needsInstall());
        QVERIFY(!installer(QStringLiteral(" 7")).needsInstall());
        QVERIFY(installer(QStringLiteral("+7")).needsInstall());
    }

    void installRunsTheScriptWithTheBuild() {
        // Output on standard output is discarded; exit status 0 is what counts as success.
        shipScript("echo 'ignored output'\nexit 0");
        runTask(installer().install());
        const QByteArray script = QByteArray::fromStdString((runtime() / "scripts" / "app-install.sh").string());
        // The script runs with its own path as `$0` and exactly one argument, the bundled build
        // "7".
        QCOMPARE(scriptArguments(), script + "\n7\n");
    }

    void aFailingScriptReportsItsStandardError() {
        // Every line the script writes to standard error is joined verbatim, including the final
        // newline, into the message of `HostedError::agent`.
        shipScript("echo 'step one' >&2\necho 'step two' >&2\necho 'disk full' >&2\nexit 1");
        try {
            runTask(installer().install());
            QFAIL("the installation succeeded");
        } catch (const HostedError& error) {
            QCOMPARE(error, HostedError::agent(QStringLiteral("step one\nstep two\ndisk full\n")));
        }
    }

    void aSilentFailureHasTheGeneralText() {
        // When the script fails without writing anything to standard error, the error falls back
        // to a fixed general message.
        shipScript("exit 2");
        try {
            runTask(installer().install());
            QFAIL("the installation succeeded");
        } catch (const HostedError& error) {
            QCOMPARE(error, HostedError::agent(QStringLiteral("Veltrune couldn't set itself up on this Mac.")));
        }
    }

    void noBuildRunsNothing() {
        shipScript("exit 1");
        // Without a build, `install` finishes without running the script at all, even a script
        // that would fail.
        runTask(installer(std::nullopt).install());
        QCOMPARE(scriptArguments(), QByteArray("(not run)"));
    }

    void noBundledRuntimeNeverInstalls() {
        // `NoBundledRuntime` never reports a needed install, and its `install` completes without
        // throwing.
        NoBundledRuntime none;
        QVERIFY(!none.needsInstall());
        runTask(none.install());
    }
};

QTEST_GUILESS_MAIN(BundledRuntimeInstallerTest)
#include "tst_BundledRuntimeInstaller.moc"
