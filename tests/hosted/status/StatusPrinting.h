/*
 * Gives QCOMPARE readable output for VTStatusValue and its optional form by writing every field
 * into one line. It also registers the optional types used as test data columns elsewhere.
 */
#pragma once

#include "hosted/status/VTStatusValue.h"

#include <QMetaType>
#include <QtTest>

#include <optional>

// Readable failure messages for status values in QCOMPARE.
namespace veltrune {

// QTest finds this overload by argument-dependent lookup in namespace veltrune. It frees the
// returned qstrdup buffer itself after printing. A missing detail prints as none, and a present
// one is shown in quotes.
inline char* toString(const VTStatusValue& value) {
    const QString text = QStringLiteral("{label: \"%1\", role: %2, symbol: %3, detail: %4, live: %5, updateRequired: %6}")
                             .arg(value.label(), rawValue(value.role()), value.symbol(),
                                  value.detail() ? QLatin1Char('"') + *value.detail() + QLatin1Char('"')
                                                 : QStringLiteral("none"),
                                  value.live() ? QStringLiteral("true") : QStringLiteral("false"),
                                  value.isUpdateRequired() ? QStringLiteral("true") : QStringLiteral("false"));
    return qstrdup(text.toUtf8().constData());
}

// An empty optional prints as "no value" rather than failing to print.
inline char* toString(const std::optional<VTStatusValue>& value) {
    return value ? toString(*value) : qstrdup("no value");
}

} // namespace veltrune

// Registration lets these optional types be used in QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(std::optional<veltrune::VTStatusValue>)
Q_DECLARE_METATYPE(std::optional<QString>)
