#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace veltrune {

// Base64 in the URL-safe alphabet without padding: how the hosted service spells the byte
// strings of passkey ceremonies (challenges, credential ids, user handles, platform results).
class Base64URL {
public:
    Base64URL() = delete;

    // Empty bytes give the empty text.
    static QString encode(const QByteArray& bytes);
    // Restores missing padding and also accepts the standard alphabet and padded text. Any
    // other character (white space included), misplaced padding or an impossible length
    // gives nothing.
    static std::optional<QByteArray> decode(const QString& text);
};

} // namespace veltrune
