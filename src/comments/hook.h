#pragma once
// A hook: a call from one part of the program out to whatever the program
// wires to it. Every hook bag (a struct of hooks) is handed to its owner once,
// when the owner is made; a hook left unset does nothing and answers the
// default of its result type (false, 0, an empty text).
#include <functional>
#include <type_traits>
#include <utility>

namespace lumaflux {

template <typename Signature>
class Hook;

template <typename Result, typename... Args>
class Hook<Result(Args...)> {
public:
    Hook() = default;
    template <typename Function>
    requires std::is_invocable_r_v<Result, Function&, Args...> Hook(Function function) : m_function(std::move(function))
    {
    }

    Result operator()(Args... args) const
    {
        if (!m_function)
            return Result();
        return m_function(std::forward<Args>(args)...);
    }
    bool isSet() const { return bool(m_function); }

private:
    std::function<Result(Args...)> m_function;
};

} // namespace lumaflux
