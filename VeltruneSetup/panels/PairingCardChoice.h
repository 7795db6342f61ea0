#pragma once

#include "hosted/store/PairingState.h"

namespace veltrune {

// The pairing panel's main card.
enum class PairingCard { download, connected, start, code };

// First match wins: the download card while "I need the app" is chosen, the connected card once
// a phone has paired, the start card while no code is wanted, else the code card.
PairingCard pairingCard(bool needsApp, const PairingState& pairing);

} // namespace veltrune
