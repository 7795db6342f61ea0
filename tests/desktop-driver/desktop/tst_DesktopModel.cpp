// The labels, the page model and the version gate.
#include "SimulatedDesktop.h"

#include "desktop-driver/desktop/ClaudeDesktop.h"
#include "desktop-driver/desktop/Labels.h"
#include "desktop-driver/protocol/DriverError.h"

#include <QtTest>

using namespace veltrune::driver;

namespace {

// Wraps a QString as an optional std::string, or yields nullopt when present is false, so expected
// values line up with the optional results under test.
std::optional<std::string> text(const QString& value, bool present = true) {
    return present ? std::optional(value.toStdString()) : std::nullopt;
}

} // namespace

class DesktopModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The table pins what the gate accepts: the cases that pass all lead with the number 2,
    // allowing leading zeros, a plus sign, a leading dot or doubled dots. Other majors, letters
    // glued to the digits, a minus sign, a prefix letter, a leading space, an empty string, dots
    // alone and a number too large to parse must all be refused.
    void versionGate_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("passes");
        for (const char* passing : {"2", "2.0", "2.26454.2", "02.1", ".2.5", "+2.1", "2..7"}) {
            QTest::addRow("%s passes", passing) << QString(passing) << true;
        }
        for (const char* failing : {"1.9", "3.0", "10.2", "2a.1", "-2", "V2.1", "", " 2.1", "...", "99999999999999999999.1"}) {
            QTest::addRow("'%s' fails", failing) << QString(failing) << false;
        }
    }
    // A passing version must return without throwing. A failing one must throw unsupported-version
    // with the version copied verbatim into the message. A failing version that does not throw
    // trips QVERIFY(passes), and any other exception type escapes the test.
    void versionGate() {
        QFETCH(QString, version);
        QFETCH(bool, passes);
        try {
            ClaudeDesktop::gate(version.toStdString());
            QVERIFY(passes);
        } catch (const DriverError& error) {
            QVERIFY(!passes);
            QCOMPARE(error, DriverError("unsupported-version",
                                       "Claude Desktop " + version.toStdString() +
                                           " is not a version Veltrune can drive yet"));
        }
    }

    // A missing version is reported as app-missing, a different code from a version that is
    // present but refused.
    void noVersionMeansNotInstalled() {
        try {
            ClaudeDesktop::gate(std::nullopt);
            QFAIL("passed");
        } catch (const DriverError& error) {
            QCOMPARE(error, DriverError("app-missing", "Claude Desktop is not installed on this Mac"));
        }
    }

    // The running app reports "2.1" and the installed copy "2.0". The expected column shows which
    // one version() returns: the running app's only when it runs and its location is known,
    // otherwise the installed copy. An empty expectation means no version at all.
    void versionOfTheRunningAppOrTheInstalledCopy_data() {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("locationKnown");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("version");
        QTest::addRow("running app's own installation") << true << true << true << "2.1";
        QTest::addRow("running app without location: installed copy") << true << false << true << "2.0";
        QTest::addRow("not running: installed copy") << false << true << true << "2.0";
        QTest::addRow("running without location, nothing installed") << true << false << false << "";
    }
    void versionOfTheRunningAppOrTheInstalledCopy() {
        QFETCH(bool, running);
        QFETCH(bool, locationKnown);
        QFETCH(bool, installed);
        QFETCH(QString, version);
        SimulatedDesktopState state;
        state.running = running;
        state.runningLocationKnown = locationKnown;
        state.installed = installed;
        state.version = "2.1";
        state.installedVersion = "2.0";
        // Only the running and installed flags and the two versions change here; every other
        // setting keeps the simulator's defaults.
        auto desktop = SimulatedDesktop::make(state);
        ClaudeDesktop claude(desktop->platform());
        // text(version, !version.isEmpty()) turns the empty expectation into nullopt. installedURL
        // must be present exactly when the copy is installed, whatever the running state.
        QCOMPARE(claude.version(desktop->running()), text(version, !version.isEmpty()));
        QCOMPARE(claude.installedURL().has_value(), installed);
    }

    // The page's folder is "alpha" when hasFolder is true. isIn holds whenever either the page or
    // the query lacks a folder; otherwise the names must match exactly, letter case included.
    void isIn_data() {
        QTest::addColumn<bool>("hasFolder");
        QTest::addColumn<bool>("hasProject");
        QTest::addColumn<QString>("project");
        QTest::addColumn<bool>("in");
        QTest::addRow("no project") << true << false << "" << true;
        QTest::addRow("no folder pop-up") << false << true << "alpha" << true;
        QTest::addRow("same folder") << true << true << "alpha" << true;
        QTest::addRow("letter case differs") << true << true << "Alpha" << false;
        QTest::addRow("other folder") << true << true << "beta" << false;
    }
    void isIn() {
        QFETCH(bool, hasFolder);
        QFETCH(bool, hasProject);
        QFETCH(QString, project);
        QFETCH(bool, in);
        // The title "T" plays no part in isIn; only the kind and the folder are set up for the
        // check.
        const ShownPage page{ShownPage::Kind::session, std::string("T"), text("alpha", hasFolder)};
        QCOMPARE(page.isIn(text(project, hasProject)), in);
    }

    // A default ShownPage serialises as kind "other" with no other keys. Title and folder appear
    // only when set, and equality compares the folder as well as kind and title.
    void shownPageJson() {
        QCOMPARE(ShownPage{}.json(), nlohmann::json({{"kind", "other"}}));
        QCOMPARE((ShownPage{ShownPage::Kind::newSession, std::nullopt, std::string("alpha")}.json()),
                 nlohmann::json({{"kind", "newSession"}, {"folder", "alpha"}}));
        QCOMPARE((ShownPage{ShownPage::Kind::session, std::string("T"), std::string("f")}.json()),
                 nlohmann::json({{"kind", "session"}, {"title", "T"}, {"folder", "f"}}));
        QVERIFY((ShownPage{ShownPage::Kind::session, std::string("T"), std::nullopt}) !=
                (ShownPage{ShownPage::Kind::session, std::string("T"), std::string("f")}));
    }

    // The Card fields are kind, a null second field, an optional action, the option labels and the
    // text. "options" is always written, as an empty array when there are none, and "action" only
    // when it is set.
    void cardJson() {
        ClaudeDesktop::Card question{"question", nullptr, std::nullopt, {}, "Which one?"};
        QCOMPARE(question.json(),
                 nlohmann::json({{"kind", "question"}, {"options", nlohmann::json::array()}, {"text", "Which one?"}}));
        ClaudeDesktop::Card permission{"permission", nullptr, std::string("Run ls"), {"Allow once", "Deny"}, "Run?"};
        QCOMPARE(permission.json(), nlohmann::json({{"kind", "permission"},
                                                    {"options", {"Allow once", "Deny"}},
                                                    {"text", "Run?"},
                                                    {"action", "Run ls"}}));
    }

    // Labels hold the app's exact strings. The UTF-8-escaped apostrophe matches, while the plain
    // ASCII apostrophe and a lower-case "stop" do not, so contains compares whole strings with
    // letter case.
    void labelsAreTheAppsExactTexts() {
        QVERIFY(Labels::contains(Labels::stop, "Stop Claude\xE2\x80\x99s response"));
        QVERIFY(!Labels::contains(Labels::stop, "Stop Claude's response"));
        QVERIFY(!Labels::contains(Labels::stop, "stop"));
        QVERIFY(Labels::contains(Labels::modes, "Don\xE2\x80\x99t ask"));
        // The order of the status and menu role lists is pinned at both ends; choosing a menu
        // entry relies on the role order, with AXMenuItem first.
        QCOMPARE(Labels::statuses.front(), std::string_view("Awaiting input"));
        QCOMPARE(Labels::statuses.back(), std::string_view("Done"));
        QCOMPARE(Labels::menuEntryRoles.front(), std::string_view("AXMenuItem"));
        QVERIFY(Labels::contains(Labels::questionSubmit, "Send"));
        QVERIFY(Labels::contains(Labels::send, "Send message"));
    }
};

// Runs the slots under a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(DesktopModelTest)
#include "tst_DesktopModel.moc"
