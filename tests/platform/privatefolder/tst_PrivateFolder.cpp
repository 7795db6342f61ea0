// The user's private folder: in $XDG_RUNTIME_DIR when that is a private folder of the user's,
// else in "runtime-<user>" in the temporary folder; the same folder for every launch, and a
// problem that names the real path and fault when none can be had.
#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace veltrune;

namespace {

using Fault = PrivateFolderProblem::Fault;

// Uses lstat, so a link reports its own mode and not its target's; keeps the permission and
// special bits (07777) and gives 0 when the path is missing, a value no expected mode equals.
mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The name that the fallback folder runtime-<user> is built from; the numeric id stands in when
// the password database has no entry.
QString userName() {
    const passwd* entry = ::getpwuid(::geteuid());
    return entry != nullptr ? QString::fromLocal8Bit(entry->pw_name) : QString::number(::geteuid());
}

// Makes the folder at 0700 and only then applies the requested mode with chmod, which the umask
// does not filter, so bits such as 01777's sticky bit survive.
bool makeFolder(const QString& path, mode_t mode) {
    const QByteArray name = QFile::encodeName(path);
    return ::mkdir(name.constData(), 0700) == 0 && ::chmod(name.constData(), mode) == 0;
}

} // namespace

class PrivateFolderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Two fresh folders per test: m_runtime plays XDG_RUNTIME_DIR and m_temporary plays the
    // temporary folder where runtime-<user> goes.
    void init() {
        m_runtime = std::make_unique<QTemporaryDir>();
        m_temporary = std::make_unique<QTemporaryDir>();
        QVERIFY(m_runtime->isValid() && m_temporary->isValid());
        QCOMPARE(::chmod(QFile::encodeName(m_runtime->path()).constData(), 0700), 0);
    }

    // Where the folder lies for each kind of $XDG_RUNTIME_DIR; every open finds the same one,
    // made mode 0700.
    void theFolderIsFoundTheSameWayEveryTime_data() {
        // runtime names the arrangement set up below, inRuntime says whether the app's folder
        // lands in it, and reason is text that runtimeDirectoryUnusable() must contain.
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<bool>("inRuntime");
        QTest::addColumn<QString>("reason");
        QTest::addRow("private") << QStringLiteral("private") << true << QString();
        QTest::addRow("unset") << QStringLiteral("unset") << false << QStringLiteral("XDG_RUNTIME_DIR is not set");
        QTest::addRow("relative") << QStringLiteral("relative") << false
                                  << QStringLiteral("XDG_RUNTIME_DIR is not an absolute path");
        // Made as Qt's start-up would make it, so that launches before and after choose alike.
        QTest::addRow("missing") << QStringLiteral("missing") << true << QString();
        // With the parent gone as well, the runtime folder is given up and neither level is
        // created.
        QTest::addRow("missing with its parent") << QStringLiteral("missing parent") << false
                                                 << QStringLiteral("can't be opened");
        // The link's target is never made, and nothing is created through the link.
        QTest::addRow("a link to nowhere") << QStringLiteral("dangling link") << false
                                           << QStringLiteral("can't be opened");
        // The session's own setting: followed, and what it leads to checked.
        QTest::addRow("a link to a private folder") << QStringLiteral("link") << true << QString();
        // The link is followed, and its target's 0755 mode is what disqualifies it.
        QTest::addRow("a link to an open folder") << QStringLiteral("link 0755") << false
                                                  << QStringLiteral("is open to other users");
        QTest::addRow("mode 0755") << QStringLiteral("0755") << false << QStringLiteral("is open to other users");
        QTest::addRow("mode 1777") << QStringLiteral("1777") << false << QStringLiteral("is open to other users");
        QTest::addRow("another user's") << QStringLiteral("another user's") << false
                                        << QStringLiteral("belongs to another user");
        // A socket path has a fixed length limit, so a runtime folder at least 100 characters long
        // is passed over.
        QTest::addRow("too long for a socket") << QStringLiteral("long") << false
                                               << QStringLiteral("too long to hold a socket");
    }
    void theFolderIsFoundTheSameWayEveryTime() {
        QFETCH(QString, runtime);
        QFETCH(bool, inRuntime);
        QFETCH(QString, reason);
        PrivateFolder::Places places;
        places.temporaryDirectory = m_temporary->path();
        places.runtimeDirectory = m_runtime->path();
        const QByteArray runtimeName = QFile::encodeName(m_runtime->path());
        // Every arrangement starts from the private m_runtime and changes only what its row needs.
        if (runtime == QLatin1String("unset")) {
            places.runtimeDirectory = QString();
        } else if (runtime == QLatin1String("relative")) {
            places.runtimeDirectory = QStringLiteral("run/user");
        } else if (runtime == QLatin1String("missing")) {
            places.runtimeDirectory = m_runtime->filePath(QStringLiteral("gone"));
        } else if (runtime == QLatin1String("missing parent")) {
            places.runtimeDirectory = m_runtime->filePath(QStringLiteral("gone/deeper"));
        } else if (runtime.contains(QLatin1String("link"))) {
            const QString target = m_runtime->filePath(QStringLiteral("target"));
            if (runtime != QLatin1String("dangling link")) {
                // Only the "link 0755" row gets an open target; the "dangling link" row gets no
                // target at all.
                QVERIFY(makeFolder(target, runtime.endsWith(QLatin1String("0755")) ? 0755 : 0700));
            }
            places.runtimeDirectory = m_runtime->filePath(QStringLiteral("link"));
            QVERIFY(QFile::link(target, *places.runtimeDirectory));
        } else if (runtime == QLatin1String("0755") || runtime == QLatin1String("1777")) {
            // The row name is read as octal, so "1777" gives the world-writable folder with the
            // sticky bit.
            QCOMPARE(::chmod(runtimeName.constData(), runtime.toUInt(nullptr, 8)), 0);
        } else if (runtime == QLatin1String("another user's")) {
            if (::geteuid() != 0) {
                QSKIP("giving a folder to another user needs root");
            }
            // Hands the folder to uid and gid 65534; the ownership is restored at the end of the
            // test.
            QCOMPARE(::chown(runtimeName.constData(), 65534, 65534), 0);
        } else if (runtime == QLatin1String("long")) {
            QString deep = m_runtime->path();
            // Appends private /deeper levels until the path reaches 100 characters.
            while (deep.size() < 100) {
                deep += QStringLiteral("/deeper");
                QVERIFY(makeFolder(deep, 0700));
            }
            places.runtimeDirectory = deep;
        }
        // A usable runtime folder holds the app's folder as veltrune directly; otherwise it is
        // runtime-<user>/veltrune in the temporary folder.
        const QString expected = inRuntime
                                     ? QDir(*places.runtimeDirectory).filePath(QStringLiteral("veltrune"))
                                     : m_temporary->filePath(QStringLiteral("runtime-") + userName() + QStringLiteral("/veltrune"));
        // The path is settled when the object is built, before anything is opened.
        const PrivateFolder folder(places);
        QCOMPARE(folder.path(), expected);
        QVERIFY(folder.runtimeDirectoryUnusable().contains(reason));
        // Opening twice checks that a second launch finds the folder the first one made, with the
        // same path and modes.
        for (int open = 0; open < 2; ++open) {
            const PrivateFolder::Opened opened = folder.open();
            QVERIFY(opened.fd() >= 0);
            QCOMPARE(opened.path(), expected);
            // Because modeOf uses lstat, this also proves the app's folder is a real folder and
            // not a link, since a link would not report 0700.
            QCOMPARE(modeOf(expected), mode_t(0700));
            // The parent is resolved through canonicalFilePath so that a linked runtime folder is
            // judged by its target; masking with 0777 drops the sticky bit.
            QCOMPARE(modeOf(QFileInfo(QFileInfo(expected).path()).canonicalFilePath()) & 0777, mode_t(0700));
        }
        // Nothing was made in a runtime folder that was not used, nor one made behind a link.
        if (!inRuntime && QFileInfo(*places.runtimeDirectory).isAbsolute()) {
            // A relative runtime setting is skipped, since it names no fixed place to look.
            QVERIFY(!QFileInfo::exists(QDir(*places.runtimeDirectory).filePath(QStringLiteral("veltrune"))));
        }
        // Only the "missing" row may create "gone"; the "missing parent" row must create neither
        // level.
        QVERIFY(!QFileInfo::exists(m_runtime->filePath(QStringLiteral("gone"))) || runtime == QLatin1String("missing"));
        if (runtime == QLatin1String("dangling link")) {
            QVERIFY(!QFileInfo::exists(m_runtime->filePath(QStringLiteral("target"))));
        }
        if (runtime == QLatin1String("missing")) {
            QCOMPARE(modeOf(*places.runtimeDirectory), mode_t(0700));
        }
        // Gives the runtime folder back to the test's user, undoing the "another user's" row.
        QCOMPARE(::chown(runtimeName.constData(), ::geteuid(), ::getegid()), 0);
    }

    // The user's own folder inside a private one, open to others: closed again and used, so
    // that launches keep finding the app that runs in it.
    void theUsersOwnOpenFolderIsClosed_data() {
        QTest::addColumn<uint>("mode");
        QTest::addRow("0755") << 0755u;
        QTest::addRow("0777") << 0777u;
        QTest::addRow("1777") << 01777u;
    }
    void theUsersOwnOpenFolderIsClosed() {
        QFETCH(uint, mode);
        const QString path = m_runtime->filePath(QStringLiteral("veltrune"));
        // The app's folder already exists, is the user's own and is open to others, and it holds a
        // file.
        QVERIFY(makeFolder(path, mode));
        QFile kept(path + QStringLiteral("/kept"));
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.close();
        const PrivateFolder::Opened opened = places().open();
        QCOMPARE(opened.path(), path);
        // The mode is tightened to 0700 and the file inside survives, so the folder is reused, not
        // remade.
        QCOMPARE(modeOf(path) & 0777, mode_t(0700));
        QVERIFY(QFileInfo::exists(path + QStringLiteral("/kept")));
    }

    // When no private folder can be had, the problem names the real path and the real fault.
    void noTrustworthyFolderIsAProblem_data() {
        // fallback leaves the runtime setting unset, so the target is runtime-<user> in the
        // temporary folder; fault is the expected PrivateFolderProblem::Fault.
        QTest::addColumn<QString>("arrangement");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<int>("fault");
        // The app's folder is a link, and the fault is link even though the target is a private
        // folder of the user's.
        QTest::addRow("a link for the folder") << QStringLiteral("link") << false << int(Fault::link);
        QTest::addRow("a file for the folder") << QStringLiteral("file") << false << int(Fault::notFolder);
        QTest::addRow("another user's folder") << QStringLiteral("foreign") << false << int(Fault::otherOwner);
        QTest::addRow("a link for the temporary one") << QStringLiteral("link") << true << int(Fault::link);
        // A link owned by another user still reports link, not otherOwner.
        QTest::addRow("another user's link for the temporary one") << QStringLiteral("foreign link") << true
                                                                   << int(Fault::link);
        QTest::addRow("another user's temporary one") << QStringLiteral("foreign") << true << int(Fault::otherOwner);
        // Openness is a fault only for runtime-<user>; an open veltrune folder under a private
        // runtime folder is closed instead, as the previous test shows.
        QTest::addRow("the user's temporary one open") << QStringLiteral("open") << true << int(Fault::openToOthers);
    }
    void noTrustworthyFolderIsAProblem() {
        QFETCH(QString, arrangement);
        QFETCH(bool, fallback);
        QFETCH(int, fault);
        PrivateFolder::Places where;
        where.temporaryDirectory = m_temporary->path();
        where.runtimeDirectory = fallback ? QString() : m_runtime->path();
        // The path the fault must name: runtime-<user> itself when falling back, else veltrune in
        // the runtime folder.
        const QString path = fallback ? m_temporary->filePath(QStringLiteral("runtime-") + userName())
                                      : m_runtime->filePath(QStringLiteral("veltrune"));
        const QByteArray name = QFile::encodeName(path);
        const QString elsewhere = m_temporary->filePath(QStringLiteral("elsewhere"));
        if (arrangement == QLatin1String("link")) {
            QVERIFY(makeFolder(elsewhere, 0700));
            QVERIFY(QFile::link(elsewhere, path));
        } else if (arrangement == QLatin1String("file")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (arrangement == QLatin1String("foreign link")) {
            if (::geteuid() != 0) {
                QSKIP("giving a link to another user needs root");
            }
            QVERIFY(makeFolder(elsewhere, 0700));
            QVERIFY(QFile::link(elsewhere, path));
            // lchown changes the owner of the link itself, leaving elsewhere the user's.
            QCOMPARE(::lchown(name.constData(), 65534, 65534), 0);
        } else if (arrangement == QLatin1String("foreign")) {
            if (::geteuid() != 0) {
                QSKIP("giving a folder to another user needs root");
            }
            QVERIFY(makeFolder(path, 0700));
            QCOMPARE(::chown(name.constData(), 65534, 65534), 0);
        } else {
            // The remaining "open" arrangement: the user's own runtime-<user> at 0755.
            QVERIFY(makeFolder(path, 0755));
        }
        try {
            // open() must throw; reaching QFAIL means a folder was handed out.
            PrivateFolder(where).open();
            QFAIL("a folder was opened");
        } catch (const PrivateFolderError& error) {
            QCOMPARE(int(error.problem().fault), fault);
            QCOMPARE(error.problem().path, path);
            QVERIFY(error.problem().sentence().contains(path));
            // fallbackReason is filled exactly when the runtime folder was passed over.
            QCOMPARE(error.problem().fallbackReason.isEmpty(), !fallback);
            if (arrangement.startsWith(QLatin1String("foreign"))) {
                QCOMPARE(error.problem().owner, uid_t(65534));
                // The sentence names the owner by the user name looked up from the id.
                QVERIFY(error.problem().sentence().contains(QLatin1String("another user (nobody)")));
            }
        }
        // Nothing was made behind a link, nor a folder changed that is not the user's.
        QVERIFY(!QFileInfo::exists(elsewhere + QStringLiteral("/veltrune")));
        // Unlike the user's own folder inside a private runtime folder, an open runtime-<user> is
        // reported and left at 0755.
        if (arrangement == QLatin1String("open")) {
            QCOMPARE(modeOf(path), mode_t(0755));
        }
    }

    // As a user who can't open another user's private folder: the problem still names it as
    // that user's, read before opening, wherever it stands.
    void anotherUsersFolderTheUserCantOpenIsNamedAsTheirs_data() {
        // closed is the path, under the temporary base, that the other user cannot open; fallback
        // leaves the runtime setting unset.
        QTest::addColumn<QString>("closed");
        QTest::addColumn<bool>("fallback");
        QTest::addRow("runtime-<user>") << QStringLiteral("tmp/runtime-nobody") << true;
        QTest::addRow("veltrune in XDG_RUNTIME_DIR") << QStringLiteral("run/veltrune") << false;
        // Here the temporary folder itself is root's and closed, so the child cannot even reach
        // runtime-<user>.
        QTest::addRow("TMPDIR") << QStringLiteral("tmp") << true;
    }
    void anotherUsersFolderTheUserCantOpenIsNamedAsTheirs() {
        QFETCH(QString, closed);
        QFETCH(bool, fallback);
        if (::geteuid() != 0) {
            QSKIP("acting as another user needs root");
        }
        constexpr uid_t nobody = 65534;
        const QString base = m_temporary->path();
        // The base must be enterable by the child after it drops to uid 65534.
        QCOMPARE(::chmod(QFile::encodeName(base).constData(), 0755), 0);
        // tmp starts world-writable with the sticky bit, as a temporary folder usually is.
        QVERIFY(makeFolder(base + QStringLiteral("/tmp"), 01777));
        QVERIFY(makeFolder(base + QStringLiteral("/run"), 0700));
        // run plays the child's own private runtime folder, so in the second row only veltrune
        // inside it is root's.
        QCOMPARE(::chown(QFile::encodeName(base + QStringLiteral("/run")).constData(), nobody, nobody), 0);
        const QString path = base + QLatin1Char('/') + closed;
        if (!QFileInfo::exists(path)) {
            QVERIFY(makeFolder(path, 0700));
        }
        // Every closed folder ends up root's at 0700, so the child can neither list nor enter it
        // and must learn the owner without opening it.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0700), 0);
        PrivateFolder::Places where;
        where.runtimeDirectory = fallback ? QString() : base + QStringLiteral("/run");
        where.temporaryDirectory = base + QStringLiteral("/tmp");
        int channel[2];
        QCOMPARE(::pipe(channel), 0);
        // The check runs in a forked child that drops to uid and gid 65534; its answer comes back
        // as text through the pipe.
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(channel[0]);
            QByteArray said = "opened";
            // Supplementary groups go first, then the group, then the user, since after setuid the
            // child could no longer change the others; if any step fails, the child reports that
            // instead.
            if (::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0) {
                try {
                    PrivateFolder(where).open();
                } catch (const PrivateFolderError& error) {
                    // Fault number, owner id and sentence, separated by spaces.
                    said = QByteArray::number(int(error.problem().fault)) + ' ' +
                           QByteArray::number(error.problem().owner) + ' ' + error.problem().sentence().toUtf8();
                }
            } else {
                said = "no other user";
            }
            // Writes the answer; the child then leaves with _exit so the forked copy runs none of
            // the test process's exit handlers.
            static_cast<void>(::write(channel[1], said.constData(), size_t(said.size())));
            ::_exit(0);
        }
        ::close(channel[1]);
        QByteArray said;
        char buffer[512];
        ssize_t got = 0;
        // Reads until end of file, which comes when the child exits, because the parent closed its
        // own copy of the write end.
        while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0) {
            said.append(buffer, got);
        }
        ::close(channel[0]);
        ::waitpid(child, nullptr, 0);
        // Owner 0 and "(root)": the folder is named as root's although the child could not open
        // it.
        QCOMPARE(said, QByteArray::number(int(Fault::otherOwner)) + " 0 " +
                           QFile::encodeName(path) + " belongs to another user (root).");
    }

private:
    PrivateFolder places() const {
        PrivateFolder::Places where;
        where.runtimeDirectory = m_runtime->path();
        where.temporaryDirectory = m_temporary->path();
        return PrivateFolder(where);
    }

    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<QTemporaryDir> m_temporary;
};

QTEST_GUILESS_MAIN(PrivateFolderTest)
#include "tst_PrivateFolder.moc"
