// Reads arbitrary bytes the way the provider and notification flows do: as the service's
// answers (provider list, operations view, sign-in view, notification settings), as a sign-in
// page link, and as a provider's label that names and fills a terminal sign-in script.
// Decoding must give a record or HostedError::invalidResponse; a page is only ever an https
// link with a host; the script's name stays one plain file name and its text seven lines.
#include "hosted/records/MachineOpsView.h"
#include "hosted/records/NotificationSettingsSummary.h"
#include "hosted/records/ProviderAuthView.h"
#include "hosted/records/ProviderInstallation.h"
#include "hosted/store/ProviderSignInScript.h"
#include "platform/DesktopTerminalLauncher.h"
#include "tests/fuzz/FuzzDecode.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using veltrune::fuzz::decodeOrInvalid;

void checkLink(const veltrune::ProviderAuthChallenge& challenge) {
    if (const std::optional<QUrl> link = challenge.signInURL()) {
        if (link->scheme() != QLatin1String("https") || link->host().isEmpty()) {
            std::abort();
        }
    }
}

void checkScript(const QString& label) {
    const veltrune::TerminalScript script =
        veltrune::ProviderSignInScript::script(QStringLiteral("codex login"), label);
    const QString slug = veltrune::ProviderSignInScript::slug(label);
    if (slug.isEmpty() || script.fileName != QStringLiteral("sign-in-") + slug + QStringLiteral(".command")) {
        std::abort();
    }
    for (const QChar c : script.fileName) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\'') || c.category() == QChar::Other_Control ||
            c.isSpace()) {
            std::abort();
        }
    }
    for (const QChar c : veltrune::ProviderSignInScript::shownName(label)) {
        if (!(c.isLetterOrNumber() || c.isSurrogate() || c == QLatin1Char(' ') || c == QLatin1Char('-') ||
              c == QLatin1Char('.'))) {
            std::abort();
        }
    }
    if (veltrune::DesktopTerminalLauncher::scriptText(script).count('\n') != 7) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    decodeOrInvalid<std::vector<veltrune::ProviderInstallation>>(body);
    decodeOrInvalid<veltrune::NotificationSettingsSummary>(body);
    if (const auto ops = decodeOrInvalid<veltrune::MachineOpsView>(body)) {
        for (const veltrune::ProviderAuthView& view : ops->providers) {
            if (view.challenge) {
                checkLink(*view.challenge);
            }
        }
    }
    if (const auto view = decodeOrInvalid<veltrune::ProviderAuthView>(body)) {
        if (view->challenge) {
            checkLink(*view->challenge);
        }
    }

    const QString text = QString::fromUtf8(body);
    veltrune::ProviderAuthChallenge challenge;
    challenge.url = text;
    checkLink(challenge);
    checkScript(text);
    return 0;
}
