#pragma once

#include "hosted/client/HostedAPI.h"
#include "hosted/json/JSONValue.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace veltrune::AccountRequests {

// The account step's calls: sign-in (password, second step, e-mail confirmation), registration,
// resending the confirmation, confirming a link and asking for a password reset.
inline const QString loginPath = QStringLiteral("/v1/account/login");
inline const QString registerPath = QStringLiteral("/v1/account/register");
inline const QString resendPath = QStringLiteral("/v1/account/resend-verification");
inline const QString verifyPath = QStringLiteral("/v1/account/verify-email");
inline const QString resetPath = QStringLiteral("/v1/account/password/request-reset");

inline constexpr double timeout = 20;

// POST without a bearer token, query, idempotency key, receipt or step-up; the answer's body.
inline QCoro::Task<QByteArray> post(HostedAPI& api, QString path, JSONValue body) {
    return api.send(QStringLiteral("POST"), std::move(path), {}, std::optional<JSONValue>(std::move(body)), false,
                    std::nullopt, std::nullopt, false, timeout);
}

} // namespace veltrune::AccountRequests
