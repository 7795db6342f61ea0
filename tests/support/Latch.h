#pragma once

#include <QFuture>
#include <QPromise>

#include <QCoroTask>

#include <memory>

namespace veltrune::test {

// A gate a fake can wait at until the test opens it. Copies share one gate; once open it
// stays open.
class Latch {
public:
    Latch();

    // Resumes (on a later event-loop turn) once the latch is open; at once when it already is.
    QCoro::Task<void> wait() const;
    void open();
    bool isOpen() const;

private:
    struct State {
        QPromise<void> promise;
        bool open = false;
    };
    std::shared_ptr<State> m_state;
};

} // namespace veltrune::test
