#include "VeltruneSetup/components/VTSymbol.h"

#include "tests/VeltruneSetup/components/support/TestUiEnv.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Counts the pixels of `image` that are drawn at all, and checks that every fully drawn one has
// the colour asked for.
int drawnPixels(const QImage& image, const QColor& color, bool* colourMatches) {
    int count = 0;
    *colourMatches = true;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 0) ++count;
            if (pixel.alpha() == 255 && !nearColor(pixel, color, 2)) *colourMatches = false;
        }
    }
    return count;
}

// Every symbol name the code names: string literals shaped like a symbol name ("checkmark",
// "qrcode.viewfinder") on lines that speak of a symbol or a tone, and every such dotted literal in
// the app's own code and the status texts (reverse-DNS names and settings keys aside).
QSet<QString> symbolNamesInCode() {
    static const QRegularExpression literal(QStringLiteral("\"([a-z][a-z0-9]*(?:\\.[a-z0-9]+)*)\""));
    QSet<QString> names;
    const QString root = QStringLiteral(VELTRUNE_SOURCE_DIR);
    for (const QString& folder : {QStringLiteral("/VeltruneSetup"), QStringLiteral("/hosted")}) {
        QDirIterator files(root + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) continue;
            // The app's own code and the status texts name few dotted things besides symbols; the
            // symbol table itself and the code that names outside things (portal settings, desktop
            // entries, the files of the single-instance socket and the uninstaller) are left out of the
            // dotted rule.
            static const QStringList outsideNames{QStringLiteral("VTSymbol.cpp"), QStringLiteral("SystemUiServices.cpp"),
                                                  QStringLiteral("ProviderAppIcons.cpp"), QStringLiteral("SingleInstance.cpp"),
                                                  QStringLiteral("Uninstaller.cpp")};
            const bool appCode = (folder == QLatin1String("/VeltruneSetup") &&
                                  !outsideNames.contains(QFileInfo(path).fileName())) ||
                                 path.contains(QLatin1String("/hosted/status/"));
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            for (const QString& line : lines) {
                if (line.trimmed().startsWith(QLatin1String("//"))) continue;
                const bool speaksOfSymbol = line.contains(QLatin1String("symbol"), Qt::CaseInsensitive) ||
                                            line.contains(QLatin1String("VTRole::"));
                auto matches = literal.globalMatch(line);
                while (matches.hasNext()) {
                    const QString name = matches.next().captured(1);
                    const bool dotted = name.contains(QLatin1Char('.'));
                    const bool reverseDns = name.startsWith(QLatin1String("org.")) || name.startsWith(QLatin1String("com.")) ||
                                            name.startsWith(QLatin1String("veltrune."));
                    if ((speaksOfSymbol && !reverseDns) || (appCode && dotted && !reverseDns)) {
                        names.insert(name);
                    }
                }
            }
        }
    }
    return names;
}

} // namespace

class VTSymbolTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyMappedIconIsVendoredAndDraws() {
        TestUiEnv env;
        const QStringList names = VTSymbol::knownNames();
        QVERIFY(names.size() > 50);
        for (const QString& name : names) {
            QVERIFY2(QFile::exists(VTSymbol::resourcePath(name)), qPrintable(name));
            const QColor colour = QColor::fromRgb(0x04, 0x78, 0x57);
            bool colourMatches = false;
            const QImage image = VTSymbol::pixmap(name, 24, colour).toImage();
            QVERIFY2(drawnPixels(image, colour, &colourMatches) > 20, qPrintable(name));
            QVERIFY2(colourMatches, qPrintable(name));
        }
    }

    void unknownNamesDrawTheFallbackGlyph() {
        QVERIFY(!VTSymbol::isKnown(QStringLiteral("no.such.symbol")));
        QCOMPARE(VTSymbol::resourcePath(QStringLiteral("no.such.symbol")), VTSymbol::fallbackResourcePath());
        QVERIFY(QFile::exists(VTSymbol::fallbackResourcePath()));
        bool colourMatches = false;
        const QImage image = VTSymbol::pixmap(QStringLiteral("no.such.symbol"), 24, Qt::red).toImage();
        QVERIFY(drawnPixels(image, Qt::red, &colourMatches) > 20);
        QVERIFY(colourMatches);
        // Names match exactly.
        QVERIFY(VTSymbol::isKnown(QStringLiteral("qrcode")));
        QVERIFY(!VTSymbol::isKnown(QStringLiteral("QRCode")));
        QVERIFY(!VTSymbol::isKnown(QStringLiteral(" qrcode")));
    }

    // The rows name these symbols themselves: each draws its own icon, not a stand-in.
    void rowSymbolsHaveTheirOwnIcons_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::addRow("power") << QStringLiteral("power") << QStringLiteral("power.svg");
        QTest::addRow("key") << QStringLiteral("key") << QStringLiteral("key.svg");
    }
    void rowSymbolsHaveTheirOwnIcons() {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QVERIFY(VTSymbol::isKnown(name));
        QVERIFY(VTSymbol::resourcePath(name).endsWith(QLatin1Char('/') + file));
        QVERIFY(QFile::exists(VTSymbol::resourcePath(name)));
    }

    void heavierWeightsDrawThickerStrokes() {
        bool ignored = false;
        const QColor colour(Qt::black);
        const int regular = drawnPixels(VTSymbol::pixmap(QStringLiteral("checkmark"), 32, colour).toImage(), colour, &ignored);
        const int semibold = drawnPixels(
            VTSymbol::pixmap(QStringLiteral("checkmark"), 32, colour, 1.0, FontWeight::semibold).toImage(), colour, &ignored);
        QVERIFY(semibold > regular);
    }

    void paintingCentresTheSymbolInItsSquare() {
        QImage canvas(40, 20, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        {
            QPainter painter(&canvas);
            VTSymbol::paint(painter, QRectF(0, 0, 40, 20), QStringLiteral("circle.fill"), Qt::blue);
        }
        // A 20-point square in the middle: nothing drawn in the outer ten points on each side.
        for (int y = 0; y < 20; ++y) {
            QCOMPARE(canvas.pixelColor(5, y).alpha(), 0);
            QCOMPARE(canvas.pixelColor(35, y).alpha(), 0);
        }
        QVERIFY(canvas.pixelColor(20, 2).alpha() > 0 || canvas.pixelColor(20, 3).alpha() > 0);
    }

    void everySymbolNamedInTheCodeResolves() {
        const QSet<QString> names = symbolNamesInCode();
        // The scan finds the names it should (the status values and the brand tile's glyph).
        QVERIFY(names.contains(QStringLiteral("arrow.up.circle")));
        QVERIFY(names.contains(QStringLiteral("questionmark.circle")));
        QVERIFY(names.contains(QStringLiteral("qrcode.viewfinder")));
        QVERIFY(names.contains(QStringLiteral("hourglass")));
        QVERIFY(names.contains(QStringLiteral("wifi.slash")));
        QStringList missing;
        for (const QString& name : names) {
            if (!VTSymbol::isKnown(name)) missing << name;
        }
        missing.sort();
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1String(", "))));
    }
};

QTEST_MAIN(VTSymbolTest)
#include "tst_VTSymbol.moc"
