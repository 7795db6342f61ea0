// The desktop's power settings: which settings program is started, with which arguments, and
// nothing at all when the desktop has none.
#include "platform/SystemSettingsOpener.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace veltrune;

namespace {

const QString gnome = QStringLiteral("gnome-control-center");
const QString kde = QStringLiteral("systemsettings");
const QString xfce = QStringLiteral("xfce4-power-manager-settings");

// A stand-in for a settings program: a script that writes its argument vector, one word a
// line, to `record` (through a temporary name, so a reader never sees half of it).
void writeFakeProgram(const QDir& folder, const QString& name, const QString& record,
                      bool executable = true) {
    QFile file(folder.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray target = QFile::encodeName(record);
    file.write("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + target + ".part' && /bin/mv '" + target +
               ".part' '" + target + "'\n");
    file.close();
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (executable) {
        permissions |= QFileDevice::ExeOwner;
    }
    QVERIFY(file.setPermissions(permissions));
}

class FakeOpener : public SystemSettingsOpener {
public:
    bool available() const override { return true; }
    bool openEnergySettings() override { return true; }
};

} // namespace

class SystemSettingsOpenerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        m_path = qgetenv("PATH");
        m_bin = std::make_unique<QTemporaryDir>();
        QVERIFY(m_bin->isValid());
        qputenv("PATH", QFile::encodeName(m_bin->path()));
    }
    void cleanup() {
        qputenv("PATH", m_path);
        m_bin.reset();
    }

    // The first program present on the PATH wins, GNOME's before Plasma's before Xfce's; a file
    // that cannot be run does not count.
    void lookupOrder_data() {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("notExecutable");
        QTest::addColumn<QStringList>("expected");
        QTest::addRow("all three") << QStringList{xfce, kde, gnome} << QStringList{}
                                   << QStringList{gnome, QStringLiteral("power")};
        QTest::addRow("Plasma and Xfce") << QStringList{xfce, kde} << QStringList{}
                                         << QStringList{kde, QStringLiteral("kcm_powerdevilprofilesconfig")};
        QTest::addRow("Xfce alone") << QStringList{xfce} << QStringList{} << QStringList{xfce};
        QTest::addRow("GNOME's cannot run")
            << QStringList{kde} << QStringList{gnome}
            << QStringList{kde, QStringLiteral("kcm_powerdevilprofilesconfig")};
    }
    void lookupOrder() {
        QFETCH(QStringList, present);
        QFETCH(QStringList, notExecutable);
        QFETCH(QStringList, expected);
        const QDir bin(m_bin->path());
        const QString record = bin.filePath(QStringLiteral("argv.txt"));
        for (const QString& name : present) {
            writeFakeProgram(bin, name, record);
        }
        for (const QString& name : notExecutable) {
            writeFakeProgram(bin, name, record, false);
        }

        DesktopSystemSettingsOpener opener;
        QVERIFY(opener.available());
        QStringList line = expected;
        line[0] = bin.filePath(expected.constFirst());
        QCOMPARE(opener.commandLine(), line);
        QVERIFY(opener.openEnergySettings());
        // The program really ran, detached, with exactly these words.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), line.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    }

    void nonePresent() {
        // Only a file that cannot run, under the first name.
        writeFakeProgram(QDir(m_bin->path()), gnome, QDir(m_bin->path()).filePath(QStringLiteral("argv.txt")),
                         false);
        int starts = 0;
        DesktopSystemSettingsOpener opener({{}, [&starts](const QString&, const QStringList&) {
                                                ++starts;
                                                return true;
                                            }});
        QVERIFY(!opener.available());
        QVERIFY(opener.commandLine().isEmpty());
        QVERIFY(!opener.openEnergySettings());
        QCOMPARE(starts, 0);
    }

    // The program and its arguments go to the start as a vector; a program that is not an
    // absolute path is passed over; a start that fails is reported.
    void argumentVectorAndFailedStart() {
        QString startedProgram;
        QStringList startedArguments;
        bool startSucceeds = false;
        DesktopSystemSettingsOpener opener({[](const QString& name) {
                                                if (name == gnome)
                                                    return QStringLiteral("gnome-control-center");
                                                if (name == kde)
                                                    return QStringLiteral("/opt/kde/bin/systemsettings");
                                                return QString();
                                            },
                                            [&](const QString& program, const QStringList& arguments) {
                                                startedProgram = program;
                                                startedArguments = arguments;
                                                return startSucceeds;
                                            }});
        QVERIFY(!opener.openEnergySettings());
        QCOMPARE(startedProgram, QStringLiteral("/opt/kde/bin/systemsettings"));
        QCOMPARE(startedArguments, QStringList{QStringLiteral("kcm_powerdevilprofilesconfig")});
        startSucceeds = true;
        QVERIFY(opener.openEnergySettings());
    }

    void currentAndInstall() {
        QVERIFY(dynamic_cast<DesktopSystemSettingsOpener*>(&SystemSettingsOpener::current()));
        FakeOpener fake;
        SystemSettingsOpener::install(&fake);
        QCOMPARE(&SystemSettingsOpener::current(), static_cast<SystemSettingsOpener*>(&fake));
        SystemSettingsOpener::install(nullptr);
        QVERIFY(dynamic_cast<DesktopSystemSettingsOpener*>(&SystemSettingsOpener::current()));
    }

private:
    QByteArray m_path;
    std::unique_ptr<QTemporaryDir> m_bin;
};

QTEST_GUILESS_MAIN(SystemSettingsOpenerTest)
#include "tst_SystemSettingsOpener.moc"
