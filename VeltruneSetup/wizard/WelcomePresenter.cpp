/*
 * Supplies the welcome step's fixed feature rows and the card for the hosted service's
 * reachability, both as plain functions the step reads when it builds and syncs.
 */
#include "VeltruneSetup/wizard/WelcomePresenter.h"

#include "hosted/client/HostedError.h"
#include "hosted/store/SetupStore.h"

namespace veltrune {

const std::array<WelcomeFeature, 3>& welcomeFeatures() {
    // A function-local static, built once on the first call and returned by reference, so every
    // caller shares the same array.
    static const std::array<WelcomeFeature, 3> features = {
        WelcomeFeature{
            QStringLiteral("bubble.left.and.bubble.right"), QStringLiteral("Chat with your agents"),
            QStringLiteral(
                "Claude Code, Codex, Cursor and more run here. You follow along from your phone.")},
        WelcomeFeature{
            QStringLiteral("hand.raised"), QStringLiteral("Decide from anywhere"),
            QStringLiteral(
                "When an agent asks a question or a command waits for your OK, it shows up on your phone.")},
        WelcomeFeature{QStringLiteral("lock.shield"), QStringLiteral("Only connects out"),
                       QStringLiteral("Nothing on this Mac is opened to the internet. You choose which "
                                      "folders your phone may see.")},
    };
    return features;
}

std::optional<ErrorCopy> welcomeConnectionError(ConnectionState connection) {
    // offline and unreachable each yield their HostedError copy worded with
    // SetupStore::computerName. unknown and online show no card, so a connection not yet
    // determined raises no warning. The trailing return covers a value outside the listed cases.
    switch (connection) {
    case ConnectionState::offline:
        return HostedError::offline().copy(SetupStore::computerName);
    case ConnectionState::unreachable:
        return HostedError::unreachable().copy(SetupStore::computerName);
    case ConnectionState::unknown:
    case ConnectionState::online:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace veltrune
