#include "hosted/format/SkeletonFormat.h"

#include <unicode/dtptngen.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>

#include <cstdint>
#include <memory>

namespace veltrune {

namespace {

icu::UnicodeString toUnicode(QStringView text) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
}

QString fromUnicode(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// ICU's calendars hold moments up to about 5.8 million years either side of 1970 and clamp
// anything further; such a moment has no day, month or time of day to show.
constexpr std::int64_t calendarLimitMs = 183'882'168'921'600'000;

} // namespace

QString skeletonFormat(const QDateTime& date, QStringView skeleton, const QLocale& locale, const QTimeZone& timeZone) {
    if (!date.isValid()) {
        return {};
    }
    const std::int64_t ms = date.toMSecsSinceEpoch();
    if (ms < -calendarLimitMs || ms > calendarLimitMs) {
        return {};
    }
    // The wall-clock offset of the zone at this moment; the patterns show no zone name, so a
    // fixed zone with that offset writes the same text and keeps Qt's zone data authoritative.
    const int offsetSeconds = timeZone.isValid() ? timeZone.offsetFromUtc(date) : 0;

    UErrorCode status = U_ZERO_ERROR;
    // From the BCP 47 tag, so that the script (sr-Latn) and the region carry over; the
    // underscore name holds only language and territory. The C locale keeps ICU's own reading of
    // "C", a 24-hour clock (its BCP 47 tag would read as English, with a 12-hour clock).
    const icu::Locale icuLocale = locale.language() == QLocale::C
        ? icu::Locale("C")
        : icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    if (U_FAILURE(status)) {
        return {};
    }
    const std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    if (U_FAILURE(status) || !generator) {
        return {};
    }
    const icu::UnicodeString pattern = generator->getBestPattern(toUnicode(skeleton), status);
    if (U_FAILURE(status)) {
        return {};
    }
    icu::SimpleDateFormat formatter(pattern, icuLocale, status);
    if (U_FAILURE(status)) {
        return {};
    }
    formatter.adoptTimeZone(new icu::SimpleTimeZone(offsetSeconds * 1000, icu::UnicodeString(u"local")));
    icu::UnicodeString text;
    formatter.format(static_cast<UDate>(ms), text);
    return fromUnicode(text);
}

} // namespace veltrune
