// Reads arbitrary answers the way the Telegram section does: each record decodes or is an
// invalid response, nothing else; what the section derives from a decoded record (the content
// case, the account line, the pairing's path) never fails; and an address the section would
// open, show or copy is always "https" on Telegram's short-link host and names a bot. The
// input is also tried as a bot name and as a pairing address on its own.
#include "VeltruneSetup/dashboard/TelegramSectionContent.h"
#include "VeltruneSetup/dashboard/TelegramSectionLinks.h"
#include "hosted/client/HostedError.h"
#include "hosted/records/TelegramConnection.h"
#include "hosted/records/TelegramPairing.h"
#include "hosted/store/TelegramCalls.h"
#include "tests/fuzz/FuzzDecode.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

using namespace veltrune;
using veltrune::fuzz::decodeOrInvalid;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool plainBotName(const QString& name) {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_]{5,32}")));
    return pattern.match(name).hasMatch();
}

void checkBotLink(const std::optional<QString>& name) {
    const auto link = TelegramSectionLinks::botLink(name);
    check(link.has_value() == (name && plainBotName(*name)));
    check(TelegramSectionLinks::isBotUsername(name.value_or(QString())) == (name && plainBotName(*name)));
    if (link) {
        check(link->toString(QUrl::FullyEncoded) == QStringLiteral("https://t.me/") + *name);
    }
}

void checkPairingLink(const std::optional<QString>& url) {
    const auto link = TelegramSectionLinks::pairingLink(url);
    if (!link) {
        return;
    }
    // What the section opens, shows and copies: the address read back from its text.
    const QUrl shown(link->toString(QUrl::FullyEncoded), QUrl::StrictMode);
    check(shown.isValid());
    check(shown.scheme() == QLatin1String("https"));
    check(shown.host() == QLatin1String("t.me"));
    check(shown.userInfo().isEmpty() && shown.port() == -1 && !shown.hasFragment());
    const QString path = shown.path(QUrl::FullyEncoded);
    check(path.startsWith(QLatin1Char('/')) && plainBotName(path.mid(1)));
}

void checkPairingPath(const QString& id) {
    try {
        const QString path = TelegramCalls::pairingPath(id);
        const QString prefix = TelegramCalls::pairingsPath + QLatin1Char('/');
        check(path.startsWith(prefix));
        const QString segment = path.mid(prefix.size());
        check(!segment.isEmpty() && segment != QLatin1String(".") && segment != QLatin1String(".."));
        check(!segment.contains(QLatin1Char('/')) && !segment.contains(QLatin1Char('?')) &&
              !segment.contains(QLatin1Char('#')));
        check(QString::fromUtf8(QByteArray::fromPercentEncoding(segment.toLatin1())) == id);
    } catch (const HostedError& error) {
        check(error == HostedError::invalidResponse());
        check(id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const auto connection = decodeOrInvalid<TelegramConnection>(body);
    const auto pairing = decodeOrInvalid<TelegramPairing>(body);
    (void)decodeOrInvalid<TelegramIdentity>(body);

    if (connection) {
        checkBotLink(connection->botUsername);
        if (connection->connection) {
            check(TelegramSectionContent::accountLine(connection->connection->identity)
                      .startsWith(connection->connection->identity.name));
        }
    }
    if (pairing) {
        const auto content = TelegramSectionContent::pairingContent(*pairing);
        check((content == TelegramPairingContent::approval) ==
              (pairing->state == QLatin1String("claimed") && pairing->identity.has_value()));
        if (pairing->identity) {
            (void)TelegramSectionContent::accountLine(*pairing->identity);
        }
        checkPairingLink(pairing->url);
        checkPairingPath(pairing->id);
    }
    (void)TelegramSectionContent::content(connection, pairing, size % 2 == 0);

    const QString text = QString::fromUtf8(body);
    checkBotLink(text);
    checkPairingLink(text);
    checkPairingPath(text);
    return 0;
}
