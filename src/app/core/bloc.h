#pragma once

#include <QObject>
#include <QCoroTask>

#include <functional>
#include <unordered_map>
#include <variant>

namespace corvella {

namespace detail {
template <typename T, typename Variant>
struct VariantIndex;
template <typename T, typename... Ts>
struct VariantIndex<T, std::variant<Ts...>> {
    static constexpr std::size_t value = [] {
        constexpr bool matches[] = {std::is_same_v<T, Ts>...};
        for (std::size_t i = 0; i < sizeof...(Ts); ++i) {
            if (matches[i]) {
                return i;
            }
        }
        return sizeof...(Ts);
    }();
    static_assert(value < sizeof...(Ts), "type is not an alternative of the variant");
};
} // namespace detail

// Non-template half of Bloc so that QML and listeners get a real Qt signal.
class BlocNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // Published after the new state is in place: state() already returns it.
    void stateChanged();
};

// Event/state manager. Events and states are plain structs held in std::variant.
//
// add() starts the event's handler at once as a coroutine: handlers are not queued behind each
// other, so two slow requests overlap exactly as they do on the wire. Handlers must catch their
// own failures (an exception escaping a fire-and-forget task would be lost).
//
// When ValueEquality is true a state equal to the current one is not published again.
template <typename Event, typename State, bool ValueEquality>
class Bloc : public BlocNotifier {
public:
    explicit Bloc(State initial, QObject *parent = nullptr)
        : BlocNotifier(parent), m_state(std::move(initial))
    {
    }

    const State &state() const { return m_state; }
    bool isClosed() const { return m_closed; }

    void add(Event event)
    {
        if (m_closed) {
            return;
        }
        auto it = m_handlers.find(event.index());
        if (it == m_handlers.end()) {
            return;
        }
        // Fire and forget: QCoro keeps the coroutine frame alive until it finishes.
        (void)it->second(std::move(event));
    }

    // After close() no handler starts and nothing more is published; running handlers find
    // isClosed() true after their next wait and stop touching shared state.
    virtual void close() { m_closed = true; }

protected:
    template <typename E>
    void on(std::function<QCoro::Task<>(E)> handler)
    {
        constexpr auto index = detail::VariantIndex<E, Event>::value;
        m_handlers[index] = [h = std::move(handler)](Event e) -> QCoro::Task<> {
            return h(std::get<E>(std::move(e)));
        };
    }

    void publish(State next)
    {
        if (m_closed) {
            return;
        }
        if constexpr (ValueEquality) {
            if (next == m_state) {
                return;
            }
        }
        m_state = std::move(next);
        Q_EMIT stateChanged();
    }

private:
    State m_state;
    bool m_closed = false;
    std::unordered_map<std::size_t, std::function<QCoro::Task<>(Event)>> m_handlers;
};

} // namespace corvella
