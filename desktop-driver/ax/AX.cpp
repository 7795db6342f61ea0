#include "desktop-driver/ax/AX.h"

#include "desktop-driver/ax/AxText.h"

#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

namespace veltrune::driver {

namespace {

// A number as its decimal text: integers without a fraction, others in their shortest
// round-trip form.
std::string numberText(double number) {
    if (!std::isfinite(number)) {
        return std::isnan(number) ? "nan" : (number > 0 ? "inf" : "-inf");
    }
    char buffer[64];
    if (std::trunc(number) == number && std::fabs(number) < 1e15) {
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(number));
        return error == std::errc() ? std::string(buffer, end) : std::string();
    }
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

} // namespace

std::optional<AxValue> AX::attribute(const AxElement& element, const std::string& name) {
    if (!element) {
        return std::nullopt;
    }
    return element->attribute(name);
}

std::string AX::string(const AxElement& element, const std::string& name) {
    const auto found = attribute(element, name);
    if (!found) {
        return {};
    }
    if (const auto* text = std::get_if<std::string>(&*found)) {
        return *text;
    }
    if (const auto* number = std::get_if<double>(&*found)) {
        return numberText(*number);
    }
    return {};
}

std::string AX::role(const AxElement& element) { return string(element, "AXRole"); }
std::string AX::subrole(const AxElement& element) { return string(element, "AXSubrole"); }
std::string AX::title(const AxElement& element) { return string(element, "AXTitle"); }
std::string AX::desc(const AxElement& element) { return string(element, "AXDescription"); }

std::string AX::label(const AxElement& element) {
    std::string description = desc(element);
    return description.empty() ? title(element) : description;
}

std::optional<std::string> AX::value(const AxElement& element) {
    const auto found = attribute(element, "AXValue");
    if (!found) {
        return std::nullopt;
    }
    if (const auto* text = std::get_if<std::string>(&*found)) {
        return *text;
    }
    return std::nullopt;
}

bool AX::enabled(const AxElement& element) {
    const auto found = attribute(element, "AXEnabled");
    if (!found) {
        return true;
    }
    if (const auto* flag = std::get_if<bool>(&*found)) {
        return *flag;
    }
    return true;
}

AxElements AX::children(const AxElement& element) {
    auto found = attribute(element, "AXChildren");
    if (!found) {
        return {};
    }
    auto* list = std::get_if<AxElements>(&*found);
    if (list == nullptr) {
        return {};
    }
    AxElements result;
    result.reserve(list->size());
    for (auto& child : *list) {
        if (child) {
            result.push_back(std::move(child));
        }
    }
    return result;
}

AxElement AX::parent(const AxElement& element) {
    auto found = attribute(element, "AXParent");
    if (!found) {
        return nullptr;
    }
    if (auto* parentElement = std::get_if<AxElement>(&*found)) {
        return std::move(*parentElement);
    }
    return nullptr;
}

void AX::walk(const AxElement& root, const Visitor& visitor) {
    if (!root) {
        return;
    }
    std::vector<std::pair<AxElement, int>> stack{{root, 0}};
    int visits = 0;
    while (!stack.empty()) {
        auto [element, depth] = std::move(stack.back());
        stack.pop_back();
        if (++visits > maxNodes) {
            return;
        }
        const Visit verdict = visitor(element, depth);
        if (verdict == Visit::stop) {
            return;
        }
        if (verdict == Visit::skipChildren || depth >= maxDepth) {
            continue;
        }
        AxElements kids = children(element);
        for (auto child = kids.rbegin(); child != kids.rend(); ++child) {
            stack.emplace_back(std::move(*child), depth + 1);
        }
    }
}

AxElements AX::all(const AxElement& root, const Predicate& predicate) {
    AxElements found;
    walk(root, [&](const AxElement& element, int) {
        if (predicate(element)) {
            found.push_back(element);
        }
        return Visit::descend;
    });
    return found;
}

AxElement AX::first(const AxElement& root, const Predicate& predicate) {
    AxElement found;
    walk(root, [&](const AxElement& element, int) {
        if (predicate(element)) {
            found = element;
            return Visit::stop;
        }
        return Visit::descend;
    });
    return found;
}

std::string AX::readableText(const AxElement& root, std::size_t limit) {
    std::vector<std::string> pieces;
    std::size_t count = 0;
    walk(root, [&](const AxElement& element, int) {
        const std::string elementRole = role(element);
        std::string piece;
        if (elementRole == "AXStaticText") {
            piece = value(element).value_or(std::string());
        } else if (elementRole == "AXHeading") {
            piece = title(element);
        }
        if (!piece.empty() && (pieces.empty() || pieces.back() != piece)) {
            count += characterCount(piece);
            pieces.push_back(std::move(piece));
        }
        return count >= limit ? Visit::stop : Visit::descend;
    });
    std::string joined;
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        if (index > 0) {
            joined += '\n';
        }
        joined += pieces[index];
    }
    return characterCount(joined) > limit ? characterPrefix(joined, limit) : joined;
}

bool AX::press(const AxElement& element) { return element && element->perform("AXPress"); }
bool AX::focus(const AxElement& element) { return element && element->setAttribute("AXFocused", true); }
bool AX::setValue(const AxElement& element, const std::string& text) {
    return element && element->setAttribute("AXValue", text);
}

bool AX::wait(WaitClock& clock, double timeout, double interval, const std::function<bool()>& condition) {
    const double end = clock.now() + timeout;
    while (true) {
        if (condition()) {
            return true;
        }
        clock.sleep(interval);
        if (!(clock.now() < end)) {
            break;
        }
    }
    return condition();
}

KeySender::Outcome AX::key(KeySender& keys, std::uint16_t keyCode, std::int32_t pid, std::uint64_t flags) {
    return keys.post(keyCode, pid, flags);
}

} // namespace veltrune::driver
