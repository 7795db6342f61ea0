#pragma once

class QWidget;

namespace veltrune {

class SetupStore;

// Where the dashboard places the shared panels and sheets. Each function stands for one panel;
// a panel not in this build yet is a clearly named placeholder (objectName ending in
// "Placeholder") until it arrives, and only this file changes when it does.

// The card for a broken connection of this Mac (takes no space while there is none).
QWidget* makeConnectionProblemCard(SetupStore& store, bool showsFailure);
// Opens the keep-awake sheet over `parent` (window-modal, open()); it closes itself.
void openKeepAwakeSheet(SetupStore& store, QWidget* parent);
// Makes `host` (a sheet) present the step-up sheet while it is shown.
void attachStepUpHost(SetupStore& store, QWidget* host);
// The phone-pairing panel without the download offer.
QWidget* makePairingPanel(SetupStore& store);
// The "Clients" section.
QWidget* makeClientsSection();
// The Telegram section's content.
QWidget* makeTelegramSection(SetupStore& store);
// The folders editor and the providers card.
QWidget* makeFoldersPanel(SetupStore& store);
QWidget* makeProvidersPanel(SetupStore& store);

} // namespace veltrune
