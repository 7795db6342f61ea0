/*
 * Records each switch first, so refused ones still appear in switches(), and then throws the
 * refusal or updates current.
 */
#include "tests/support/FakeLoginItem.h"

#include <stdexcept>

namespace veltrune::test {

void FakeLoginItem::setEnabled(bool enabled) {
    m_switches.push_back(enabled);
    if (refusal) {
        throw std::runtime_error(refusal->toStdString());
    }
    current = enabled ? LoginItemState::enabled : LoginItemState::disabled;
}

} // namespace veltrune::test
