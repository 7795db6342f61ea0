/*
 * Checks bannerPlacement::frame, which picks the screen under the pointer and puts a
 * 380-pixel-wide banner 12 pixels inside the top-right corner of that screen's available area. For
 * the primary screen, x = 1920 - 12 - 380 = 1528 and y = 32 + 12 = 44. The requested height is
 * kept unless it exceeds the available height less 24 pixels. A pointer on no screen falls back to
 * the first screen in the list, and an empty list to a 1440x900 area at the origin.
 */
#include "desktop-driver/gate/BannerPlacement.h"

#include <QtTest>

using namespace veltrune::driver;

using Screens = QList<bannerPlacement::Screen>;
// Registers the screen list as a metatype so it can be a QTest data column.
Q_DECLARE_METATYPE(Screens)

class BannerPlacementTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void frame_data() {
        // A primary screen with a top panel, and a second one to its right, a little lower.
        const bannerPlacement::Screen primary{{0, 0, 1920, 1080}, {0, 32, 1920, 1048}};
        // The second screen's available area starts at y 100 and is 980 tall, so its banner top is
        // 100 + 12 = 112.
        const bannerPlacement::Screen second{{1920, 100, 1280, 1024}, {1920, 100, 1280, 980}};
        QTest::addColumn<Screens>("screens");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QRect>("frame");
        // Expected x is 1920 + 1280 - 12 - 380 = 2808, the second screen's right edge less margin
        // and width.
        QTest::addRow("pointer on the second screen") << Screens{primary, second} << QPoint(2000, 500)
                                                      << QRect(1920 + 1280 - 392, 112, 380, 200);
        QTest::addRow("pointer on the primary screen") << Screens{primary, second} << QPoint(10, 10)
                                                       << QRect(1920 - 392, 44, 380, 200);
        // The point (-50, 5000) lies on neither screen, so the frame matches the primary's, the
        // first in the list.
        QTest::addRow("pointer on no screen") << Screens{primary, second} << QPoint(-50, 5000)
                                              << QRect(1920 - 392, 44, 380, 200);
        // With no screens the frame is placed as if on a 1440-wide area at the origin: x = 1440 -
        // 392, y = 12.
        QTest::addRow("no screen") << Screens{} << QPoint(0, 0) << QRect(1440 - 392, 12, 380, 200);
    }
    void frame() {
        QFETCH(Screens, screens);
        QFETCH(QPoint, pointer);
        QFETCH(QRect, frame);
        QCOMPARE(bannerPlacement::frame(screens, pointer, 200), frame);
    }

    void bannerNeverOutgrowsTheScreen() {
        const bannerPlacement::Screen small{{0, 0, 1280, 800}, {0, 32, 1280, 768}};
        // A 10153-pixel request is clamped to the available height 768 less 24 (12 above and 12
        // below), giving 744.
        QCOMPARE(bannerPlacement::frame({small}, QPoint(10, 10), 10153), QRect(1280 - 392, 44, 380, 768 - 24));
        QCOMPARE(bannerPlacement::frame({}, QPoint(0, 0), 5000), QRect(1440 - 392, 12, 380, 900 - 24));
    }
};

QTEST_GUILESS_MAIN(BannerPlacementTest)
#include "tst_BannerPlacement.moc"
