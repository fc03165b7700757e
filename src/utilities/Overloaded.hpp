#pragma once
// One callable made of several lambdas, for visiting a variant:
//
//   std::visit(Overloaded{[](int n) { ... }, [](const std::string& s) { ... }}, value);

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;
