#pragma once

namespace veltrune::driver {

// The accessibility library, connected once, on the first thread that asks for it: the
// driver's accessibility thread. The library is not thread-safe, so every later use must
// come from that same thread; a call from any other thread is refused. It is connected only
// once the accessibility bus and its registry answer, so that it never waits long for a
// bus that is not there, and its messages to standard error are silenced: the driver writes
// none of its own.
class AtspiRuntime final {
public:
    AtspiRuntime() = delete;

    // Whether the library may be used on the calling thread now; connects on first use.
    static bool ready();
    // Sets the longest wait for any one answer of an app, in milliseconds.
    static void setTimeout(int milliseconds);

    static constexpr int defaultTimeoutMs = 3000;
};

} // namespace veltrune::driver
