#pragma once

#include "hosted/store/Environment.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace veltrune::test {

// The store's timer under the test's control: every sleep records the seconds it was asked
// for and waits until the test completes or cancels it. A fired token ends it with Cancelled
// at once, as the real sleep does. Copies share one state.
class ControllableSleep {
public:
    ControllableSleep();

    // For the Environment's `sleep`.
    Environment::Sleep function() const;

    // Every duration asked for, in order.
    const std::vector<double>& requested() const;
    // Sleeps still waiting.
    std::size_t waiting() const;

    // Ends the oldest waiting sleep normally (its caller goes on a turn later). False when
    // none waits.
    bool complete();
    // Ends the oldest waiting sleep with Cancelled. False when none waits.
    bool cancel();

private:
    struct State;
    static QCoro::Task<void> sleepOn(std::shared_ptr<State> state, double seconds, CancelToken token);

    std::shared_ptr<State> m_state;
};

} // namespace veltrune::test
