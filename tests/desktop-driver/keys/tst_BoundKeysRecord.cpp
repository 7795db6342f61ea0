// The record of bound keycodes a driver keeps in its directory, read as outside input: only a
// whole record of keysyms typing binds and own mappings of spare keycodes is taken, and a
// starting driver finds only the records of drivers that no longer run, on its display.
#include "desktop-driver/keys/BoundKeysRecord.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace veltrune::driver;

namespace {

// An entry as a driver writes it: U+4FEE bound to keycode 200, which had no mapping at all.
const std::string entry =
    "{\"keycode\": 200, \"keysym\": 16797678, \"types\": [0, 0, 0, 0], \"groups\": 0, \"width\": 0, \"symbols\": []}";

std::string recordWith(const std::string& entries, const std::string& display = ":5") {
    return "{\"display\": \"" + display + "\", \"bound\": [" + entries + "]}";
}

// The entry with one member's value replaced.
QString withMember(const std::string& member, const std::string& value) {
    std::string changed = entry;
    const std::string key = "\"" + member + "\": ";
    const auto at = changed.find(key) + key.size();
    const auto end = changed[at] == '[' ? changed.find(']', at) + 1 : changed.find_first_of(",}", at);
    changed.replace(at, end - at, value);
    return QString::fromStdString(recordWith(changed));
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A process id that no process holds: that of a child that has ended.
pid_t endedPid() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

} // namespace

class BoundKeysRecordTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aRecordIsWrittenAndReadBackWhole() {
        boundKeysRecord::Record record;
        record.display = ":5";
        record.entries.push_back({200, 0x01004FEE, {0, 0, 0, 0}, 0, 0, {}});
        record.entries.push_back({201, 0xE9, {1, 2, 3, 0}, 2, 1, {0, 0}});
        QCOMPARE(boundKeysRecord::parse(boundKeysRecord::serialize(record)), std::optional(record));
        QVERIFY(boundKeysRecord::parse(recordWith(entry)));
    }

    void whatTypingNeverLeavesIsRefusedWhole_data() {
        QTest::addColumn<QString>("text");
        QTest::addRow("not JSON") << "bound-keys";
        QTest::addRow("no display") << "{\"bound\": []}";
        QTest::addRow("a zero byte") << QString::fromStdString(recordWith(entry)) + QChar(0);
        QTest::addRow("a key typing never binds (Escape)") << withMember("keysym", "65307");
        QTest::addRow("the space, which typing needs on its own key") << withMember("keysym", "32");
        QTest::addRow("a control character's keysym") << withMember("keysym", "16777355");
        QTest::addRow("a keycode below 8") << withMember("keycode", "7");
        QTest::addRow("a keycode past 255") << withMember("keycode", "256");
        QTest::addRow("an own mapping with a symbol")
            << QString::fromStdString(recordWith(
                   "{\"keycode\": 200, \"keysym\": 233, \"types\": [0, 0, 0, 0], \"groups\": 1, \"width\": 1, "
                   "\"symbols\": [97]}"));
        QTest::addRow("symbols that do not fill groups times width")
            << QString::fromStdString(recordWith(
                   "{\"keycode\": 200, \"keysym\": 233, \"types\": [0, 0, 0, 0], \"groups\": 1, \"width\": 2, "
                   "\"symbols\": [0]}"));
        QTest::addRow("five groups") << withMember("groups", "5");
        QTest::addRow("three key types") << withMember("types", "[0, 0, 0]");
        QTest::addRow("a negative key type") << withMember("types", "[0, -1, 0, 0]");
        QTest::addRow("the same keycode twice") << QString::fromStdString(recordWith(entry + ", " + entry));
    }
    void whatTypingNeverLeavesIsRefusedWhole() {
        QFETCH(QString, text);
        const QByteArray bytes = text.toUtf8();
        QCOMPARE(boundKeysRecord::parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))),
                 std::nullopt);
    }

    // Only the records of drivers that ended, on the same display; what cannot be read goes.
    void leftBehindOnlyByDriversThatEnded() {
        QTemporaryDir root;
        const std::filesystem::path directory = root.path().toStdString();
        const pid_t ended = endedPid();
        const auto file = [&](pid_t pid) { return directory / ("bound-keys-" + std::to_string(pid) + ".json"); };
        writeFile(file(ended), recordWith(entry));
        writeFile(file(::getppid()), recordWith(entry));  // a process that runs
        writeFile(file(endedPid()), "{corrupt");
        writeFile(directory / "bound-keys-x.json", recordWith(entry));
        const auto found = boundKeysRecord::leftBehind(directory, ":5");
        QCOMPARE(found.size(), std::size_t(1));
        QCOMPARE(found.front().file, file(ended));
        QCOMPARE(found.front().record, *boundKeysRecord::parse(recordWith(entry)));
        QVERIFY(boundKeysRecord::leftBehind(directory, ":6").empty());
        // Whatever could not be read is gone; the running driver's record and other names stay.
        QCOMPARE(QDir(root.path()).entryList(QDir::Files).size(), 3);
    }

    void theRecordIsTheUsersAloneAndGoesWhenNothingIsBound() {
        QTemporaryDir root;
        const std::filesystem::path directory = root.path().toStdString();
        boundKeysRecord::Record record;
        record.display = ":5";
        QVERIFY(boundKeysRecord::write(record));  // nowhere yet: nothing written
        QVERIFY(QDir(root.path()).isEmpty());
        boundKeysRecord::keepIn(directory);
        record.entries.push_back({200, 0x01004FEE, {0, 0, 0, 0}, 0, 0, {}});
        QVERIFY(boundKeysRecord::write(record));
        const std::filesystem::path file = directory / ("bound-keys-" + std::to_string(::getpid()) + ".json");
        struct stat status {};
        QCOMPARE(::lstat(file.c_str(), &status), 0);
        QCOMPARE(status.st_mode & 0777, 0600u);
        record.entries.clear();
        QVERIFY(boundKeysRecord::write(record));
        QVERIFY(QDir(root.path()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(BoundKeysRecordTest)
#include "tst_BoundKeysRecord.moc"
