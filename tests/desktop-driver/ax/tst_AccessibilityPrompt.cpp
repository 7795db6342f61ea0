/*
 * promptOnce asks an untrusted process's trust object to show the accessibility prompt and leaves
 * an empty accessibility-prompted marker in the given directory, so a later start there does not
 * ask again. A trusted process is never asked and gets no marker. A marker that cannot be written
 * does not stop the prompt.
 */
#include "desktop-driver/ax/AccessibilityPrompt.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace veltrune::driver;

namespace {

// Gives a fixed trust answer and counts prompt requests.
class FakeTrust final : public AccessibilityTrust {
public:
    explicit FakeTrust(bool trusted) : m_trusted(trusted) {}
    bool isTrusted() const override { return m_trusted; }
    void requestPrompt() override { ++prompts; }
    int prompts = 0;

private:
    bool m_trusted;
};

} // namespace

class AccessibilityPromptTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_directory;

    std::filesystem::path directory() const { return m_directory.path().toStdString(); }
    QString marker() const { return m_directory.path() + "/accessibility-prompted"; }

private Q_SLOTS:
    // All tests share one temporary directory, so the marker is removed before each test to start
    // unprompted.
    void init() { QFile::remove(marker()); }

    void trustedProcessWritesNoMarkerAndAsksNothing() {
        FakeTrust trust(true);
        accessibilityPrompt::promptOnce(directory(), trust);
        QCOMPARE(trust.prompts, 0);
        QVERIFY(!QFile::exists(marker()));
    }

    void untrustedProcessAsksOncePerDirectory() {
        FakeTrust trust(false);
        accessibilityPrompt::promptOnce(directory(), trust);
        QCOMPARE(trust.prompts, 1);
        struct stat status {};
        QCOMPARE(::stat(marker().toLocal8Bit().constData(), &status), 0);
        // Masking with 07777 compares only the permission bits: the marker is owner read and write
        // only, and empty.
        QCOMPARE(status.st_mode & 07777, mode_t(0600));
        QCOMPARE(status.st_size, off_t(0));

        // A later start in the same directory.
        FakeTrust again(false);
        accessibilityPrompt::promptOnce(directory(), again);
        QCOMPARE(again.prompts, 0);
    }

    void markerThatCannotBeWrittenStillAsks() {
        // Creates or truncates the file at path and fills it with contents; a failed open is
        // recorded as a test failure, but QVERIFY returns only from this helper, so the calling
        // test keeps running.
        FakeTrust trust(false);
        // The missing subdirectory means no marker can be created, yet the prompt is still
        // requested.
        accessibilityPrompt::promptOnce(directory() / "missing", trust);
        QCOMPARE(trust.prompts, 1);
    }
};

QTEST_GUILESS_MAIN(AccessibilityPromptTest)
#include "tst_AccessibilityPrompt.moc"
