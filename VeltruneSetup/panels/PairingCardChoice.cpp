/*
 * Picks the pairing panel's single card from the download choice and the pairing state, by fixed
 * priority.
 */
#include "VeltruneSetup/panels/PairingCardChoice.h"

namespace veltrune {

PairingCard pairingCard(bool needsApp, const PairingState& pairing) {
    if (needsApp) {
        return PairingCard::download;
    }
    if (pairing.connectedDevice) {
        return PairingCard::connected;
    }
    if (!pairing.visible) {
        return PairingCard::start;
    }
    return PairingCard::code;
}

} // namespace veltrune
