#pragma once

#include <variant>

namespace veltrune {

// Case checks shared by the store's states that keep their case in a `Case value` variant.
// The state derives from VariantState<itself>; the variant stays the state's own member.
template <typename State>
struct VariantState {
    template <typename T>
    bool is() const {
        return std::holds_alternative<T>(self().value);
    }
    // The case's payload, or null when the state is another case.
    template <typename T>
    const T* as() const {
        return std::get_if<T>(&self().value);
    }

    bool operator==(const VariantState&) const = default;

private:
    const State& self() const { return static_cast<const State&>(*this); }
};

} // namespace veltrune
