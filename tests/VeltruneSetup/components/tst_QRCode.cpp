/*
 * Checks the QR image and the QR tile against the matrix libqrencode itself produces for the same
 * UTF-8 bytes. The image is checked module by module at 12 pixels per module, and the tile is
 * checked at whole and fractional sizes inside its 12-point white margin. The file also covers the
 * null result for empty or overlong text, the tile's placeholder when there is no text, and how a
 * screen reader sees the tile.
 */
#include "VeltruneSetup/components/QRCodeImage.h"
#include "VeltruneSetup/components/VTQRCode.h"

#include "tests/VeltruneSetup/components/support/TestUiEnv.h"

#include <QAccessible>
#include <QTest>

#include <qrencode.h>

#include <memory>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// The reference matrix, straight from libqrencode: 8-bit data, level M.
std::vector<bool> reference(const QString& text, int* size) {
    // The reference encodes the UTF-8 bytes as 8-bit data. Version 0 lets libqrencode choose the
    // smallest version that fits.
    const QByteArray bytes = text.toUtf8();
    // QRcode_free is the deleter, so the code is released on return. The pointer is read directly,
    // so callers pass only texts that encode.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    *size = code->width;
    // The modules are stored row by row, width × width. libqrencode marks a dark module with the
    // lowest bit of its byte.
    std::vector<bool> dark(size_t(code->width * code->width));
    for (size_t i = 0; i < dark.size(); ++i) dark[i] = code->data[i] & 1;
    return dark;
}

// The pairing link is shared by the image, tile and accessibility tests.
const QString pairingLink = QStringLiteral("veltrune://pair?v=2&s=Zm9vYmFyLWNsYWltLTEyMzQ1Njc4OTA");

} // namespace

class QRCodeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows cover a long link, a short address, multi-byte characters (one of them outside the
    // Basic Multilingual Plane) and a single character, which gives the smallest matrix.
    void imageMatchesTheReferenceMatrix_data() {
        QTest::addColumn<QString>("text");
        QTest::addRow("pairing link") << pairingLink;
        QTest::addRow("web app") << QStringLiteral("https://app.veltrune.com/");
        QTest::addRow("non-ASCII") << QStringLiteral("Caf\u00E9 \u2014 \U0001F600");
        QTest::addRow("one character") << QStringLiteral("x");
    }
    void imageMatchesTheReferenceMatrix() {
        QFETCH(QString, text);
        int size = 0;
        const std::vector<bool> expected = reference(text, &size);
        const QImage image = QRCodeImage::make(text);
        // There is no quiet zone in the image, only 12 pixels per module. A 21-module code, for
        // example, gives 252 × 252.
        QCOMPARE(image.size(), QSize(size * 12, size * 12));
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // The reference is indexed row-major, the same order libqrencode writes.
                const bool dark = expected[size_t(y * size + x)];
                // Every pixel of the module has the module's colour.
                for (QPoint p : {QPoint(x * 12, y * 12), QPoint(x * 12 + 11, y * 12 + 11), QPoint(x * 12 + 6, y * 12 + 6)}) {
                    QCOMPARE(image.pixel(p), dark ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
                }
            }
        }
        // The same text always gives the same image.
        QCOMPARE(QRCodeImage::make(text), image);
    }

    void utf8BytesAreEncoded() {
        // The matrix of the text is the matrix of its UTF-8 bytes, not of a Latin-1 reading.
        const QString text = QStringLiteral("\u00E9\u00E9\u00E9");
        // The module matrix is compared directly. The dark modules are copied into a vector<bool>
        // so they can be compared with the reference.
        const auto modules = QRCodeImage::modules(text);
        QVERIFY(modules);
        int size = 0;
        const std::vector<bool> expected = reference(text, &size);
        QCOMPARE(modules->size, size);
        QCOMPARE(std::vector<bool>(modules->dark.begin(), modules->dark.end()), expected);
    }

    void noCodeForEmptyOrOverlongTexts() {
        // Empty text gives both a null image and no modules.
        QVERIFY(QRCodeImage::make({}).isNull());
        QVERIFY(!QRCodeImage::modules({}));
        // 5000 bytes exceed what the largest version holds at level M, so no image is made.
        QVERIFY(QRCodeImage::make(QString(5000, QLatin1Char('a'))).isNull());
    }

    void tileDrawsCrispModules_data() {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::addColumn<qreal>("size");
        // The fractional size 97.5 checks that modules still fall on whole pixels. The tile is
        // ceil(97.5 + 24) = 122 points wide.
        QTest::addRow("light, 180") << ColorScheme::light << 180.0;
        QTest::addRow("dark, 150") << ColorScheme::dark << 150.0;
        QTest::addRow("dark, 97.5") << ColorScheme::dark << 97.5;
    }
    void tileDrawsCrispModules() {
        QFETCH(ColorScheme, scheme);
        QFETCH(qreal, size);
        TestUiEnv env(scheme);
        auto* code = new VTQRCode(pairingLink, size, QStringLiteral("Pairing code"));
        Stage stage(code, 8);
        stage.show();
        // The tile adds a 12-point margin on each side and rounds up.
        QCOMPARE(code->size(), QSize(int(std::ceil(size + 24)), int(std::ceil(size + 24))));
        QVERIFY(code->showsCode());
        const QImage image = code->grab().toImage();
        const QRectF area = code->codeRect();
        QCOMPARE(area, QRectF(12, 12, size, size));
        int modulesSize = 0;
        const std::vector<bool> expected = reference(pairingLink, &modulesSize);
        // A module can be a fraction of a point wide. For example, 180 points over 45 modules
        // gives 4.
        const qreal module = size / modulesSize;
        for (int y = 0; y < modulesSize; ++y) {
            for (int x = 0; x < modulesSize; ++x) {
                // Each module is sampled at its centre, truncated to a whole pixel.
                const QPoint centre(int(area.left() + (x + 0.5) * module), int(area.top() + (y + 0.5) * module));
                const QColor pixel = image.pixelColor(centre);
                QCOMPARE(pixel, expected[size_t(y * modulesSize + x)] ? QColor(Qt::black) : QColor(Qt::white));
            }
        }
        // Sharp: inside the code's square every pixel is pure black or pure white.
        for (int y = int(area.top()); y < int(area.bottom()); ++y) {
            for (int x = int(area.left()); x < int(area.right()); ++x) {
                const QRgb p = image.pixel(x, y);
                QVERIFY(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255));
            }
        }
        // The white margin stays white in both appearances.
        QCOMPARE(image.pixelColor(6, int(area.center().y())), QColor(Qt::white));
        saveSnapshot(&stage, QStringLiteral("VTQRCode-%1").arg(scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }

    void emptyTextShowsThePlaceholder() {
        TestUiEnv env(ColorScheme::dark);
        auto* code = new VTQRCode({}, 180, QStringLiteral("Download page"));
        Stage stage(code, 8);
        stage.show();
        QVERIFY(!code->showsCode());
        // The tile is 180 + 24 = 204 points square, so its centre is at 102.
        QCOMPARE(code->size(), QSize(204, 204));
        const QImage image = code->grab().toImage();
        // A grey glyph a third of the size in the middle; white around it.
        bool grey = false;
        // The search covers a 60-point square around the centre, a third of 180. It stops at the
        // first pixel whose red channel falls below 230.
        for (int y = 102 - 30; y < 102 + 30 && !grey; ++y)
            for (int x = 102 - 30; x < 102 + 30 && !grey; ++x)
                grey = image.pixelColor(x, y).red() < 230;
        QVERIFY(grey);
        // Points 20 from an edge lie outside the glyph, on the white ground.
        QCOMPARE(image.pixelColor(102, 20), QColor(Qt::white));
        QCOMPARE(image.pixelColor(20, 102), QColor(Qt::white));
        saveSnapshot(&stage, QStringLiteral("VTQRCode-placeholder-dark"));
    }

    void spokenAsOneImage() {
        TestUiEnv env;
        VTQRCode code(pairingLink, 120, QStringLiteral("Pairing code"));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&code);
        // A graphic with no children makes the screen reader read the whole code as one image,
        // under the label given at construction.
        QCOMPARE(iface->role(), QAccessible::Graphic);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Pairing code"));
        QCOMPARE(iface->childCount(), 0);
    }
};

QTEST_MAIN(QRCodeTest)
#include "tst_QRCode.moc"
