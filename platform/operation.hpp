#pragma once
// Bindable operations: buttons and animation events call a component's public parameterless
// operations (and a few that take one integer) by the names the game gives them. Each component
// type publishes a small constant table from name to member:
//
//     std::span<const Operation> operations() const override {
//         static constexpr Operation kOps[] = {op<&Gmanager::MainMenu_Start>("MainMenu_Start")};
//         return kOps;
//     }

#include <string_view>

namespace platform {

class Component;

struct Operation {
    std::string_view name;
    void (*call)(Component& self, int argument) = nullptr;
    bool takes_int = false;
};

namespace detail {
template <class> struct MemberTraits;
template <class C> struct MemberTraits<void (C::*)()> {
    using Class = C;
    static constexpr bool kTakesInt = false;
};
template <class C> struct MemberTraits<void (C::*)(int)> {
    using Class = C;
    static constexpr bool kTakesInt = true;
};
} // namespace detail

/// Table entry for the member function `Member` under `name`.
template <auto Member> constexpr Operation op(std::string_view name) {
    using Traits = detail::MemberTraits<decltype(Member)>;
    using C = typename Traits::Class;
    if constexpr (Traits::kTakesInt) {
        return {name, [](Component& self, int arg) { (static_cast<C&>(self).*Member)(arg); }, true};
    } else {
        return {name, [](Component& self, int) { (static_cast<C&>(self).*Member)(); }, false};
    }
}

} // namespace platform
