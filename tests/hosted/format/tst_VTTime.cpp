/*
 * QtTest cases pin VTTime's strict parsing of timestamps such as 2025-03-04T05:06:07.089Z into UTC
 * and its writing of them back. They also cover turning moments into clock times, relative labels,
 * countdowns and durations for a given locale and time zone. Each X_data slot builds a table that
 * slot X reads back by name with QFETCH. Shared locales and zones live in an anonymous namespace,
 * and initTestCase checks that the zones loaded before any row depends on them. Expected moments
 * are built from UTC parts by the helpers, never by the parser under test.
 */
#include "hosted/format/VTTime.h"

#include <QtTest>

#include <limits>
#include <optional>

using namespace veltrune;

namespace {

// Dates are built from UTC parts here, independently of the parser under test.
QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), Qt::UTC);
}

QDateTime plusMs(const QDateTime& date, qint64 ms) {
    return date.addMSecs(ms);
}

// These are built once at namespace scope, before any slot runs. The zones come from IANA
// identifiers, so they depend on the system's zone database.
const QLocale enUS(QStringLiteral("en_US"));
const QLocale enGB(QStringLiteral("en_GB"));
const QTimeZone london(QByteArrayLiteral("Europe/London"));
const QTimeZone newYork(QByteArrayLiteral("America/New_York"));
const QTimeZone tokyo(QByteArrayLiteral("Asia/Tokyo"));

// The space ICU's English data puts between the time and AM/PM.
const QString amPmSpace = QString(QChar(0x202F));

} // namespace

class VTTimeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // clock() treats an invalid zone as UTC, so a zone that failed to load could let London winter
    // rows pass while other rows fail for no clear reason; stopping here names the cause.
    void initTestCase() {
        QVERIFY(london.isValid());
        QVERIFY(newYork.isValid());
        QVERIFY(tokyo.isValid());
    }

    // Accepted text has a four-digit year, seconds, an optional fraction of 1 to 9 digits, and
    // either Z or a ±HH:MM offset. Fractions are cut, not rounded, to milliseconds: .123999 gives
    // 123 and .000000001 gives 0. The offset is subtracted to reach UTC, so 23:30-01:00 on 4 March
    // is 00:30 UTC on 5 March.
    void parseAccepts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime moment = utc(2025, 3, 4, 5, 6, 7);
        QTest::addRow("milliseconds") << "2025-03-04T05:06:07.089Z" << plusMs(moment, 89);
        QTest::addRow("no fraction") << "2025-03-04T05:06:07Z" << moment;
        QTest::addRow("one fraction digit") << "2025-03-04T05:06:07.1Z" << plusMs(moment, 100);
        QTest::addRow("two fraction digits") << "2025-03-04T05:06:07.12Z" << plusMs(moment, 120);
        QTest::addRow("microseconds kept to the millisecond") << "2025-03-04T05:06:07.123999Z" << plusMs(moment, 123);
        QTest::addRow("nine fraction digits") << "2025-03-04T05:06:07.000000001Z" << moment;
        QTest::addRow("positive offset") << "2025-03-04T06:06:07+01:00" << moment;
        QTest::addRow("negative offset with minutes") << "2025-03-03T23:36:07.089-05:30" << plusMs(moment, 89);
        QTest::addRow("zero offset") << "2025-03-04T05:06:07+00:00" << moment;
        QTest::addRow("unknown-local offset") << "2025-03-04T05:06:07-00:00" << moment;
        QTest::addRow("offset crosses the day") << "2025-03-04T23:30:00-01:00" << utc(2025, 3, 5, 0, 30);
        QTest::addRow("offset crosses the year") << "2026-01-01T00:30:00+01:00" << utc(2025, 12, 31, 23, 30);
        QTest::addRow("leap day") << "2024-02-29T12:00:00Z" << utc(2024, 2, 29, 12);
        QTest::addRow("epoch") << "1970-01-01T00:00:00.000Z" << utc(1970, 1, 1);
        QTest::addRow("last moment of 9999") << "9999-12-31T23:59:59.999Z" << utc(9999, 12, 31, 23, 59, 59, 999);
        QTest::addRow("first moment of 0001") << "0001-01-01T00:00:00Z" << utc(1, 1, 1);
    }
    // Comparing milliseconds since the epoch checks the instant. The timeSpec check further
    // requires the result to be held in UTC, not at the parsed offset.
    void parseAccepts() {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> date = VTTime::parse(text);
        QVERIFY(date.has_value());
        QCOMPARE(date->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
        QCOMPARE(date->timeSpec(), Qt::UTC);
    }

    // Rejection is strict. The text may have no surrounding whitespace, only upper-case T and Z, a
    // dot before a non-empty fraction, and a colon in the offset. Offset hours must be below 24
    // and offset minutes below 60. Fields need exactly four ASCII digits of year and two of each
    // other part. Dates must exist on the calendar, with no hour 24 and no second 60. 1900 is not
    // a leap year, being divisible by 100 but not by 400.
    void parseRejects_data() {
        QTest::addColumn<QString>("text");
        QTest::addRow("empty") << "";
        QTest::addRow("date only") << "2025-03-04";
        QTest::addRow("no seconds") << "2025-03-04T05:06Z";
        QTest::addRow("no zone") << "2025-03-04T05:06:07";
        QTest::addRow("no zone, fraction") << "2025-03-04T05:06:07.089";
        QTest::addRow("leading space") << " 2025-03-04T05:06:07Z";
        QTest::addRow("trailing space") << "2025-03-04T05:06:07Z ";
        QTest::addRow("trailing newline") << "2025-03-04T05:06:07Z\n";
        QTest::addRow("space separator") << "2025-03-04 05:06:07Z";
        QTest::addRow("lower-case t") << "2025-03-04t05:06:07Z";
        QTest::addRow("lower-case z") << "2025-03-04T05:06:07z";
        QTest::addRow("empty fraction") << "2025-03-04T05:06:07.Z";
        QTest::addRow("ten fraction digits") << "2025-03-04T05:06:07.0000000001Z";
        QTest::addRow("comma fraction") << "2025-03-04T05:06:07,089Z";
        QTest::addRow("offset without colon") << "2025-03-04T05:06:07+0100";
        QTest::addRow("offset hours only") << "2025-03-04T05:06:07+01";
        QTest::addRow("offset of 24 hours") << "2025-03-04T05:06:07+24:00";
        QTest::addRow("offset minutes 60") << "2025-03-04T05:06:07+01:60";
        QTest::addRow("zone twice") << "2025-03-04T05:06:07ZZ";
        QTest::addRow("offset after Z") << "2025-03-04T05:06:07Z+01:00";
        QTest::addRow("basic format") << "20250304T050607Z";
        QTest::addRow("five-digit year") << "12025-03-04T05:06:07Z";
        QTest::addRow("signed year") << "+2025-03-04T05:06:07Z";
        QTest::addRow("one-digit month") << "2025-3-04T05:06:07Z";
        QTest::addRow("month 13") << "2025-13-01T00:00:00Z";
        QTest::addRow("month 00") << "2025-00-01T00:00:00Z";
        QTest::addRow("day 00") << "2025-03-00T00:00:00Z";
        QTest::addRow("30 April has no 31st") << "2025-04-31T00:00:00Z";
        QTest::addRow("29 February of a common year") << "2025-02-29T00:00:00Z";
        QTest::addRow("29 February of 1900") << "1900-02-29T00:00:00Z";
        QTest::addRow("hour 24") << "2025-03-04T24:00:00Z";
        QTest::addRow("minute 60") << "2025-03-04T23:60:00Z";
        QTest::addRow("leap second") << "2016-12-31T23:59:60Z";
        QTest::addRow("non-ASCII digits") << QString::fromUtf8("２０２５-03-04T05:06:07Z");
        QTest::addRow("garbage") << "yesterday";
        QTest::addRow("number") << "1741064767";
    }
    void parseRejects() {
        QFETCH(QString, text);
        QCOMPARE(VTTime::parse(text), std::nullopt);
    }

    // Both std::nullopt and a null QString are passed, and each must give no date.
    void parseOfAbsentTextIsAbsent() {
        QCOMPARE(VTTime::parse(std::nullopt), std::nullopt);
        QCOMPARE(VTTime::parse(QString()), std::nullopt);
    }

    // iso() converts any valid date to UTC and always writes three millisecond digits and a
    // four-digit, zero-padded year. 06:06:07 at +01:00 becomes 05:06:07Z, and 08:00 in New York on
    // 1 July, at UTC-4 under daylight time, becomes 12:00Z. An invalid date gives an empty string.
    void iso_data() {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("expected");
        QTest::addRow("milliseconds") << utc(2025, 3, 4, 5, 6, 7, 89) << "2025-03-04T05:06:07.089Z";
        QTest::addRow("no fraction still writes three digits") << utc(2025, 3, 4, 5, 6, 7) << "2025-03-04T05:06:07.000Z";
        QTest::addRow("written in UTC")
            << QDateTime(QDate(2025, 3, 4), QTime(6, 6, 7, 89), Qt::OffsetFromUTC, 3600) << "2025-03-04T05:06:07.089Z";
        QTest::addRow("from a named zone")
            << QDateTime(QDate(2025, 7, 1), QTime(8, 0), newYork) << "2025-07-01T12:00:00.000Z";
        QTest::addRow("year padded") << utc(33, 1, 2, 3, 4, 5, 6) << "0033-01-02T03:04:05.006Z";
        QTest::addRow("invalid date") << QDateTime() << "";
    }
    void iso() {
        QFETCH(QDateTime, date);
        QFETCH(QString, expected);
        QCOMPARE(VTTime::iso(date), expected);
    }

    void isoReadsBack_data() {
        QTest::addColumn<QDateTime>("date");
        QTest::addRow("now-ish") << utc(2025, 11, 30, 23, 59, 59, 999);
        QTest::addRow("epoch") << utc(1970, 1, 1);
        QTest::addRow("before the epoch") << utc(1969, 12, 31, 23, 59, 59, 1);
        QTest::addRow("year one") << utc(1, 1, 1);
    }
    // QDateTime equality compares instants, so the round trip must keep every millisecond,
    // including before 1970 and in year one.
    void isoReadsBack() {
        QFETCH(QDateTime, date);
        const std::optional<QDateTime> back = VTTime::parse(VTTime::iso(date));
        QVERIFY(back.has_value());
        QCOMPARE(*back, date);
    }

    // clock() shows the moment's local hour and minute in the given zone, with the locale choosing
    // 12- or 24-hour form. 05:06 UTC on 4 March is 00:06 in New York (UTC-5 then), 14:06 in Tokyo
    // (UTC+9) and 05:06 in London. Noon UTC on 1 July is 13:00 in London summer time. Invalid or
    // unformattable moments give an empty string.
    void clock_data() {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QTimeZone>("zone");
        QTest::addColumn<QString>("expected");
        const QDateTime morning = utc(2025, 3, 4, 5, 6, 7, 89);
        const QDateTime evening = utc(2025, 3, 4, 17, 45);
        QTest::addRow("en_US morning, London") << morning << enUS << london << "5:06" + amPmSpace + "AM";
        QTest::addRow("en_GB morning, London") << morning << enGB << london << "05:06";
        QTest::addRow("en_US evening, London") << evening << enUS << london << "5:45" + amPmSpace + "PM";
        QTest::addRow("en_GB evening, London") << evening << enGB << london << "17:45";
        QTest::addRow("en_US, New York midnight hour") << morning << enUS << newYork << "12:06" + amPmSpace + "AM";
        QTest::addRow("en_GB, New York midnight hour") << morning << enGB << newYork << "00:06";
        QTest::addRow("en_GB, Tokyo") << morning << enGB << tokyo << "14:06";
        QTest::addRow("en_GB, London summer time") << utc(2025, 7, 1, 12, 0) << enGB << london << "13:00";
        // The script decides the digits: Punjabi in Arabic script, as written in Pakistan.
        QTest::addRow("pa_Arab_PK") << morning << QLocale(QLocale::Punjabi, QLocale::ArabicScript, QLocale::Pakistan)
                                    << london << QString::fromUtf16(u"\u06F5:\u06F0\u06F6 AM");
        QTest::addRow("pa_Guru_IN") << morning << QLocale(QLocale::Punjabi, QLocale::GurmukhiScript, QLocale::India)
                                    << london << QString::fromUtf16(u"5:06 \u0A2A\u0A42.\u0A26\u0A41.");
        // The C locale (LANG=C) keeps a 24-hour clock, as ICU reads "C".
        QTest::addRow("C evening") << evening << QLocale::c() << london << "17:45";
        QTest::addRow("invalid zone counts as UTC") << morning << enGB << QTimeZone() << "05:06";
        QTest::addRow("invalid date") << QDateTime() << enGB << london << "";
        QTest::addRow("beyond any calendar")
            << QDateTime(QDate(200'000'000, 1, 1), QTime(0, 0), Qt::UTC) << enGB << london << "";
        QTest::addRow("lowest moment")
            << QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::min(), Qt::UTC) << enGB << london << "";
        QTest::addRow("highest moment")
            << QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::max(), Qt::UTC) << enGB << london << "";
    }
    void clock() {
        QFETCH(QDateTime, date);
        QFETCH(QLocale, locale);
        QFETCH(QTimeZone, zone);
        QFETCH(QString, expected);
        QCOMPARE(VTTime::clock(date, locale, zone), expected);
    }

    // relative() picks its label in this order. A moment in the future, or less than 45 s past, is
    // "just now". Under an hour it shows minutes rounded half up: 89.999 s is 1 min, 90 s is 2 min
    // and 3599 s is 60 min. Beyond that, the local day in the given zone decides: the same day
    // shows the clock, the day before shows "Yesterday" plus the clock, and older days show day
    // and month without a year, even a year back.
    void relative_data() {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QTimeZone>("zone");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");
        // A Friday noon in London, in winter time (UTC+0).
        const QDateTime now = utc(2025, 3, 7, 12, 0);
        // Gives the moment ms before now; a negative ms lands in the future.
        const auto ago = [&now](qint64 ms) { return now.addMSecs(-ms); };
        QTest::addRow("same moment") << now << now << london << enGB << "just now";
        QTest::addRow("44.9 s") << ago(44'900) << now << london << enGB << "just now";
        QTest::addRow("45 s") << ago(45'000) << now << london << enGB << "1 min ago";
        QTest::addRow("89 s") << ago(89'000) << now << london << enGB << "1 min ago";
        QTest::addRow("89.999 s") << ago(89'999) << now << london << enGB << "1 min ago";
        QTest::addRow("90 s rounds half up") << ago(90'000) << now << london << enGB << "2 min ago";
        QTest::addRow("7 min") << ago(420'000) << now << london << enGB << "7 min ago";
        QTest::addRow("3599 s") << ago(3'599'000) << now << london << enGB << "60 min ago";
        QTest::addRow("10 min in the future") << ago(-600'000) << now << london << enGB << "just now";
        QTest::addRow("far future") << utc(2100, 1, 1) << now << london << enGB << "just now";
        QTest::addRow("one hour, same day") << ago(3'600'000) << now << london << enGB << "11:00";
        QTest::addRow("two hours, same day, en_GB") << utc(2025, 3, 7, 10, 0) << now << london << enGB << "10:00";
        QTest::addRow("two hours, same day, en_US")
            << utc(2025, 3, 7, 10, 0) << now << london << enUS << "10:00" + amPmSpace + "AM";
        QTest::addRow("first minute of the day") << utc(2025, 3, 7, 0, 0) << now << london << enGB << "00:00";
        QTest::addRow("last minute of yesterday")
            << utc(2025, 3, 6, 23, 59, 59) << now << london << enGB << "Yesterday 23:59";
        QTest::addRow("yesterday, en_US")
            << utc(2025, 3, 6, 8, 15) << now << london << enUS << "Yesterday 8:15" + amPmSpace + "AM";
        // 70 minutes back is past the one-hour limit, so the day rule gives "Yesterday". At 40
        // minutes back the minute form wins, even across midnight.
        QTest::addRow("across midnight, under two hours")
            << utc(2025, 3, 6, 23, 20) << utc(2025, 3, 7, 0, 30) << london << enGB << "Yesterday 23:20";
        QTest::addRow("across midnight, under an hour")
            << utc(2025, 3, 6, 23, 50) << utc(2025, 3, 7, 0, 30) << london << enGB << "40 min ago";
        QTest::addRow("start of the day before yesterday")
            << utc(2025, 3, 5, 23, 59, 59) << now << london << enGB << "5 Mar";
        QTest::addRow("three days back, en_GB") << utc(2025, 3, 4, 9, 0) << now << london << enGB << "4 Mar";
        QTest::addRow("three days back, en_US") << utc(2025, 3, 4, 9, 0) << now << london << enUS << "Mar 4";
        // Serbian month names follow the script.
        QTest::addRow("three days back, Serbian in Latin script")
            << utc(2025, 3, 4, 9, 0) << now << london << QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia)
            << "4. mar";
        QTest::addRow("three days back, Serbian in Cyrillic script")
            << utc(2025, 3, 4, 9, 0) << now << london
            << QLocale(QLocale::Serbian, QLocale::CyrillicScript, QLocale::Serbia)
            << QString::fromUtf16(u"4. \u043C\u0430\u0440");
        QTest::addRow("a year back shows no year") << utc(2024, 3, 7, 9, 0) << now << london << enGB << "7 Mar";
        QTest::addRow("yesterday across the new year")
            << utc(2024, 12, 31, 22, 0) << utc(2025, 1, 1, 9, 0) << london << enGB << "Yesterday 22:00";
        // The same two moments fall on different days in different zones.
        QTest::addRow("London: yesterday")
            << utc(2025, 3, 6, 23, 0) << utc(2025, 3, 7, 3, 0) << london << enGB << "Yesterday 23:00";
        // 23:00 UTC on 6 March is 08:00 on 7 March in Tokyo, the same day as now at 12:00 there.
        QTest::addRow("Tokyo: same day") << utc(2025, 3, 6, 23, 0) << utc(2025, 3, 7, 3, 0) << tokyo << enGB << "08:00";
        // 05:30 UTC is 00:30 in New York at UTC-5. Now at 20:00 UTC is 15:00 the same day, and
        // 01:00 UTC on 8 March is still 20:00 on 7 March there.
        QTest::addRow("New York: same day")
            << utc(2025, 3, 7, 5, 30) << utc(2025, 3, 7, 20, 0) << newYork << enGB << "00:30";
        QTest::addRow("UTC: yesterday")
            << utc(2025, 3, 7, 5, 30) << utc(2025, 3, 8, 1, 0) << QTimeZone(QByteArrayLiteral("UTC")) << enGB
            << "Yesterday 05:30";
        QTest::addRow("New York: still the same day")
            << utc(2025, 3, 7, 5, 30) << utc(2025, 3, 8, 1, 0) << newYork << enGB << "00:30";
        // London moves to summer time at 01:00 UTC on 30 March 2025.
        QTest::addRow("day of the clock change")
            << utc(2025, 3, 30, 0, 30) << utc(2025, 3, 30, 12, 0) << london << enGB << "00:30";
        QTest::addRow("day before the clock change")
            << utc(2025, 3, 29, 23, 30) << utc(2025, 3, 30, 12, 0) << london << enGB << "Yesterday 23:30";
        // 23:30 UTC on 1 July is 00:30 on 2 July in London at UTC+1, the same day as 09:00 UTC.
        QTest::addRow("summer time: day starts at 23:00 UTC")
            << utc(2025, 7, 1, 23, 30) << utc(2025, 7, 2, 9, 0) << london << enGB << "00:30";
        // Invalid or unformattable input on either side gives empty text.
        QTest::addRow("invalid date") << QDateTime() << now << london << enGB << "";
        QTest::addRow("beyond any calendar")
            << QDateTime(QDate(-200'000'000, 1, 1), QTime(0, 0), Qt::UTC) << now << london << enGB << "";
        QTest::addRow("lowest moment")
            << QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::min(), Qt::UTC) << now << london << enGB
            << "";
        QTest::addRow("invalid now") << now << QDateTime() << london << enGB << "";
    }
    void relative() {
        QFETCH(QDateTime, date);
        QFETCH(QDateTime, now);
        QFETCH(QTimeZone, zone);
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        QCOMPARE(VTTime::relative(date, now, zone, locale), expected);
    }

    // countdown() rounds the time left up to whole seconds and writes minutes:seconds, never
    // rolling minutes into hours. 61.2 s becomes 62 s, "1:02"; 1 ms becomes "0:01"; 59.001 s
    // becomes "1:00". A deadline not in the future gives "0:00".
    void countdown_data() {
        QTest::addColumn<qint64>("msLeft");
        QTest::addColumn<QString>("expected");
        QTest::addRow("61.2 s") << qint64(61'200) << "1:02";
        QTest::addRow("an hour, no roll-over") << qint64(3'600'000) << "60:00";
        QTest::addRow("three hours") << qint64(10'800'000) << "180:00";
        QTest::addRow("exactly zero") << qint64(0) << "0:00";
        QTest::addRow("passed") << qint64(-5'000) << "0:00";
        QTest::addRow("long passed") << qint64(-86'400'000) << "0:00";
        QTest::addRow("one millisecond rounds up") << qint64(1) << "0:01";
        QTest::addRow("59.001 s") << qint64(59'001) << "1:00";
        QTest::addRow("4:59") << qint64(299'000) << "4:59";
        QTest::addRow("12:00") << qint64(720'000) << "12:00";
    }
    void countdown() {
        QFETCH(qint64, msLeft);
        QFETCH(QString, expected);
        const QDateTime now = utc(2025, 3, 7, 12, 0);
        // The deadline is now plus msLeft, so each row states only the gap.
        QCOMPARE(VTTime::countdown(now.addMSecs(msLeft), now), expected);
    }

    // remaining() rounds up, to seconds under a minute and to minutes beyond that. 0.3 s is "1 s",
    // 59.5 s rounds to 60 s and reads "1 min", and 61 s is "2 min". From an hour on it writes
    // hours plus the rounded-up leftover minutes, omitting zero minutes: 3541 s rounds to 60 min,
    // "1 h", and 3661 s rounds to 62 min, "1 h 2 min". Zero or less reads "0 min", not "0 s".
    void remaining_data() {
        QTest::addColumn<qint64>("msLeft");
        QTest::addColumn<QString>("expected");
        QTest::addRow("0.3 s rounds up") << qint64(300) << "1 s";
        QTest::addRow("1 s") << qint64(1'000) << "1 s";
        QTest::addRow("59 s") << qint64(59'000) << "59 s";
        QTest::addRow("59.5 s") << qint64(59'500) << "1 min";
        QTest::addRow("60 s") << qint64(60'000) << "1 min";
        QTest::addRow("61 s") << qint64(61'000) << "2 min";
        QTest::addRow("3540 s") << qint64(3'540'000) << "59 min";
        QTest::addRow("3541 s") << qint64(3'541'000) << "1 h";
        QTest::addRow("3600 s") << qint64(3'600'000) << "1 h";
        QTest::addRow("3661 s") << qint64(3'661'000) << "1 h 2 min";
        QTest::addRow("a day and a minute") << qint64(86'460'000) << "24 h 1 min";
        QTest::addRow("zero") << qint64(0) << "0 min";
        QTest::addRow("passed") << qint64(-1) << "0 min";
        QTest::addRow("long passed") << qint64(-3'600'000) << "0 min";
    }
    void remaining() {
        QFETCH(qint64, msLeft);
        QFETCH(QString, expected);
        const QDateTime now = utc(2025, 3, 7, 12, 0);
        QCOMPARE(VTTime::remaining(now.addMSecs(msLeft), now), expected);
    }

    // An invalid value on either side counts as no time left and never gives empty text.
    void invalidDeadlinesCountAsPassed() {
        const QDateTime now = utc(2025, 3, 7, 12, 0);
        QCOMPARE(VTTime::countdown(QDateTime(), now), QStringLiteral("0:00"));
        QCOMPARE(VTTime::countdown(now, QDateTime()), QStringLiteral("0:00"));
        QCOMPARE(VTTime::remaining(QDateTime(), now), QStringLiteral("0 min"));
        QCOMPARE(VTTime::remaining(now, QDateTime()), QStringLiteral("0 min"));
    }

    // Both dates, ±200 million years, are valid QDateTimes. Their span, about 1.26e19 ms, exceeds
    // the qint64 maximum of about 9.22e18 in either direction.
    void farApartDatesDoNotOverflow() {
        const QDateTime first = QDateTime(QDate(-200'000'000, 1, 1), QTime(0, 0), Qt::UTC);
        const QDateTime last = QDateTime(QDate(200'000'000, 1, 1), QTime(0, 0), Qt::UTC);
        QVERIFY(first.isValid());
        QVERIFY(last.isValid());
        QCOMPARE(VTTime::countdown(first, last), QStringLiteral("0:00"));
        QCOMPARE(VTTime::remaining(first, last), QStringLiteral("0 min"));
        QCOMPARE(VTTime::relative(last, first, london, enGB), QStringLiteral("just now"));
        // The span does not fit in 64-bit milliseconds: it is held at the limit, never wrapped.
        QCOMPARE(VTTime::countdown(last, first), QStringLiteral("153722867280912:56"));
        // The same seconds are 2562047788015 h plus 776 s, and 776 s rounds up to 13 min.
        QCOMPARE(VTTime::remaining(last, first), QStringLiteral("2562047788015 h 13 min"));
    }

    // duration() takes whole seconds and floors rather than rounds. It shows seconds under a
    // minute, minutes and seconds under an hour, hours and minutes under a day, then whole days
    // only. 3659 s is "1 h" with 59 s dropped, 172799 s is still 1 day, and 608400 s is 7 days
    // with the extra hour lost. The qint64 maximum over 86400 is 106751991167300.6 and shows as
    // whole days; negative input reads "0 s".
    void duration_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::addRow("lowest") << std::numeric_limits<qint64>::min() << "0 s";
        QTest::addRow("-5") << qint64(-5) << "0 s";
        QTest::addRow("0") << qint64(0) << "0 s";
        QTest::addRow("59") << qint64(59) << "59 s";
        QTest::addRow("60") << qint64(60) << "1 min";
        QTest::addRow("61") << qint64(61) << "1 min 1 s";
        QTest::addRow("125") << qint64(125) << "2 min 5 s";
        QTest::addRow("3599") << qint64(3599) << "59 min 59 s";
        QTest::addRow("3600") << qint64(3600) << "1 h";
        QTest::addRow("3659 drops leftover seconds") << qint64(3659) << "1 h";
        QTest::addRow("3660") << qint64(3660) << "1 h 1 min";
        QTest::addRow("7199") << qint64(7199) << "1 h 59 min";
        QTest::addRow("86399") << qint64(86399) << "23 h 59 min";
        QTest::addRow("86400") << qint64(86400) << "1 day";
        QTest::addRow("172799") << qint64(172799) << "1 day";
        QTest::addRow("172800") << qint64(172800) << "2 days";
        QTest::addRow("a week and an hour") << qint64(608400) << "7 days";
        QTest::addRow("highest") << std::numeric_limits<qint64>::max() << "106751991167300 days";
    }
    void duration() {
        QFETCH(qint64, seconds);
        QFETCH(QString, expected);
        QCOMPARE(VTTime::duration(seconds), expected);
    }

    // German grouping would write 12345 as "12.345". The default locale is restored before
    // comparing because QCOMPARE returns from the slot on failure, which would otherwise leave
    // German as the default for later tests.
    void integersIgnoreTheLocale() {
        // Grouping separators never appear, whatever the default locale.
        const QLocale previous;
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        const QString text = VTTime::duration(86400LL * 12345);
        const QString minutes = VTTime::countdown(utc(2025, 3, 7).addSecs(60 * 12345), utc(2025, 3, 7));
        QLocale::setDefault(previous);
        QCOMPARE(text, QStringLiteral("12345 days"));
        QCOMPARE(minutes, QStringLiteral("12345:00"));
    }
};

QTEST_GUILESS_MAIN(VTTimeTest)
#include "tst_VTTime.moc"
