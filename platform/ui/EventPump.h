#pragma once

// Lets window events run inside a handler (a repaint, a progress box's
// break button, a window asked to close). Only the program's one pump may do
// this: while events run under a handler, a window deleted or closed under it
// would leave the handler working on what is gone, and another command would
// start inside its work. The program installs that pump at its start; a
// layer below it calls run() or runFor(). Without an installed pump nothing
// runs (fails closed): no event is let through that nobody guards.

#include <functional>

namespace ui {

class EventPump {
public:
    enum class Input { Delivered, Excluded };

    // Runs the pending events once.
    static void run(Input input = Input::Delivered);
    // Runs events for at most `milliseconds`, ending early once `done`
    // (when given) returns true.
    static void runFor(int milliseconds, const std::function<bool()> &done = {});

    struct Pump {
        std::function<void(Input)> once;
        std::function<void(int, const std::function<bool()> &)> during;
    };
    // An empty pump removes the installed one.
    static void install(Pump pump);
    static bool installed();
};

}  // namespace ui
