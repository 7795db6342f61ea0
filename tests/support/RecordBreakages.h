#pragma once

#include "hosted/json/JSONDecoding.h"

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <span>
#include <string>

namespace veltrune::test {

// Decodes one answer text the way the client does.
template <typename T> T decodeRecord(const QByteArray& text) {
    return decoding::value<T>(decoding::parse(text));
}

// The text of `sample` without the member at a JSON pointer ("/risk/lastActiveAt"), or with
// that member set to `value`.
QByteArray without(const QByteArray& sample, const std::string& pointer);
QByteArray replacing(const QByteArray& sample, const std::string& pointer, const decoding::Json& value);

// A copy of `document` with one member changed: `pointer` is a JSON pointer
// ("/state/grant/reason"); an empty `replacement` removes the member (an array element too),
// otherwise it is the JSON text put in its place ("null", "5", "[1]").
decoding::Json withMember(const decoding::Json& document, const QString& pointer, const QByteArray& replacement);

// Adds rows to the current QtTest data table (one QByteArray column named "text"): copies of
// `sample`, each broken at one member given as a JSON pointer ("/risk/signals"). A required
// member is removed, set to null and set to a value of another JSON type (an integer also to a
// fraction and to text); a required array element is set to null and to another type; an
// optional member only to another type. Every row must fail to decode.
// The same for a record whose optional members are kept in one list.
void addBreakages(const QByteArray& sample, std::initializer_list<std::string> required,
                  std::span<const char* const> optional);
void addBreakages(const QByteArray& sample, std::initializer_list<std::string> required,
                  std::initializer_list<std::string> optional = {});

} // namespace veltrune::test
