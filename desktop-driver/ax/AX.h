#pragma once

#include "desktop-driver/ax/AxNode.h"
#include "desktop-driver/ax/KeySender.h"
#include "desktop-driver/ax/WaitClock.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace veltrune::driver {

// The driver's accessibility toolkit: typed reads that never fail (a failing call gives a
// fallback), a bounded depth-first walk with the searches built on it, the visible text
// under an element, the three actions, a polling wait and key presses. It keeps no state;
// everything runs on the driver's accessibility queue.
class AX final {
public:
    AX() = delete;

    // A walk's verdict on one element.
    enum class Visit { descend, skipChildren, stop };
    using Visitor = std::function<Visit(const AxElement& element, int depth)>;
    using Predicate = std::function<bool(const AxElement& element)>;

    static constexpr int maxNodes = 40000;
    static constexpr int maxDepth = 160;
    static constexpr std::uint16_t escape = 53;
    static constexpr std::uint16_t returnKey = 36;
    static constexpr std::size_t defaultTextLimit = 2000;
    static constexpr double defaultWaitInterval = 0.1;

    // Attribute reads.
    static std::optional<AxValue> attribute(const AxElement& element, const std::string& name);
    // Text as it is; a number as its decimal text ("1", "0.5"); the empty text otherwise.
    static std::string string(const AxElement& element, const std::string& name);
    static std::string role(const AxElement& element);
    static std::string subrole(const AxElement& element);
    static std::string title(const AxElement& element);
    static std::string desc(const AxElement& element);
    // The description when it is not empty, else the title.
    static std::string label(const AxElement& element);
    // "AXValue" when it is text; no number conversion.
    static std::optional<std::string> value(const AxElement& element);
    // "AXEnabled" when it is a Boolean, else true.
    static bool enabled(const AxElement& element);
    static AxElements children(const AxElement& element);
    static AxElement parent(const AxElement& element);

    // Depth-first pre-order from the root (depth 0), children in the app's order, at most
    // maxNodes visits; children are read only below maxDepth. Iterative.
    static void walk(const AxElement& root, const Visitor& visitor);
    // Every element of the walk that satisfies the predicate, the root included.
    static AxElements all(const AxElement& root, const Predicate& predicate);
    // The first such element; the walk ends there.
    static AxElement first(const AxElement& root, const Predicate& predicate);
    // The texts of static texts (value) and headings (title) under the root, consecutive
    // repeats dropped, joined by line feeds, at most `limit` characters.
    static std::string readableText(const AxElement& root, std::size_t limit = defaultTextLimit);

    // Actions: true when the app reports success. None waits for the effect.
    static bool press(const AxElement& element);
    static bool focus(const AxElement& element);
    static bool setValue(const AxElement& element, const std::string& text);

    // Whether the condition held within `timeout` seconds, tested every `interval` seconds
    // on the given clock: at once, then after each sleep, and once more after the end.
    static bool wait(WaitClock& clock, double timeout, double interval, const std::function<bool()>& condition);
    static bool wait(WaitClock& clock, double timeout, const std::function<bool()>& condition) {
        return wait(clock, timeout, defaultWaitInterval, condition);
    }

    // A key-down and a key-up for the process.
    static KeySender::Outcome key(KeySender& keys, std::uint16_t keyCode, std::int32_t pid, std::uint64_t flags = 0);
};

} // namespace veltrune::driver
