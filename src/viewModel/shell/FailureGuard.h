#pragma once
// Routing of failures nobody caught to the one process-wide handler.
//
// A slot called through a direct connection runs inside the emitter's `emit`,
// so an escaping exception would unwind the emitter too. Connections whose
// slot can throw therefore go through guarded(): the failure ends that slot
// only, reaches the handler, and the emitter carries on.
//
//     connect(button, &QPushButton::clicked, this, guarded([this] { viewModel.connect(); }));
//     connect(vm, &ViewModel::signal_SetupSensorConfig, view, guarded(view, &SensorConfigView::setup));
//
// Worker task bodies run inside runGuarded() for the same reason.

#include <exception>
#include <functional>
#include <utility>

using FailureHandler = std::function<void(std::exception_ptr)>;

// Installs the process-wide handler (an empty one uninstalls it).
void installFailureHandler(FailureHandler handler);
bool hasFailureHandler();

// Passes a failure to the installed handler; false when none is installed.
// A refusal of the busy board link (LinkBusyError) is no failure: it was
// told when it happened and ends here. May be called from any thread.
bool reportFailure(std::exception_ptr failure);

// Runs a worker task body; a failure goes to the handler (or, with none
// installed, to the console) and ends the body.
void runGuarded(const std::function<void()>& body);

template <class F> class Guarded {
public:
    explicit Guarded(F f) : f_(std::move(f)) {}

    // Constrained on the call being valid so Qt can find how many of the
    // signal's arguments the slot takes.
    template <class... Args>
    auto operator()(Args&&... args) const
        -> decltype(void(std::declval<const F&>()(std::forward<Args>(args)...))) {
        try {
            f_(std::forward<Args>(args)...);
        } catch (...) {
            // With no handler yet (during start-up) the failure keeps going up,
            // so a window that cannot be built ends the program.
            if (!reportFailure(std::current_exception()))
                throw;
        }
    }

private:
    F f_;
};

template <class F> Guarded<std::decay_t<F>> guarded(F&& f) {
    return Guarded<std::decay_t<F>>(std::forward<F>(f));
}

// guarded(object, &Class::member): the member function with the exact
// parameters it declares.
template <class Object, class Class, class R, class... Params>
auto guarded(Object* object, R (Class::*member)(Params...)) {
    return guarded([object, member](Params... args) { (object->*member)(std::forward<Params>(args)...); });
}
