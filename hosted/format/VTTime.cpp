/*
 * Reads the service's RFC 3339 timestamps into UTC QDateTimes and writes dates and spans of time
 * as screen text. parse hands its text to a strict reader that checks every field at a fixed
 * offset. relative measures spans through millisecondsBetween, which holds at the 64-bit limits
 * instead of overflowing; countdown and remaining go through secondsLeft, which rounds that span
 * up to whole seconds. Clock and day-and-month texts go to skeletonFormat with the skeletons "jmm"
 * and "dMMM", so the locale's pattern and the zone offset are settled there.
 */
#include "hosted/format/VTTime.h"

#include "hosted/format/SkeletonFormat.h"

#include <QStringView>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>

namespace veltrune::VTTime {

namespace {

using std::chrono::milliseconds;
using std::chrono::sys_days;

// Reads exactly `count` ASCII digits at `position`, or fails.
std::optional<int> digits(QStringView text, qsizetype position, qsizetype count) {
    // Checked before any character is read, so a short text such as "2025-03" fails on its missing
    // fields instead of reading past the end.
    if (position + count > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (qsizetype i = position; i < position + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        // The callers here read only two or four digits, so the value stays below 10000 and cannot
        // overflow.
        value = value * 10 + (c - u'0');
    }
    return value;
}

bool hasAt(QStringView text, qsizetype position, char16_t expected) {
    // A position at or past the end reads as a mismatch, so the reader can probe for a point or a
    // zone marker after the seconds whether or not more text follows.
    return position < text.size() && text[position].unicode() == expected;
}

// The form written by the service with fractional seconds, and the same form without them:
// "yyyy-MM-ddTHH:mm:ss[.f{1,9}](Z|±hh:mm)". Trying the fractional form first and then the plain
// one accepts exactly this, so one strict reader does both.
std::optional<QDateTime> parseInternetDateTime(QStringView text) {
    const auto year = digits(text, 0, 4);
    const auto month = digits(text, 5, 2);
    const auto day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2);
    const auto minute = digits(text, 14, 2);
    const auto second = digits(text, 17, 2);
    // Each field read fails on its own when the text is too short, so all of them can be read
    // before any separator is checked.
    if (!year || !month || !day || !hour || !minute || !second || !hasAt(text, 4, u'-') || !hasAt(text, 7, u'-')
        || !hasAt(text, 10, u'T') || !hasAt(text, 13, u':') || !hasAt(text, 16, u':')) {
        return std::nullopt;
    }
    // ok() rejects month 0 or 13 and any day past the month's end, leap years included:
    // "2023-02-29" fails, "2024-02-29" passes.
    const std::chrono::year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    // Second 60, a leap second, is refused.
    if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) {
        return std::nullopt;
    }

    qsizetype position = 19;
    int millisecond = 0;
    if (hasAt(text, position, u'.')) {
        ++position;
        const qsizetype start = position;
        while (position < text.size() && text[position].unicode() >= u'0' && text[position].unicode() <= u'9') {
            // Only the first three fraction digits count; later ones are consumed and dropped, not
            // rounded: ".1239" gives 123 ms.
            if (position - start < 3) {
                millisecond = millisecond * 10 + (text[position].unicode() - u'0');
            }
            ++position;
        }
        const qsizetype count = position - start;
        // A point with no digits after it, or more than nine digits, rejects the whole text.
        if (count < 1 || count > 9) {
            return std::nullopt;
        }
        // Scales a short fraction to milliseconds: ".5" reads 5 and becomes 500.
        for (qsizetype i = count; i < 3; ++i) {
            millisecond *= 10;
        }
    }

    int offsetMinutes = 0;
    if (hasAt(text, position, u'Z')) {
        ++position;
    } else if (hasAt(text, position, u'+') || hasAt(text, position, u'-')) {
        const int sign = text[position].unicode() == u'-' ? -1 : 1;
        const auto offsetHour = digits(text, position + 1, 2);
        const auto offsetMinute = digits(text, position + 4, 2);
        // The offset must be exactly "±hh:mm": "+0530" fails because the character after the hour
        // is not a colon.
        if (!offsetHour || !offsetMinute || !hasAt(text, position + 3, u':') || *offsetHour > 23 || *offsetMinute > 59) {
            return std::nullopt;
        }
        offsetMinutes = sign * (*offsetHour * 60 + *offsetMinute);
        // The sign, two digits, the colon and two digits: six characters.
        position += 6;
    } else {
        return std::nullopt;
    }
    // Anything left after the zone, a space or a newline included, rejects the text.
    if (position != text.size()) {
        return std::nullopt;
    }

    const auto local = sys_days(date) + std::chrono::hours(*hour) + std::chrono::minutes(*minute)
        + std::chrono::seconds(*second) + milliseconds(millisecond);
    // Subtracting the offset turns wall-clock time into UTC: "10:00+02:00" gives 08:00Z.
    const auto utc = local - std::chrono::minutes(offsetMinutes);
    return QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<milliseconds>(utc.time_since_epoch()).count(),
                                          Qt::UTC);
}

// `later` minus `earlier` in milliseconds, held at the 64-bit limits instead of overflowing.
std::int64_t millisecondsBetween(const QDateTime& earlier, const QDateTime& later) {
    std::int64_t difference = 0;
    // On overflow, comparing the two dates gives the sign of the true difference, which picks the
    // limit returned.
    if (__builtin_sub_overflow(later.toMSecsSinceEpoch(), earlier.toMSecsSinceEpoch(), &difference)) {
        return later > earlier ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return difference;
}

// Whole seconds from `now` until `until`, rounded up.
std::int64_t secondsLeft(const QDateTime& until, const QDateTime& now) {
    const std::int64_t ms = millisecondsBetween(now, until);
    // Division truncates toward zero, so only a positive remainder rounds up: 1001 ms gives 2 and
    // -1500 ms gives -1, which both callers treat as passed.
    return ms / 1000 + (ms % 1000 > 0 ? 1 : 0);
}

QDate calendarDay(const QDateTime& date, const QTimeZone& timeZone) {
    // An invalid zone falls back to UTC days, as skeletonFormat reads an invalid zone as UTC.
    return timeZone.isValid() ? date.toTimeZone(timeZone).date() : date.toUTC().date();
}

} // namespace

std::optional<QDateTime> parse(const std::optional<QString>& text) {
    if (!text) {
        return std::nullopt;
    }
    return parseInternetDateTime(*text);
}

QString iso(const QDateTime& date) {
    if (!date.isValid()) {
        return {};
    }
    const QDateTime utc = date.toUTC();
    const QDate day = utc.date();
    const QTime time = utc.time();
    // Qt has no year 0; ISO 8601 counts 1 BC as year 0000.
    const int year = day.year() < 0 ? day.year() + 1 : day.year();
    // The sign is written apart so that the four-digit padding applies to the magnitude: Qt year
    // -5 becomes ISO year -4, written "-0004".
    return QStringLiteral("%1%2-%3-%4T%5:%6:%7.%8Z")
        .arg(year < 0 ? QStringLiteral("-") : QString())
        .arg(std::abs(year), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'))
        .arg(time.msec(), 3, 10, QLatin1Char('0'));
}

QString clock(const QDateTime& date, const QLocale& locale, const QTimeZone& timeZone) {
    return skeletonFormat(date, u"jmm", locale, timeZone);
}

QString relative(const QDateTime& date, const QDateTime& now, const QTimeZone& timeZone, const QLocale& locale) {
    if (!date.isValid() || !now.isValid()) {
        return {};
    }
    const std::int64_t elapsed = millisecondsBetween(date, now);
    // A date in the future gives a negative span, so it also reads "just now".
    if (elapsed < 45'000) {
        return QStringLiteral("just now");
    }
    if (elapsed < 3'600'000) {
        // Whole minutes, halves rounded up (away from zero: elapsed is positive here).
        const std::int64_t minutes = std::max<std::int64_t>(1, (elapsed + 30'000) / 60'000);
        return QStringLiteral("%1 min ago").arg(minutes);
    }
    const QDate day = calendarDay(date, timeZone);
    const QDate today = calendarDay(now, timeZone);
    // Past the first hour the text follows calendar days, not the span: 23:30 seen at 00:40 the
    // next day reads "Yesterday " and the clock.
    if (day == today) {
        return clock(date, locale, timeZone);
    }
    if (day == today.addDays(-1)) {
        return QStringLiteral("Yesterday ") + clock(date, locale, timeZone);
    }
    // Two or more calendar days back shows only the day and month, so the same date in different
    // years reads alike.
    return skeletonFormat(date, u"dMMM", locale, timeZone);
}

QString countdown(const QDateTime& until, const QDateTime& now) {
    if (!until.isValid() || !now.isValid()) {
        return QStringLiteral("0:00");
    }
    // Clamped so that a passed moment reads 0:00. Minutes never roll over into hours: 3725 s gives
    // "62:05".
    const std::int64_t seconds = std::max<std::int64_t>(0, secondsLeft(until, now));
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString remaining(const QDateTime& until, const QDateTime& now) {
    const std::int64_t seconds = until.isValid() && now.isValid() ? secondsLeft(until, now) : 0;
    // A passed moment and an invalid date both arrive here as zero or less.
    if (seconds < 1) {
        return QStringLiteral("0 min");
    }
    if (seconds < 60) {
        return QStringLiteral("%1 s").arg(seconds);
    }
    // Rounded up: 61 s reads "2 min", and 3541 s makes 60 minutes, which falls through to "1 h".
    const std::int64_t minutes = (seconds + 59) / 60;
    if (minutes < 60) {
        return QStringLiteral("%1 min").arg(minutes);
    }
    const std::int64_t hours = minutes / 60;
    const std::int64_t rest = minutes % 60;
    return rest == 0 ? QStringLiteral("%1 h").arg(hours) : QStringLiteral("%1 h %2 min").arg(hours).arg(rest);
}

QString duration(std::int64_t seconds) {
    const std::int64_t s = std::max<std::int64_t>(0, seconds);
    if (s < 60) {
        return QStringLiteral("%1 s").arg(s);
    }
    if (s < 3600) {
        const std::int64_t rest = s % 60;
        return rest == 0 ? QStringLiteral("%1 min").arg(s / 60) : QStringLiteral("%1 min %2 s").arg(s / 60).arg(rest);
    }
    // Days are checked before the hour form, so 86400 s or more never shows hours. Whole days are
    // rounded down: 259199 s gives "2 days".
    if (s >= 86400) {
        return s < 172800 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(s / 86400);
    }
    const std::int64_t rest = s % 3600;
    // A remainder under a minute shows the hours alone: 3659 s gives "1 h". Minutes are truncated:
    // 3719 s gives "1 h 1 min".
    return rest < 60 ? QStringLiteral("%1 h").arg(s / 3600)
                     : QStringLiteral("%1 h %2 min").arg(s / 3600).arg(rest / 60);
}

} // namespace veltrune::VTTime
