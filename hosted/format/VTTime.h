#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <optional>

// Conversions between the hosted service's timestamps and the texts on screen.
//
// A date is a QDateTime with millisecond precision; every date this namespace returns is in UTC
// (Qt::UTC), and any valid QDateTime is accepted as an argument whatever its time spec. An invalid
// QDateTime counts as an absent date. Nothing here reads the clock: the caller passes "now", so
// tests pin it. The calendar is the Gregorian one in the given time zone. The locale and the time
// zone default to the system's (QLocale() is the system locale unless the app sets another).
// Every function is free of side effects, safe on any thread, and never throws.
namespace veltrune::VTTime {

// An ISO-8601 internet date-time (RFC 3339): "2025-03-04T05:06:07Z", with an optional fraction
// of 1 to 9 digits (kept to the millisecond) and "Z" or a "+hh:mm"/"-hh:mm" offset. Nothing is
// trimmed; anything else, an absent text included, gives no date.
std::optional<QDateTime> parse(const std::optional<QString>& text);

// The date in UTC with milliseconds, as in "2025-03-04T05:06:07.089Z"; empty for an invalid date.
QString iso(const QDateTime& date);

// The time of day in the locale's own hour convention with two-digit minutes (skeleton "jmm").
// Empty for an invalid date.
QString clock(const QDateTime& date, const QLocale& locale = QLocale(),
              const QTimeZone& timeZone = QTimeZone::systemTimeZone());

// How long ago `date` was, seen from `now`: "just now", "7 min ago", the clock form on the same
// day, "Yesterday " and the clock form, or the day and month ("4 Mar") further back. Days are
// calendar days in `timeZone` (an invalid zone counts as UTC). Empty when either date is invalid.
QString relative(const QDateTime& date, const QDateTime& now,
                 const QTimeZone& timeZone = QTimeZone::systemTimeZone(), const QLocale& locale = QLocale());

// The seconds left until `until`, rounded up, as "m:ss" ("1:02", "60:00"); "0:00" once passed
// or when either date is invalid.
QString countdown(const QDateTime& until, const QDateTime& now);

// The time left until `until` in words: "1 s" to "59 s", then whole minutes rounded up
// ("2 min", "1 h", "1 h 2 min"); "0 min" once passed or when either date is invalid.
QString remaining(const QDateTime& until, const QDateTime& now);

// A length of time: "59 s", "2 min 5 s", "1 h 1 min", "1 day", "3 days"; negative counts as 0.
QString duration(std::int64_t seconds);

} // namespace veltrune::VTTime
