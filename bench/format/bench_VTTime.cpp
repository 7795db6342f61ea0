/*
 * Times VTTime parsing ISO-8601 text (with fractional seconds and a Z zone, or without them and
 * with an offset) and formatting a date as ISO text, as a clock time in a given locale and zone,
 * and relative to now. Each slot builds its inputs once, outside QBENCHMARK, so only the call
 * itself is measured. The QVERIFY inside each loop makes a failed parse or an empty result fail
 * the run.
 */
#include "hosted/format/VTTime.h"

#include <QtTest>

using namespace veltrune;

class VTTimeBench : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parseWithFraction() {
        const QString text = QStringLiteral("2025-03-04T05:06:07.089Z");
        QBENCHMARK {
            QVERIFY(VTTime::parse(text).has_value());
        }
    }

    void parseWithoutFraction() {
        const QString text = QStringLiteral("2025-03-04T05:06:07+01:00");
        QBENCHMARK {
            QVERIFY(VTTime::parse(text).has_value());
        }
    }

    void iso() {
        const QDateTime date = QDateTime::currentDateTimeUtc();
        QBENCHMARK {
            QVERIFY(!VTTime::iso(date).isEmpty());
        }
    }

    void clock() {
        const QDateTime date = QDateTime::currentDateTimeUtc();
        const QLocale locale(QStringLiteral("en_GB"));
        const QTimeZone zone(QByteArrayLiteral("Europe/London"));
        QBENCHMARK {
            QVERIFY(!VTTime::clock(date, locale, zone).isEmpty());
        }
    }

    void relativeDayAndMonth() {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The date sits five days before a fixed now, so every iteration formats the same gap.
        const QDateTime date = now.addDays(-5);
        const QLocale locale(QStringLiteral("en_US"));
        const QTimeZone zone(QByteArrayLiteral("America/New_York"));
        QBENCHMARK {
            QVERIFY(!VTTime::relative(date, now, zone, locale).isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(VTTimeBench)
#include "bench_VTTime.moc"
