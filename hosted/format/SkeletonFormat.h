#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <QTimeZone>

namespace veltrune {

// Writes `date` with the locale's own pattern for a Unicode date-field skeleton ("jmm",
// "dMMM"), as seen in `timeZone` (an invalid zone counts as UTC). A fresh formatter is made
// for every call. Empty for an invalid date or when the locale data cannot give a pattern.
QString skeletonFormat(const QDateTime& date, QStringView skeleton, const QLocale& locale, const QTimeZone& timeZone);

} // namespace veltrune
