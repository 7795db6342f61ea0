// Desktop entries of installed applications: the keys read, the command line, the refusals.
#include "platform/DesktopEntry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using veltrune::DesktopEntry;

namespace {

// Turns the std::string vector that DesktopEntry returns into a QStringList, so QCOMPARE can
// compare it with the expected row and print both on failure.
QStringList strings(const std::vector<std::string>& values) {
    QStringList out;
    for (const auto& value : values) {
        out << QString::fromStdString(value);
    }
    return out;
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
        // Field codes such as %U and %f are dropped entirely, leaving no empty argument in their
        // place.
        QTest::addRow("field codes dropped") << "claude %U --x %f" << QStringList{"claude", "--x"} << true;
        // %% stands for one literal percent sign.
        QTest::addRow("percent") << "app 100%%" << QStringList{"app", "100%"} << true;
        // Inside double quotes, backslash escapes a quote or a backslash, and the space in /opt/my
        // app/run stays within one argument.
        QTest::addRow("quoted") << "\"/opt/my app/run\" \"a \\\"b\\\" \\\\c\""
                                << QStringList{"/opt/my app/run", "a \"b\" \\c"} << true;
        QTest::addRow("extra spaces") << "  app   one  " << QStringList{"app", "one"} << true;
        // Malformed lines give no value at all, not a partial split. This covers an open quote, an
        // unknown code such as %z, and a lone trailing percent.
        QTest::addRow("unterminated quote") << "\"/opt/app" << QStringList{} << false;
        QTest::addRow("unknown field code") << "app %z" << QStringList{} << false;
        QTest::addRow("percent at the end") << "app %" << QStringList{} << false;
        // An empty Exec line is valid and splits into no arguments.
        QTest::addRow("empty") << "" << QStringList{} << true;
    }

    void splitExec() {
        QFETCH(QString, exec);
        QFETCH(QStringList, arguments);
        QFETCH(bool, valid);
        const auto split = DesktopEntry::splitExec(exec.toStdString());
        // has_value separates a refused line from a valid one; arguments are compared only for the
        // valid ones.
        QCOMPARE(split.has_value(), valid);
        if (split) {
            QCOMPARE(strings(*split), arguments);
        }
    }

    void parse() {
        // Only the [Desktop Entry] group counts, so the Exec in [Other] is ignored. The \s escape
        // becomes a space before splitting, which is why the first argument ends at claude.
        const auto entry = DesktopEntry::parse("# comment\n[Other]\nExec=/wrong\n[Desktop Entry]\nType=Application\n"
                                               "Name=Claude\nExec=/opt/Claude/claude\\s--a %U\nPath=/opt/Claude\n");
        QVERIFY(entry);
        QCOMPARE(entry->name, std::string("Claude"));
        QCOMPARE(strings(*entry->command()), (QStringList{"/opt/Claude/claude", "--a"}));
        QCOMPARE(entry->path, std::string("/opt/Claude"));
        // command() gives no value for a Link type, for Hidden=true, for a missing Exec and for an
        // unterminated quote. In each of these cases the entry itself still parses.
        QVERIFY(!DesktopEntry::parse("[Desktop Entry]\nType=Link\nExec=/x\n")->command());
        QVERIFY(!DesktopEntry::parse("[Desktop Entry]\nType=Application\nExec=/x\nHidden=true\n")->command());
        QVERIFY(!DesktopEntry::parse("[Desktop Entry]\nType=Application\n")->command());
        QVERIFY(!DesktopEntry::parse("[Desktop Entry]\nType=Application\nExec=\"/x\n")->command());
        // With no group header, parse itself returns no entry. This is the one case here where the
        // outer optional is empty rather than command().
        QVERIFY(!DesktopEntry::parse("Type=Application\nExec=/x\n"));
    }

    // The keys of the app's own entries: type, untranslated name, icon, hidden.
    void keys_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("visible");
        // Name[de] is a translated key and does not replace the untranslated Name.
        QTest::addRow("plain") << QByteArray("[Desktop Entry]\nType=Application\nName=Cursor\nName[de]=Kursor\nIcon=cursor\n")
                               << true << "Cursor" << "cursor" << true;
        QTest::addRow("other groups ignored")
            << QByteArray("[Desktop Action new]\nName=New\n[Desktop Entry]\nType=Application\nName=Real\n") << true << "Real"
            << "" << true;
        // The carriage return before each newline is stripped, so the name is One, not One
        // followed by a CR.
        QTest::addRow("CRLF") << QByteArray("[Desktop Entry]\r\nName=One\r\nType=Application\r\n") << true << "One" << ""
                              << true;
        QTest::addRow("hidden") << QByteArray("[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n") << true
                                << "Gone" << "" << false;
        // A Link entry parses but is not a visible application. Visibility needs Type=Application
        // and no Hidden=true.
        QTest::addRow("link, not an application") << QByteArray("[Desktop Entry]\nType=Link\nName=Site\n") << true << "Site"
                                                  << "" << false;
        QTest::addRow("escapes") << QByteArray("[Desktop Entry]\nType=Application\nName=A\\sB\\\\C\nIcon=x\\ty\n") << true
                                 << "A B\\C" << "x\ty" << true;
        // An escape the format does not define keeps both characters. This row has no Type line,
        // so it is not visible.
        QTest::addRow("unknown escape kept") << QByteArray("[Desktop Entry]\nName=a\\qb\n") << true << "a\\qb" << "" << false;
        // Without a [Desktop Entry] header nothing parses, and empty input is refused the same
        // way.
        QTest::addRow("no group") << QByteArray("Name=Loose\n") << false << "" << "" << false;
        QTest::addRow("empty") << QByteArray() << false << "" << "" << false;
        // The format allows each key once; desktops differ on which one counts.
        QTest::addRow("repeated name, CRLF") << QByteArray("[Desktop Entry]\r\nName=One\r\nName=Two\r\nType=Application\r\n")
                                             << false << "" << "" << false;
        // Exec is a key of interest too: two Exec lines refuse the whole entry rather than picking
        // one of them.
        QTest::addRow("repeated exec") << QByteArray("[Desktop Entry]\nType=Application\nExec=/a\nExec=/b\n") << false << ""
                                       << "" << false;
        // Repeats are counted across every [Desktop Entry] group, even with another group in
        // between. The Hidden in [Other] does not count toward the repeat.
        QTest::addRow("repeated hidden in a second group")
            << QByteArray("[Desktop Entry]\nHidden=false\n[Other]\nHidden=x\n[Desktop Entry]\nHidden=true\n") << false << ""
            << "" << false;
        // Duplicates of keys the parser does not read, such as X-A, are tolerated, and the entry
        // stays visible.
        QTest::addRow("repeated key of no interest") << QByteArray("[Desktop Entry]\nType=Application\nX-A=1\nX-A=2\n") << true
                                                     << "" << "" << true;
    }
    void keys() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, parsed);
        QFETCH(QString, name);
        QFETCH(QString, icon);
        QFETCH(bool, visible);
        // The QByteArray is viewed with its explicit size, so the parser sees exactly those bytes,
        // with no reliance on a terminating NUL.
        const auto entry = DesktopEntry::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        QCOMPARE(entry.has_value(), parsed);
        if (!entry) {
            return;
        }
        QCOMPARE(QString::fromStdString(entry->name), name);
        QCOMPARE(QString::fromStdString(entry->icon), icon);
        QCOMPARE(entry->isVisibleApplication(), visible);
    }

    void readRefusesLargeFiles() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QByteArray entry = "[Desktop Entry]\nType=Application\nExec=/x\n";
        QFile file(root.path() + "/app.desktop");
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Pads the file with # bytes to exactly maxFileBytes; the 41-byte entry gets maxFileBytes
        // minus 41 hashes. At that size read still succeeds.
        file.write(entry + QByteArray(int(DesktopEntry::maxFileBytes) - entry.size(), '#'));
        file.close();
        QVERIFY(DesktopEntry::read(file.fileName().toStdString()));
        QVERIFY(file.open(QIODevice::Append));
        // One more byte puts the file one past the limit, and read refuses it, so the limit is
        // inclusive.
        file.write("#");
        file.close();
        QVERIFY(!DesktopEntry::read(file.fileName().toStdString()));
        // A file that does not exist also yields no entry.
        QVERIFY(!DesktopEntry::read((root.path() + "/none.desktop").toStdString()));
    }
};

QTEST_GUILESS_MAIN(DesktopEntryTest)
#include "tst_DesktopEntry.moc"
