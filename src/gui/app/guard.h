#pragma once

#include "core/app/errors.h"
#include "core/app/prompter.h"

#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace vandrel::gui {

// Runs work; a failure it raises ends it there and is shown in the error box, and the window
// that ran it stays open. Qt does not allow an exception to pass through its signal or event
// machinery, so every handler and every event override that can fail runs through this.
// Returns whether the work ran to its end.
template <class Work> bool guarded(Prompter& prompter, Work&& work) noexcept
{
    try {
        std::forward<Work>(work)();
        return true;
    } catch (const Error& e) {
        prompter.error(e.text());
    } catch (const std::exception& e) {
        prompter.error(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

namespace detail {

template <class F, class Tuple, std::size_t... I>
constexpr bool invocableWithLeading(std::index_sequence<I...>)
{
    return std::is_invocable_v<F, std::tuple_element_t<I, Tuple>...>;
}

// Calls f with as many of the signal's leading arguments as it takes, as Qt's connect does.
template <class F, class Tuple, std::size_t N = std::tuple_size_v<Tuple>>
void invokeLeading(F& f, Tuple& args)
{
    if constexpr (invocableWithLeading<F&, Tuple>(std::make_index_sequence<N>{})) {
        [&]<std::size_t... I>(std::index_sequence<I...>)
        {
            std::invoke(f, std::get<I>(args)...);
        }
        (std::make_index_sequence<N>{});
    } else {
        static_assert(N > 0, "the handler cannot take the signal's arguments");
        if constexpr (N > 0)
            invokeLeading<F, Tuple, N - 1>(f, args);
    }
}

} // namespace detail

// QObject::connect whose handler runs guarded: a member function of receiver or a functor.
template <class Sender, class Signal, class Receiver, class Handler>
QMetaObject::Connection connectGuarded(Prompter& prompter, const Sender* sender, Signal signal,
                                       Receiver* receiver, Handler handler,
                                       Qt::ConnectionType type = Qt::AutoConnection)
{
    auto call = [&prompter, receiver, handler](auto&&... args) mutable {
        static_cast<void>(receiver); // a functor handler has no use for it
        auto tied = std::forward_as_tuple(args...);
        guarded(prompter, [&] {
            if constexpr (std::is_member_function_pointer_v<Handler>) {
                auto bound = std::bind_front(handler, receiver);
                detail::invokeLeading(bound, tied);
            } else {
                detail::invokeLeading(handler, tied);
            }
        });
    };
    return QObject::connect(sender, signal, receiver, std::move(call), type);
}

} // namespace vandrel::gui
