/*
 * Checks descriptor::serialize, descriptor::write and descriptor::readPid on driver.json in one
 * temporary folder shared by all slots. writeRaw puts arbitrary bytes there so that readPid can
 * meet malformed or odd content. The cases fix the serialized bytes, how write replaces the file,
 * the DriverError for a missing folder, and which contents and file kinds readPid refuses.
 */
#include "desktop-driver/server/Descriptor.h"

#include "desktop-driver/protocol/DriverError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace veltrune::driver;

class DescriptorTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_directory;

    // Every slot uses the same path, so a slot may find an earlier slot's file; the file-kind slot
    // removes it first.
    std::filesystem::path path() const { return (m_directory.path() + "/driver.json").toStdString(); }

    // A failed QVERIFY here returns only from this helper, though the test is still marked failed.
    void writeRaw(const QByteArray& bytes) {
        QFile file(QString::fromStdString(path().string()));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

private Q_SLOTS:
    void serializedWithSortedKeysAndEscapedSlashes() {
        // The keys come out sorted, the slashes in the socket path are escaped, and the pid is a
        // bare number.
        QCOMPARE(QByteArray::fromStdString(descriptor::serialize(4242, "/a/driver.sock", "ab")),
                 QByteArray("{\"driverVersion\":\"1.0.0\",\"pid\":4242,\"protocolVersion\":1,"
                            "\"socketPath\":\"\\/a\\/driver.sock\",\"token\":\"ab\"}"));
    }

    void writeReplacesTheFileThroughAPrivateTemporary() {
        writeRaw("old");
        ::chmod(path().c_str(), 0644);
        // A stale temporary with write's name (path, pid, ".tmp") is left longer than the new text
        // and world-writable. After write, no stale bytes may remain and the temporary must be
        // gone.
        const QString temporary = QString::fromStdString(path().string()) + "." + QString::number(::getpid()) + ".tmp";
        QFile stale(temporary);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("stale and longer than the new content");
        stale.close();
        ::chmod(temporary.toLocal8Bit().constData(), 0666);

        descriptor::write(path(), "{\"pid\":1}");
        QFile file(QString::fromStdString(path().string()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("{\"pid\":1}"));
        struct stat status {};
        QCOMPARE(::stat(path().c_str(), &status), 0);
        // The mask keeps only the permission and special bits, so the file type bits do not spoil
        // the 0600 comparison.
        QCOMPARE(status.st_mode & 07777, mode_t(0600));
        QVERIFY(!QFile::exists(temporary));
    }

    void writeIntoAMissingFolderFails() {
        try {
            // The parent folder does not exist, so write must throw couldNotWriteDescriptor; QFAIL
            // catches a silent success.
            descriptor::write(path().parent_path() / "missing" / "driver.json", "{}");
            QFAIL("no error");
        } catch (const DriverError& error) {
            QCOMPARE(error, DriverError::couldNotWriteDescriptor());
        }
    }

    void readPid_data() {
        QTest::addColumn<QByteArray>("bytes");
        // value_or(-1) turns no pid into -1 for comparison.
        QTest::addColumn<qint64>("pid");  // -1: none
        QTest::addRow("integer") << QByteArray("{\"pid\":4242,\"token\":\"t\"}") << qint64(4242);
        QTest::addRow("text") << QByteArray("{\"pid\":\"4242\"}") << qint64(-1);
        QTest::addRow("fraction") << QByteArray("{\"pid\":4242.5}") << qint64(-1);
        QTest::addRow("missing") << QByteArray("{}") << qint64(-1);
        QTest::addRow("array") << QByteArray("[4242]") << qint64(-1);
        QTest::addRow("not JSON") << QByteArray("{\"pid\":") << qint64(-1);
        // 2^64 - 1 does not fit a signed 64-bit pid, so it reads as none, like text, a fraction or
        // a non-object.
        QTest::addRow("too large") << QByteArray("{\"pid\":18446744073709551615}") << qint64(-1);
    }
    void readPid() {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, pid);
        writeRaw(bytes);
        const auto read = descriptor::readPid(path());
        QCOMPARE(read.value_or(-1), pid);
    }

    // What may stand where the descriptor should be. None of it is followed, waited on or
    // read whole: each counts as a descriptor that cannot be read.
    void readPidOfWhatIsNotAPlainSmallFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addRow("link to a descriptor") << "link";
        QTest::addRow("named pipe") << "fifo";
        QTest::addRow("link to a device") << "device";
        QTest::addRow("folder") << "folder";
        QTest::addRow("file past the cap") << "large";
        QTest::addRow("zero byte after the object") << "zero";
    }
    void readPidOfWhatIsNotAPlainSmallFile() {
        QFETCH(QString, kind);
        const QByteArray valid = "{\"pid\":4242}";
        const std::string target = (m_directory.path() + "/other.json").toStdString();
        std::filesystem::remove(path());
        if (kind == "link") {
            QFile file(QString::fromStdString(target));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(valid);
            file.close();
            // The link points at a file holding a valid pid, yet it must still be refused.
            QCOMPARE(::symlink(target.c_str(), path().c_str()), 0);
        } else if (kind == "fifo") {
            QCOMPARE(::mkfifo(path().c_str(), 0600), 0);
        } else if (kind == "device") {
            QCOMPARE(::symlink("/dev/null", path().c_str()), 0);
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(QString::fromStdString(path().string())));
        } else if (kind == "large") {
            // Valid JSON padded with spaces to maxReadBytes + 1 bytes is refused. The "just fits"
            // slot shows exactly maxReadBytes is accepted.
            writeRaw(valid + QByteArray(qsizetype(descriptor::maxReadBytes) + 1 - valid.size(), ' '));
        } else {
            // A zero byte and trailing junk after a complete object refuse the whole file.
            writeRaw(valid + QByteArray(1, '\0') + "junk");
        }
        QCOMPARE(descriptor::readPid(path()), std::nullopt);
        // remove_all is needed because the folder kind leaves a directory at the path.
        std::filesystem::remove_all(path());
        std::filesystem::remove(target);
    }

    void readPidOfAFileThatJustFits() {
        const QByteArray valid = "{\"pid\":4242}";
        writeRaw(valid + QByteArray(qsizetype(descriptor::maxReadBytes) - valid.size(), ' '));
        QCOMPARE(descriptor::readPid(path()), std::optional<std::int64_t>(4242));
    }

    // A missing file gives no pid rather than an error.
    void readPidOfAMissingFile() { QCOMPARE(descriptor::readPid(path().parent_path() / "none.json"), std::nullopt); }
};

QTEST_GUILESS_MAIN(DescriptorTest)
#include "tst_Descriptor.moc"
