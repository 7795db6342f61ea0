#pragma once

#include "hosted/local/Incoming.h"

#include <QString>
#include <QUrl>

// The product's fixed links, the phone-pairing link, and the reading of links that reach the app
// from outside. Everything here is pure and safe on any thread; the constants are built once.
namespace veltrune::VeltruneLinks {

// The app's own URL scheme.
QString scheme();

// The hosted API's origin (a build setting): what HostedAPI talks to, and the "s" parameter of
// the pairing link.
const QUrl& apiOrigin();
// The web app's address (a build setting).
const QUrl& webApp();
// The product's download page, and its iPhone and Android sections.
const QUrl& download();
const QUrl& downloadIPhone();
const QUrl& downloadAndroid();
// The legal pages.
const QUrl& terms();
const QUrl& privacy();
// How to install the agent service on Linux.
const QUrl& linuxInstall();
// The battery pane of macOS System Settings. Nothing opens it on Linux: the screens hide the
// button that would.
const QUrl& energySettings();

// The phone-pairing link the pairing panel shows as a QR code:
// "veltrune://pair?v=2&s=<origin>&c=<claim>", both values percent-encoded (only letters, marks
// and numbers of any script and "-", ".", "_", "~" stay as they are).
QString pairing(const QString& claim, const QUrl& origin);

// Reads an opened or pasted link: an e-mail confirmation link or bare token, a pairing link of
// the app's own scheme, or unknown. Never fails.
Incoming parse(const QString& text);

// The page that explains how to install the provider's tool; the product's provider
// documentation for an id it does not know.
QUrl providerInstall(const QString& providerId);

} // namespace veltrune::VeltruneLinks
