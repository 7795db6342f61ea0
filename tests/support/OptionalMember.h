#pragma once

#include "hosted/json/JSONDecoding.h"
#include "tests/support/RecordBreakages.h"

#include <QString>
#include <QTest>

#include <span>

namespace veltrune::test {

// Whether the member at a JSON pointer of `complete` (an answer with every optional member set)
// is optional in record T: without it and with it set to null, the answer decodes to one and
// the same value, which differs from the complete answer's.
template <typename T> bool isOptionalMember(const decoding::Json& complete, const QString& pointer) {
    const T missing = decoding::value<T>(withMember(complete, pointer, QByteArray()));
    const T null = decoding::value<T>(withMember(complete, pointer, "null"));
    return missing == null && missing != decoding::value<T>(complete);
}

// Adds a row per member to the current data table, whose one column is the QString "pointer".
inline void addPointerRows(std::span<const char* const> pointers) {
    for (const char* pointer : pointers) {
        QTest::addRow("%s", pointer) << QString::fromLatin1(pointer);
    }
}

} // namespace veltrune::test
