// Reads arbitrary answers the way the passkey, pairing, security and devices flows of the setup
// store do: each record decodes or fails with HostedError::invalidResponse and nothing else, and
// what the flows make of a decoded record (the pairing link, times, a machine id made into a path
// segment) never fails in any other way.
#include "hosted/client/PathSegment.h"
#include "hosted/format/VTTime.h"
#include "hosted/local/VeltruneLinks.h"
#include "hosted/records/AccountSecuritySummary.h"
#include "hosted/records/DeviceSessionList.h"
#include "hosted/records/PasskeyChallenges.h"
#include "hosted/records/PhonePairing.h"
#include "tests/fuzz/FuzzDecode.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

using veltrune::fuzz::decodeOrInvalid;

bool unreserved(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('.') ||
           c == QLatin1Char('_') || c == QLatin1Char('~') || c == QLatin1Char('%');
}

// A machine id as the sign-out puts it into "/v1/machines/": one segment or a decoding failure.
void segment(const QString& identifier) {
    QString made;
    try {
        made = veltrune::pathSegment(identifier);
    } catch (const veltrune::DecodingError&) {
        return;
    }
    if (made.isEmpty() || made == QStringLiteral(".") || made == QStringLiteral("..")) {
        std::abort();
    }
    for (const QChar c : made) {
        if (!unreserved(c)) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    static const QUrl origin(QStringLiteral("https://api.veltrune.com"));

    decodeOrInvalid<veltrune::PasskeyAuthenticationChallenge>(body);
    decodeOrInvalid<veltrune::PasskeyRegistrationChallenge>(body);
    decodeOrInvalid<veltrune::AccountSecuritySummary>(body);
    decodeOrInvalid<veltrune::PhonePairingStatus>(body);
    if (const auto pairing = decodeOrInvalid<veltrune::PhonePairing>(body)) {
        (void)veltrune::VeltruneLinks::pairing(pairing->claim, origin);
        (void)veltrune::VTTime::parse(pairing->expiresAt);
    }
    if (const auto devices = decodeOrInvalid<veltrune::DeviceSessionList>(body)) {
        for (const auto& session : devices->active()) {
            (void)veltrune::VTTime::parse(session.createdAt);
        }
    }
    segment(QString::fromUtf8(body));
    return 0;
}
