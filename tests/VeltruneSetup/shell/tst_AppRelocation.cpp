// Moving the app out of a place that does not last: the offer, the move, starting the moved copy.
#include "VeltruneSetup/shell/AppRelocation.h"

#include "platform/AppLocation.h"

#include "VeltruneSetup/components/ViewTasks.h"
#include "tests/support/screens/RecordingAlertPresenter.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <memory>
#include <optional>

using namespace veltrune;
using namespace veltrune::test;
namespace fs = std::filesystem;

namespace {

// Parent folders are created first so tests can write deep paths into an empty temporary root. A
// failed QVERIFY here returns only from this helper; the failure is still recorded for the running
// test.
void writeFile(const fs::path& path, const QByteArray& text) {
    fs::create_directories(path.parent_path());
    QFile file(QString::fromStdString(path.string()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// An install tree as the install lays it out: the program and the install's marker.
void writeTree(const fs::path& tree, const QByteArray& program) {
    // The program goes under bin and the marker holds markerText. The later tests show that
    // folders without this layout, whether at the target or on a medium, are never treated as the
    // app's own tree.
    writeFile(tree / "bin" / "Veltrune", program);
    writeFile(AppLocation::markerOf(tree), AppLocation::markerText());
}

QByteArray readFile(const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    // A missing file reads as "<missing>", so a comparison fails with a readable value instead of
    // an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Awaits the offer and stores its answer in a shared slot. The slot stays empty until the offer
// finishes, which the tests poll for. The shared_ptr keeps it alive for both the task and the
// test.
QCoro::Task<void> offering(AppRelocation::Options options, std::shared_ptr<std::optional<bool>> result) {
    *result = co_await AppRelocation::offerMoveToApplications(std::move(options));
}

} // namespace

class AppRelocationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each test gets a fresh temporary root, and the recorded starts, quits and start outcome are
    // reset. The same test object runs every test function.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_root = m_dir->path().toStdString();
        m_started.clear();
        m_quits = 0;
        m_startSucceeds = true;
    }

    void noOfferWhenNotDistributedOrNotTransient_data() {
        QTest::addColumn<bool>("distributed");
        QTest::addColumn<bool>("transient");
        QTest::addRow("no runtime, on a medium") << false << true;
        QTest::addRow("runtime, installed") << true << false;
    }
    // With either distributed or transient false, the result is already false after the single
    // processEvents in start(), so a plain QCOMPARE is used instead of polling, and no alert is
    // ever shown.
    void noOfferWhenNotDistributedOrNotTransient() {
        QFETCH(bool, distributed);
        QFETCH(bool, transient);
        RecordingAlertPresenter alerts;
        AppRelocation::Options options = optionsFor("/media/ada/V/bin/Veltrune");
        options.distributed = distributed;
        options.transient = transient;
        auto result = start(options);
        QCOMPARE(*result, std::optional<bool>(false));
        QVERIFY(alerts.shown().isEmpty());
    }

    // The offer has exactly two buttons, and the first is the default. Choosing Not Now resolves
    // to false, creates no home Applications folder and starts nothing.
    void notNowMovesNothing() {
        RecordingAlertPresenter alerts;
        auto result = start(optionsFor("/media/ada/V/bin/Veltrune"));
        QCOMPARE(alerts.last().message, QStringLiteral("Move Veltrune to your Applications folder?"));
        QCOMPARE(alerts.last().buttons.size(), 2);
        QVERIFY(alerts.last().buttons[0].isDefault);
        QVERIFY(alerts.choose(QStringLiteral("Not Now")));
        QTRY_VERIFY(result->has_value());
        QCOMPARE(**result, false);
        QVERIFY(!fs::exists(m_root / "home" / "Applications"));
        QVERIFY(m_started.isEmpty());
    }

    // An older install at the target is replaced. The moved program reads "new", exactly that path
    // is started once and quit is called once. The Applications folder holds one entry, so no
    // temporary or leftover copy remains. A desktop entry registering the veltrune URL scheme is
    // written under applicationsFolder, and no alert is left open.
    void moveReplacesTheOlderCopyStartsItAndQuits() {
        RecordingAlertPresenter alerts;
        const fs::path tree = m_root / "media" / "V";
        writeTree(tree, "new");
        writeTree(m_root / "home" / "Applications" / "Veltrune", "old");
        auto result = start(optionsFor(tree / "bin" / "Veltrune"));
        QVERIFY(alerts.choose(QStringLiteral("Move to Applications")));
        QTRY_VERIFY(result->has_value());
        QCOMPARE(**result, true);
        const fs::path moved = m_root / "home" / "Applications" / "Veltrune" / "bin" / "Veltrune";
        QCOMPARE(readFile(moved), QByteArray("new"));
        QCOMPARE(m_started, QStringList{QString::fromStdString(moved.string())});
        QCOMPARE(m_quits, 1);
        // Nothing but the app itself is left in the applications folder.
        int count = 0;
        for (const auto& entry : fs::directory_iterator(m_root / "home" / "Applications")) {
            Q_UNUSED(entry);
            ++count;
        }
        QCOMPARE(count, 1);
        const QByteArray entry = readFile(m_root / "share" / "applications" / "veltrune.desktop");
        QVERIFY(entry.contains("MimeType=x-scheme-handler/veltrune;"));
        QVERIFY(alerts.open().isEmpty());
    }

    void copyFailureShowsTheFailureAlert() {
        // The result resolves to false only after the failure alert is dismissed with OK. Nothing
        // is started and quit is never called.
        RecordingAlertPresenter alerts;
        // No tree above the program: nothing to copy.
        auto result = start(optionsFor(m_root / "media" / "missing" / "bin" / "Veltrune"));
        QVERIFY(alerts.choose(QStringLiteral("Move to Applications")));
        QTRY_COMPARE(alerts.open().size(), 1);
        QCOMPARE(alerts.last().message, QStringLiteral("Veltrune couldn't move itself."));
        QCOMPARE(alerts.last().informativeText,
                 QStringLiteral("Quit Veltrune, then drag it from the disk image to Applications in Finder."));
        QVERIFY(alerts.choose(QStringLiteral("OK")));
        QTRY_VERIFY(result->has_value());
        QCOMPARE(**result, false);
        QVERIFY(m_started.isEmpty());
        QCOMPARE(m_quits, 0);
    }

    // A folder of the user's own where the app would go is no older copy: the move fails as the
    // app's own failure, and the folder stays as it was.
    void aUsersFolderAtTheTargetIsKept() {
        // The target holds only a user file and no marker, so the move fails. The notes file is
        // untouched, no bin folder appears, and the Applications folder still holds one entry.
        RecordingAlertPresenter alerts;
        const fs::path tree = m_root / "media" / "V";
        writeTree(tree, "new");
        const fs::path target = m_root / "home" / "Applications" / "Veltrune";
        writeFile(target / "notes.txt", "my notes");
        auto result = start(optionsFor(tree / "bin" / "Veltrune"));
        QVERIFY(alerts.choose(QStringLiteral("Move to Applications")));
        QTRY_COMPARE(alerts.open().size(), 1);
        QCOMPARE(alerts.last().message, QStringLiteral("Veltrune couldn't move itself."));
        QVERIFY(alerts.choose(QStringLiteral("OK")));
        QTRY_VERIFY(result->has_value());
        QCOMPARE(**result, false);
        QCOMPARE(readFile(target / "notes.txt"), QByteArray("my notes"));
        QVERIFY(!fs::exists(target / "bin"));
        int count = 0;
        for (const auto& entry : fs::directory_iterator(m_root / "home" / "Applications")) {
            Q_UNUSED(entry);
            ++count;
        }
        QCOMPARE(count, 1);
        QVERIFY(m_started.isEmpty());
        QCOMPARE(m_quits, 0);
    }

    // A program on a medium that is not in a tree of the app's own install: the medium's folder
    // is never copied.
    void aBareProgramOnAMediumIsNotMoved() {
        // The program sits directly in the medium's folder next to unrelated files, with no
        // marker. The move is refused and no target folder is created.
        RecordingAlertPresenter alerts;
        writeFile(m_root / "media" / "ada" / "STICK" / "Veltrune", "program");
        writeFile(m_root / "media" / "ada" / "STICK" / "Photos" / "holiday.jpg", "photo");
        auto result = start(optionsFor(m_root / "media" / "ada" / "STICK" / "Veltrune"));
        QVERIFY(alerts.choose(QStringLiteral("Move to Applications")));
        QTRY_COMPARE(alerts.open().size(), 1);
        QCOMPARE(alerts.last().message, QStringLiteral("Veltrune couldn't move itself."));
        QVERIFY(alerts.choose(QStringLiteral("OK")));
        QTRY_VERIFY(result->has_value());
        QCOMPARE(**result, false);
        QVERIFY(!fs::exists(m_root / "home" / "Applications" / "Veltrune"));
    }

    // When the moved copy cannot be started, the failure alert is shown, the result is false and
    // quit is not called. The copy already made at the target stays in place.
    void launchFailureKeepsTheCopyAndRunning() {
        RecordingAlertPresenter alerts;
        const fs::path tree = m_root / "media" / "V";
        writeTree(tree, "new");
        m_startSucceeds = false;
        auto result = start(optionsFor(tree / "bin" / "Veltrune"));
        QVERIFY(alerts.choose(QStringLiteral("Move to Applications")));
        QTRY_COMPARE(alerts.open().size(), 1);
        QCOMPARE(alerts.last().message, QStringLiteral("Veltrune couldn't move itself."));
        QVERIFY(alerts.choose(QStringLiteral("OK")));
        QTRY_VERIFY(result->has_value());
        QCOMPARE(**result, false);
        QCOMPARE(m_quits, 0);
        QCOMPARE(readFile(m_root / "home" / "Applications" / "Veltrune" / "bin" / "Veltrune"), QByteArray("new"));
    }

private:
    // By default the options lead to the offer, since both distributed and transient are true. The
    // home folder and the applications folder sit under the temporary root. The start callback
    // records the path it is given and returns m_startSucceeds, and quit only counts calls.
    AppRelocation::Options optionsFor(const fs::path& program) {
        AppRelocation::Options options;
        options.distributed = true;
        // The files live under the temporary folder; the place counts as a removable medium.
        options.transient = true;
        options.program = program;
        options.home = m_root / "home";
        options.applicationsFolder = m_root / "share" / "applications";
        options.start = [this](const QString& path) {
            m_started.append(path);
            return m_startSucceeds;
        };
        options.quit = [this] { ++m_quits; };
        return options;
    }

    // The offer runs as a detached task named "offer". One processEvents lets it reach the alert
    // or finish outright. Callers then either check the result at once or poll it after answering
    // an alert.
    std::shared_ptr<std::optional<bool>> start(AppRelocation::Options options) {
        auto result = std::make_shared<std::optional<bool>>();
        launchTask(offering(std::move(options), result), "offer");
        QApplication::processEvents();
        return result;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    fs::path m_root;
    QStringList m_started;
    int m_quits = 0;
    bool m_startSucceeds = true;
};

QTEST_MAIN(AppRelocationTest)
#include "tst_AppRelocation.moc"
