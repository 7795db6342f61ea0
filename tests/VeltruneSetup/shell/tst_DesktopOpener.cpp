// The desktop opener: https links with a host, and folders of this computer only where allowed.
#include "VeltruneSetup/shell/DesktopOpener.h"

#include <QTest>

using namespace veltrune;

class DesktopOpenerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Only an https link with a host and no user part, and a local folder link when localFiles is
    // true, should open. The autostart folder appears twice so that localFiles is the only thing
    // that differs between those rows.
    void links_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("localFiles");
        QTest::addColumn<bool>("opened");
        QTest::addRow("https") << "https://veltrune.com/download" << false << true;
        QTest::addRow("http") << "http://veltrune.com/download" << false << false;
        QTest::addRow("https without host") << "https:///x" << false << false;
        QTest::addRow("https with a user") << "https://ada:pw@veltrune.com/" << false << false;
        QTest::addRow("javascript") << "javascript:alert(1)" << true << false;
        QTest::addRow("folder, not allowed") << "file:///home/ada/.config/autostart" << false << false;
        QTest::addRow("folder, allowed") << "file:///home/ada/.config/autostart" << true << true;
        QTest::addRow("remote file") << "file://server/share" << true << false;
        QTest::addRow("mailto") << "mailto:ada@example.com" << true << false;
    }
    void links() {
        QFETCH(QString, url);
        QFETCH(bool, localFiles);
        QFETCH(bool, opened);
        QList<QUrl> handed;
        // The handler stands in for the desktop. It records each link it is given and reports
        // success, so the count shows whether open() actually passed the link on.
        DesktopOpener opener(localFiles, [&handed](const QUrl& link) {
            handed.append(link);
            return true;
        });
        QCOMPARE(opener.open(QUrl(url)), opened);
        // A refused link must never reach the handler, and an opened one reaches it exactly once.
        QCOMPARE(handed.size(), opened ? 1 : 0);
    }
};

// The test needs no widgets, so it runs under a QCoreApplication.
QTEST_GUILESS_MAIN(DesktopOpenerTest)
#include "tst_DesktopOpener.moc"
