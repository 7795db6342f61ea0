/*
 * Checks the line formatThermalsLine writes into a caller's buffer: JSON with each value as a
 * number or null, celsius always with one decimal, as 45.0 shows, and a closing newline, with the
 * returned length bounding the bytes compared.
 */
#include "tools/thermals/ThermalsLine.h"

#include <QtTest>

using veltrune::thermals::formatThermalsLine;

class tst_ThermalsLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void line_data()
    {
        QTest::addColumn<double>("celsius"); // -1 for none
        QTest::addColumn<int>("pressure");   // -1 for none
        QTest::addColumn<QByteArray>("line");

        QTest::addRow("nothing") << -1.0 << -1 << QByteArray("{\"celsius\":null,\"pressure\":null}\n");
        QTest::addRow("both") << 47.3 << 1 << QByteArray("{\"celsius\":47.3,\"pressure\":1}\n");
        QTest::addRow("whole degrees") << 45.0 << 0 << QByteArray("{\"celsius\":45.0,\"pressure\":0}\n");
        QTest::addRow("rounded mean") << 50.3 << 4 << QByteArray("{\"celsius\":50.3,\"pressure\":4}\n");
        QTest::addRow("highest") << 149.9 << -1 << QByteArray("{\"celsius\":149.9,\"pressure\":null}\n");
        QTest::addRow("lowest") << 1.1 << 2 << QByteArray("{\"celsius\":1.1,\"pressure\":2}\n");
        QTest::addRow("pressure only") << -1.0 << 3 << QByteArray("{\"celsius\":null,\"pressure\":3}\n");
    }

    void line()
    {
        QFETCH(double, celsius);
        QFETCH(int, pressure);
        QFETCH(QByteArray, line);

        char text[128];
        // Maps each -1 sentinel to std::nullopt, so the nothing, highest and pressure-only rows
        // exercise the absent values.
        const std::size_t length = formatThermalsLine(text, sizeof text,
                                                      celsius < 0 ? std::nullopt : std::optional<double>(celsius),
                                                      pressure < 0 ? std::nullopt : std::optional<int>(pressure));
        QCOMPARE(QByteArray(text, qsizetype(length)), line);
    }
};

QTEST_GUILESS_MAIN(tst_ThermalsLine)
#include "tst_ThermalsLine.moc"
