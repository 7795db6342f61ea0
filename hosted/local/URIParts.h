#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

namespace veltrune {

// A link split into its five parts by the generic syntax of RFC 3986, with the text of each
// part kept exactly as written (no case folding, no normalisation; QUrl lower-cases hosts,
// which the link reader must not do).
struct URIParts {
    // Without the ":"; absent when the text has none.
    std::optional<QString> scheme;
    // Between "//" and the path; absent when the text has no "//".
    std::optional<QString> authority;
    QString path;
    // After "?", without the "#" part; absent when the text has no "?".
    std::optional<QString> query;
    // After "#"; absent when the text has none.
    std::optional<QString> fragment;

    // Splits a link. None when the text is not one: a scheme that is not a letter followed by
    // letters, digits, "+", "-" or ".", or a "%" not followed by two hex digits.
    static std::optional<URIParts> split(QStringView text);

    // The host of the authority, percent-decoded: without user information and port; empty
    // when there is no authority. None when it does not decode.
    std::optional<QString> host() const;

    // The query's items in order, split at "&" and at the first "=" of each, names and values
    // as written (still percent-encoded); an item without "=" has no value.
    std::vector<std::pair<QString, std::optional<QString>>> queryItems() const;

    bool operator==(const URIParts&) const = default;
};

} // namespace veltrune
