// Black-box tests of veltrune-rename: the built program on temporary trees.
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Identifies a directory by its device and inode numbers. The program compares these with the
// parent it opens and fails with ESTALE when they differ. Both numbers stay 0 when lstat fails.
struct Pin {
    quint64 device = 0;
    quint64 inode = 0;
};

// lstat does not follow a final symbolic link, so a link yields its own numbers, not those of its
// target.
Pin pinOf(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {quint64(status.st_dev), quint64(status.st_ino)};
}

// A number line is decimal digits and a newline. A frame is the length of the bytes as a number
// line, followed by the bytes themselves.
QByteArray numberLine(quint64 value) { return QByteArray::number(value) + '\n'; }
QByteArray frame(const QByteArray& bytes) { return QByteArray::number(bytes.size()) + '\n' + bytes; }

// Builds a rename request in the order the program reads it: source device, source inode,
// destination device and destination inode as number lines, then frames for the source parent
// path, source name, destination parent path and destination name.
QByteArray renameRequest(const Pin& source, const Pin& destination, const QByteArray& sourcePath,
                         const QByteArray& sourceName, const QByteArray& destinationPath,
                         const QByteArray& destinationName)
{
    return numberLine(source.device) + numberLine(source.inode) + numberLine(destination.device)
        + numberLine(destination.inode) + frame(sourcePath) + frame(sourceName) + frame(destinationPath)
        + frame(destinationName);
}

// Builds a --mkdir request: the parent's device and inode as number lines, then frames for the
// parent path and the new name.
QByteArray mkdirRequest(const Pin& parent, const QByteArray& path, const QByteArray& name)
{
    return numberLine(parent.device) + numberLine(parent.inode) + frame(path) + frame(name);
}

// The whole JSON line expected on failure, with the errno as a decimal number. Tests compare it
// byte for byte, so any other spacing or field order in the output fails them.
QByteArray failure(int error, bool applied = false)
{
    return "{\"ok\":false,\"errno\":" + QByteArray::number(error)
        + ",\"applied\":" + (applied ? "true" : "false") + "}\n";
}

const QByteArray success = "{\"ok\":true}\n";

// Returns a marker rather than empty bytes, so a missing file never compares equal to an empty
// one.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Based on lstat, so a dangling symbolic link still counts as existing.
bool exists(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

} // namespace

class tst_VeltruneRename : public QObject {
    Q_OBJECT

    QString program;
    // Made afresh in init() for every test. Assigning the next one destroys the previous
    // QTemporaryDir, which removes its tree.
    std::unique_ptr<QTemporaryDir> tree;
    QString source;      // tree/source, holding "file" with the bytes "moving"
    QString destination; // tree/destination, empty

    // Runs the program with `input` on standard input, closed afterwards; returns standard output.
    // Every run must write nothing to standard error and exit 0 exactly on success.
    QByteArray run(const QByteArray& input, const QStringList& arguments = {},
                   const QString& workingDirectory = {})
    {
        // Each way of going wrong returns its own marker text, so a failed QCOMPARE shows what
        // happened.
        QProcess process;
        if (!workingDirectory.isEmpty())
            process.setWorkingDirectory(workingDirectory);
        process.start(program, arguments);
        if (!process.waitForStarted(5000))
            return "<not started>";
        process.write(input);
        // Closing standard input gives the program end-of-file, which the check that nothing
        // follows the request needs.
        process.closeWriteChannel();
        // A program still running after 10 seconds is killed and waited for, so no process
        // outlives the test.
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
            return "<hung>";
        }
        const QByteArray output = process.readAllStandardOutput();
        // The exit code must be 0 exactly when the output is the success line. A mismatch, an
        // abnormal exit or any standard error output is folded into the returned text, so the
        // caller's comparison fails and shows it.
        if (!process.readAllStandardError().isEmpty() || process.exitStatus() != QProcess::NormalExit
            || (process.exitCode() == 0) != (output == success))
            return "<bad exit or standard error>: " + output;
        return output;
    }

    QByteArray path(const QString& p) const { return QFile::encodeName(p); }

    // Moves source/file into destination under `destinationName`, with pins taken at this moment
    // so that they match.
    QByteArray moveFileRequest(const QByteArray& destinationName = "moved")
    {
        return renameRequest(pinOf(source), pinOf(destination), path(source), "file", path(destination),
                             destinationName);
    }

    void verifyNothingMoved()
    {
        QCOMPARE(readAll(source + "/file"), QByteArray("moving"));
        // The Hidden and System filters make leftovers such as dot names or dangling links count
        // as entries too.
        QCOMPARE(QDir(destination).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                 QStringList());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The program's path comes from the environment, and the whole test case stops here when
        // it does not name an executable.
        program = qEnvironmentVariable("VELTRUNE_RENAME");
        QVERIFY2(QFileInfo(program).isExecutable(), "VELTRUNE_RENAME must name the built program");
    }

    void init()
    {
        tree = std::make_unique<QTemporaryDir>();
        QVERIFY(tree->isValid());
        source = tree->filePath("source");
        destination = tree->filePath("destination");
        QVERIFY(QDir().mkdir(source));
        QVERIFY(QDir().mkdir(destination));
        QVERIFY(writeFile(source + "/file", "moving"));
    }

    void renameMovesTheEntry_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addRow("plain") << QByteArray("moved");
        QTest::addRow("hidden") << QByteArray(".hidden");
        QTest::addRow("two dots and more") << QByteArray("..a");
        QTest::addRow("three dots") << QByteArray("...");
        // Names are arbitrary bytes apart from '/' and NUL, so a newline and non-UTF-8 bytes must
        // pass through unchanged. "..a" and "..." are ordinary names, not dot names.
        QTest::addRow("newline") << QByteArray("line\nbreak");
        QTest::addRow("not UTF-8") << QByteArray("\xff\xfe");
    }

    void renameMovesTheEntry()
    {
        QFETCH(QByteArray, name);
        QCOMPARE(run(moveFileRequest(name)), success);
        QVERIFY(!exists(source + "/file"));
        // Names are bytes: check and clean up through the raw path, which need not be UTF-8.
        const QByteArray moved = path(destination) + '/' + name;
        std::FILE* file = std::fopen(moved.constData(), "r");
        QVERIFY(file);
        // 16 bytes leave room to notice content beyond the 6 bytes expected.
        char bytes[16] = {};
        const std::size_t count = std::fread(bytes, 1, sizeof bytes, file);
        std::fclose(file);
        QCOMPARE(QByteArray(bytes, qsizetype(count)), QByteArray("moving"));
        QCOMPARE(::unlink(moved.constData()), 0);
    }

    void renameWithinOneParent()
    {
        const Pin pin = pinOf(source);
        // The same pin and path on both sides rename the entry within one parent.
        QCOMPARE(run(renameRequest(pin, pin, path(source), "file", path(source), "renamed")), success);
        QCOMPARE(readAll(source + "/renamed"), QByteArray("moving"));
        QVERIFY(!exists(source + "/file"));
    }

    void renameMovesADirectory()
    {
        // A directory moves together with its contents.
        QVERIFY(QDir().mkpath(source + "/folder/inner"));
        const QByteArray request = renameRequest(pinOf(source), pinOf(destination), path(source), "folder",
                                                 path(destination), "folder");
        QCOMPARE(run(request), success);
        QVERIFY(QFileInfo(destination + "/folder/inner").isDir());
        QVERIFY(!exists(source + "/folder"));
    }

    void numberLinesMayHaveLeadingZeros()
    {
        const Pin from = pinOf(source), to = pinOf(destination);
        // Leading zeros are tested two ways. 40 zeros go before the first two number lines, which
        // is at most 60 digits, within the limit. "0000" placed before frame(...) turns that
        // frame's length line into zeros followed by the digits.
        const QByteArray zeros(40, '0');
        const QByteArray request = zeros + numberLine(from.device) + zeros + numberLine(from.inode)
            + numberLine(to.device) + numberLine(to.inode) + "0000" + frame(path(source))
            + frame("file") + frame(path(destination)) + frame("moved");
        QCOMPARE(run(request), success);
        QCOMPARE(readAll(destination + "/moved"), QByteArray("moving"));
    }

    void renameNeverReplaces_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addRow("file") << "file";
        QTest::addRow("directory") << "directory";
        QTest::addRow("dangling symbolic link") << "symlink";
    }

    void renameNeverReplaces()
    {
        QFETCH(QString, kind);
        // Any existing entry at the target, even a dangling symbolic link, must make the rename
        // fail with EEXIST and be left as it was.
        const QString target = destination + "/moved";
        if (kind == "file")
            QVERIFY(writeFile(target, "kept"));
        else if (kind == "directory")
            QVERIFY(QDir().mkdir(target));
        else
            QVERIFY(QFile::link(tree->filePath("nowhere"), target));

        QCOMPARE(run(moveFileRequest()), failure(EEXIST));
        QCOMPARE(readAll(source + "/file"), QByteArray("moving"));
        if (kind == "file")
            QCOMPARE(readAll(target), QByteArray("kept"));
        else if (kind == "directory")
            QVERIFY(QFileInfo(target).isDir());
        else
            QCOMPARE(QFileInfo(target).symLinkTarget(), tree->filePath("nowhere"));
    }

    void renameOfAMissingSourceReportsItsErrno()
    {
        // With the source name gone, the ENOENT from the file system is passed through as the
        // errno.
        QVERIFY(QFile::remove(source + "/file"));
        QCOMPARE(run(moveFileRequest()), failure(ENOENT));
    }

    void mkdirCreatesTheDirectory()
    {
        // A leading dot and a newline are legal in a created directory name as well.
        QCOMPARE(run(mkdirRequest(pinOf(destination), path(destination), ".new\nfolder"), {"--mkdir"}), success);
        QVERIFY(QFileInfo(destination + "/.new\nfolder").isDir());
    }

    void mkdirOntoAnExistingName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addRow("file") << "file";
        QTest::addRow("directory") << "sub";
    }

    void mkdirOntoAnExistingName()
    {
        QFETCH(QString, name);
        QVERIFY(QDir().mkdir(source + "/sub"));
        // The name "file" and the directory "sub" both already exist in source, so creation fails
        // with EEXIST and the existing entries stay.
        QCOMPARE(run(mkdirRequest(pinOf(source), path(source), path(name)), {"--mkdir"}), failure(EEXIST));
        QCOMPARE(readAll(source + "/file"), QByteArray("moving"));
    }

    // A name that breaks the rule fails before any parent is opened: the parents here do not
    // exist, so opening them would report ENOENT instead.
    void nameRuleFailsBeforeOpening_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("request");
        // The parents do not exist and the pins {1, 1} match nothing, so EINVAL can only come from
        // the name check. Each bad name is tried as source name, destination name and mkdir name.
        const QByteArray missing = path(QDir::tempPath()) + "/veltrune-rename-missing/parent";
        const Pin none{1, 1};
        for (const QByteArray& bad : {QByteArray("."), QByteArray(".."), QByteArray("a/b"), QByteArray("/")}) {
            QTest::addRow("source %s", bad.constData())
                << QStringList() << renameRequest(none, none, missing, bad, missing, "fine");
            QTest::addRow("destination %s", bad.constData())
                << QStringList() << renameRequest(none, none, missing, "fine", missing, bad);
            QTest::addRow("mkdir %s", bad.constData())
                << QStringList{"--mkdir"} << mkdirRequest(none, missing, bad);
        }
    }

    void nameRuleFailsBeforeOpening()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, request);
        QCOMPARE(run(request, arguments), failure(EINVAL));
    }

    void frameErrors_data()
    {
        QTest::addColumn<QByteArray>("request");
        const Pin from = pinOf(source), to = pinOf(destination);
        // tail is everything after the first number line, so the rows that use it vary only that
        // line. head stops before the last frame, so the rows that use it vary only what ends the
        // request.
        const QByteArray tail = numberLine(from.inode) + numberLine(to.device) + numberLine(to.inode)
            + frame(path(source)) + frame("file") + frame(path(destination)) + frame("moved");
        const QByteArray device = QByteArray::number(from.device);
        const QByteArray head = numberLine(from.device) + numberLine(from.inode) + numberLine(to.device)
            + numberLine(to.inode) + frame(path(source)) + frame("file") + frame(path(destination));

        QTest::addRow("plus sign") << "+" + device + '\n' + tail;
        QTest::addRow("minus sign") << "-" + device + '\n' + tail;
        QTest::addRow("leading space") << " " + device + '\n' + tail;
        QTest::addRow("trailing space") << device + " \n" + tail;
        QTest::addRow("carriage return") << device + "\r\n" + tail;
        QTest::addRow("empty line") << "\n" + device + '\n' + tail;
        // Padding the device number with zeros to 63 digits, and in the next row to 64, exceeds
        // the 62-digit line limit even though the value is unchanged.
        QTest::addRow("63-digit line") << QByteArray(63 - device.size(), '0') + device + '\n' + tail;
        QTest::addRow("64-digit line") << QByteArray(64 - device.size(), '0') + device + '\n' + tail;
        QTest::addRow("2^64") << "18446744073709551616\n" + tail;
        QTest::addRow("hexadecimal") << "0x1\n" + tail;
        // A frame length of 0 is refused.
        QTest::addRow("length 0") << head + "0\n";
        // One byte over the 16384-byte field limit.
        QTest::addRow("length 16385") << head + "16385\n" + QByteArray(16385, 'x');
        QTest::addRow("NUL in a name") << head + frame(QByteArray("mo\0ved", 6));
        QTest::addRow("NUL in a path") << numberLine(from.device) + numberLine(from.inode) + numberLine(to.device)
                + numberLine(to.inode) + frame(path(source) + '\0' + "x");
        // After the last frame nothing may follow, not even a newline.
        QTest::addRow("trailing byte") << head + frame("moved") + "\n";
        QTest::addRow("trailing frame") << head + frame("moved") + frame("more");
        QTest::addRow("short field") << head + "6\nmoved";
        // head ends after the third frame, so the destination name is missing.
        QTest::addRow("missing items") << head;
        QTest::addRow("nothing") << QByteArray();
        QTest::addRow("number without newline") << QByteArray("12");
    }

    void frameErrors()
    {
        QFETCH(QByteArray, request);
        QCOMPARE(run(request), failure(EINVAL));
        // Every framing error must also leave the tree untouched.
        verifyNothingMoved();
    }

    void fieldOfTheLongestLengthIsAccepted()
    {
        // 16384 bytes pass the framing; the file system then refuses so long a name.
        QCOMPARE(run(moveFileRequest(QByteArray(16384, 'n'))), failure(ENAMETOOLONG));
        verifyNothingMoved();
    }

    void relativeParentFails()
    {
        const QByteArray request = renameRequest(pinOf(source), pinOf(destination), "source", "file",
                                                 path(destination), "moved");
        // The working directory is the tree, so "source" would resolve to the real parent, yet a
        // relative parent path is refused with EINVAL.
        QCOMPARE(run(request, {}, tree->path()), failure(EINVAL));
        verifyNothingMoved();
        QCOMPARE(run(mkdirRequest(pinOf(destination), "destination", "new"), {"--mkdir"}, tree->path()),
                 failure(EINVAL));
        verifyNothingMoved();
    }

    void swappedSourceParentIsStale()
    {
        // The pin is of the original directory. After the swap, the same path names a new
        // directory with other numbers.
        const Pin pinned = pinOf(source);
        QVERIFY(QDir().rename(source, source + ".old"));
        QVERIFY(QDir().mkdir(source));
        QVERIFY(writeFile(source + "/file", "impostor"));
        // The destination path does not exist: it is never opened after a stale source parent.
        const QByteArray request = renameRequest(pinned, pinOf(destination), path(source), "file",
                                                 path(tree->filePath("missing")), "moved");
        // With ESTALE, neither file moves: the impostor stays in the new directory and the
        // original stays under the renamed one.
        QCOMPARE(run(request), failure(ESTALE));
        QCOMPARE(readAll(source + "/file"), QByteArray("impostor"));
        QCOMPARE(readAll(source + ".old/file"), QByteArray("moving"));
    }

    void swappedDestinationParentIsStale()
    {
        const Pin pinned = pinOf(destination);
        QVERIFY(QDir().rename(destination, destination + ".old"));
        QVERIFY(QDir().mkdir(destination));
        const QByteArray request = renameRequest(pinOf(source), pinned, path(source), "file", path(destination),
                                                 "moved");
        QCOMPARE(run(request), failure(ESTALE));
        verifyNothingMoved();
        // The --mkdir request checks the stale destination pin in the same way.
        QCOMPARE(run(mkdirRequest(pinned, path(destination), "new"), {"--mkdir"}), failure(ESTALE));
        verifyNothingMoved();
    }

    void mismatchedNumbersAreStale_data()
    {
        QTest::addColumn<bool>("wrongDevice");
        QTest::addRow("device") << true;
        QTest::addRow("inode") << false;
    }

    void mismatchedNumbersAreStale()
    {
        QFETCH(bool, wrongDevice);
        // Changing either number by one makes the opened parent count as a different directory.
        Pin pin = pinOf(destination);
        (wrongDevice ? pin.device : pin.inode) += 1;
        QCOMPARE(run(renameRequest(pinOf(source), pin, path(source), "file", path(destination), "moved")),
                 failure(ESTALE));
        verifyNothingMoved();
    }

    void symlinkedParentIsNotFollowed_data()
    {
        QTest::addColumn<QByteArray>("suffix");
        QTest::addRow("link") << QByteArray();
        // A trailing slash must not make the link count as the directory behind it.
        QTest::addRow("link with a slash") << QByteArray("/");
        QTest::addRow("link with slashes") << QByteArray("//");
    }

    void symlinkedParentIsNotFollowed()
    {
        QFETCH(QByteArray, suffix);
        const QString real = tree->filePath("real");
        QVERIFY(QDir().mkdir(real));
        const QString link = tree->filePath("link");
        QVERIFY(QFile::link(real, link));
        // The pins belong to the directory behind the link, so only a refusal to follow the link
        // can make the requests fail.
        const Pin pin = pinOf(real);
        const QByteArray linkPath = path(link) + suffix;

        // The pins are right for the directory behind the link, yet the link is refused.
        const QByteArray asDestination = renameRequest(pinOf(source), pin, path(source), "file", linkPath, "moved");
        const QByteArray output = run(asDestination);
        // Either errno is accepted here. The later checks demand exactly the same output when the
        // link is the source parent and when it is the mkdir parent.
        QVERIFY2(output == failure(ENOTDIR) || output == failure(ELOOP), output.constData());
        QCOMPARE(readAll(source + "/file"), QByteArray("moving"));
        QVERIFY(QDir(real).isEmpty());

        // The file is moved behind the link, so the request using the link as source parent would
        // succeed if the link were followed.
        QVERIFY(QFile::rename(source + "/file", real + "/file"));
        const QByteArray asSource = renameRequest(pin, pinOf(destination), linkPath, "file", path(destination),
                                                  "moved");
        QCOMPARE(run(asSource), output);
        QCOMPARE(readAll(real + "/file"), QByteArray("moving"));

        QCOMPARE(run(mkdirRequest(pin, linkPath, "new"), {"--mkdir"}), output);
        QVERIFY(!exists(real + "/new"));
    }

    // Trailing slashes on the path of a real directory are accepted for rename and for --mkdir.
    void trailingSlashesOfARealParentAreAccepted()
    {
        const QByteArray request = renameRequest(pinOf(source), pinOf(destination), path(source) + "/", "file",
                                                 path(destination) + "//", "moved");
        QCOMPARE(run(request), success);
        QCOMPARE(readAll(destination + "/moved"), QByteArray("moving"));
        QCOMPARE(run(mkdirRequest(pinOf(destination), path(destination) + "/", "new"), {"--mkdir"}), success);
        QVERIFY(QFileInfo(destination + "/new").isDir());
    }

    // Wrong arguments fail before any input is read: the input here stays open and never ends.
    void unknownArgumentsFailWithoutReading_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addRow("other flag") << QStringList{"--rename"};
        // An empty argument counts as an unknown one, not as an absent one.
        QTest::addRow("empty") << QStringList{""};
        QTest::addRow("mkdir with more") << QStringList{"--mkdir", "x"};
        QTest::addRow("mkdir twice") << QStringList{"--mkdir", "--mkdir"};
        QTest::addRow("upper case") << QStringList{"--MKDIR"};
    }

    void unknownArgumentsFailWithoutReading()
    {
        QFETCH(QStringList, arguments);
        QProcess process;
        process.start(program, arguments);
        QVERIFY(process.waitForStarted(5000));
        // Only 3 bytes of a request are sent and standard input is left open. A program that read
        // input before checking its arguments would block until the timeout.
        process.write(moveFileRequest().left(3));
        QVERIFY2(process.waitForFinished(5000), "the program waited for input");
        QCOMPARE(process.readAllStandardOutput(), failure(EINVAL));
        QCOMPARE(process.readAllStandardError(), QByteArray());
        // Failure means exit code 1, the failure line on standard output and nothing on standard
        // error.
        QCOMPARE(process.exitCode(), 1);
        verifyNothingMoved();
    }
};

QTEST_GUILESS_MAIN(tst_VeltruneRename)
#include "tst_VeltruneRename.moc"
