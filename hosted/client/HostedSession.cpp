/*
 * Turns the session JSON into a HostedSession and writes it back as the vault's compact text.
 * Decode reads the nested user through HostedUser::decode, and encode writes the same keys, so the
 * text decodes back unchanged.
 */
#include "hosted/client/HostedSession.h"

#include "hosted/json/JSONDecoding.h"

#include <nlohmann/json.hpp>

namespace veltrune {

// The members of a braced list are evaluated left to right, so the first missing or mistyped key
// is the one whose error is thrown.
HostedSession HostedSession::decode(const nlohmann::json& json) {
    return {
        .accessToken = decoding::required<QString>(json, "accessToken"),
        .refreshToken = decoding::required<QString>(json, "refreshToken"),
        .accessExpiresAt = decoding::required<QString>(json, "accessExpiresAt"),
        .sessionId = decoding::optional<QString>(json, "sessionId"),
        .user = decoding::required<HostedUser>(json, "user"),
    };
}

QByteArray HostedSession::encode() const {
    // The key order is fixed, so this form is written with an order-keeping object rather
    // than the canonical writer, which sorts keys.
    const auto text = [](const QString& value) { return value.toStdString(); };
    nlohmann::ordered_json userObject;
    userObject["id"] = text(user.id);
    userObject["email"] = text(user.email);
    userObject["displayName"] = text(user.displayName);

    nlohmann::ordered_json session;
    session["accessToken"] = text(accessToken);
    session["refreshToken"] = text(refreshToken);
    session["accessExpiresAt"] = text(accessExpiresAt);
    // An absent id writes no key rather than null, and decode reads the missing key back as
    // absent.
    if (sessionId) {
        session["sessionId"] = text(*sessionId);
    }
    session["user"] = std::move(userObject);
    // dump() with no indent gives single-line JSON in insertion order.
    return QByteArray::fromStdString(session.dump());
}

} // namespace veltrune
