#pragma once

#include "hosted/records/TelegramConnection.h"
#include "hosted/records/TelegramPairing.h"

#include <QDateTime>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

namespace veltrune {

// What the content of the Telegram section asks its section to do.
struct TelegramSectionCallbacks {
    // "Connect Telegram" and "Create a new link".
    std::function<void()> connect;
    // "Approve connection" (true), "This isn't me" and "Cancel" (false).
    std::function<void(bool approve)> decide;
    // "Disconnect…": asks for confirmation.
    std::function<void()> askToDisconnect;
    // "Open Telegram": an address that passed TelegramSectionLinks.
    std::function<void(const QUrl&)> open;
};

// The content widgets of the Telegram section, one per content case; each is built whole for
// what it shows (the section rebuilds it when that changes).
namespace TelegramSectionViews {

// The linked account, "Open Telegram" when the bot link can be formed, and "Disconnect…".
QWidget* connectedRow(const TelegramConnection::Connection& linked, const std::optional<QUrl>& botLink,
                      const TelegramSectionCallbacks& callbacks);
// The explanation and "Connect Telegram".
QWidget* notConnectedRow(const TelegramSectionCallbacks& callbacks);
// "Checking Telegram…".
QWidget* checking();
// "Telegram isn't available on Veltrune right now."
QWidget* unavailable();
// The pairing by its state: the pending link, "Waiting for Telegram…", the approval stack, or
// an expired or cancelled link. `link` is the pairing's address when it passed the check.
QWidget* pairing(const TelegramPairing& pairing, const std::optional<QUrl>& link,
                 const TelegramSectionCallbacks& callbacks);

} // namespace TelegramSectionViews

} // namespace veltrune
