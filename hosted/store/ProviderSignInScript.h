#pragma once

#include "platform/TerminalLauncher.h"

#include <QString>

// The terminal sign-in of a provider: the script's name and the texts its window shows.
namespace veltrune::ProviderSignInScript {

// The provider's label lower-cased, keeping only letters and numbers (of any script);
// "provider" when nothing is left. Never shortened.
QString slug(const QString& provider);

// The label as shown inside the script: only letters, numbers, the space, "-" and ".", then
// its first 60 user-perceived characters.
QString shownName(const QString& provider);

// The script that signs the provider in with `command` (a fixed command line of words
// separated by spaces): "sign-in-<slug>.command", its comment, intro and closing line.
TerminalScript script(const QString& command, const QString& provider);

} // namespace veltrune::ProviderSignInScript
