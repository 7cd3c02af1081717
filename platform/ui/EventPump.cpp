/*
 * Keeps one pump for the whole process and forwards calls to its callbacks; a callback that is not
 * set turns its call into a no-op.
 */
#include "platform/ui/EventPump.h"

#include <utility>

namespace ui {

namespace {

EventPump::Pump &current()
{
    static EventPump::Pump pump;
    return pump;
}

}  // namespace

void EventPump::run(Input input)
{
    if (current().once)
        current().once(input);
}

void EventPump::runFor(int milliseconds, const std::function<bool()> &done)
{
    if (current().during)
        current().during(milliseconds, done);
}

void EventPump::install(Pump pump)
{
    current() = std::move(pump);
}

bool EventPump::installed()
{
    // Judged by `once` alone; `during` is not looked at.
    return bool(current().once);
}

}  // namespace ui
