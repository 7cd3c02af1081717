#include "platform/ui/ExitService.h"

#include <QCoreApplication>
#include <cstdlib>
#include <utility>

namespace ui {

namespace {
ExitService *g_exit = nullptr;
std::function<bool()> &endQuestion()
{
    static std::function<bool()> question;
    return question;
}
ProcessExitService &processExit()
{
    static ProcessExitService s;
    return s;
}
}  // namespace

ExitService &ExitService::instance()
{
    return g_exit ? *g_exit : processExit();
}

void ExitService::install(ExitService *service)
{
    g_exit = service;
}

bool ExitService::exitProgram(int code, Question ask)
{
    // A save that the question starts may end the program on its own (its
    // server went away); the process's exit may run code that ends again.
    static bool asking = false;
    static bool ending = false;
    static bool endedWhileAsking = false;
    if (ending)
        return true;
    if (ask == Question::Ask) {
        if (asking)
            return false;
        // A copy: the question may remove itself (its window goes).
        const std::function<bool()> question = endQuestion();
        if (question) {
            asking = true;
            endedWhileAsking = false;
            const bool agreed = question();
            asking = false;
            if (endedWhileAsking)
                return true;
            if (!agreed)
                return false;
        }
    }
    if (asking)
        endedWhileAsking = true;
    ending = true;
    end(code);
    ending = false;
    return true;
}

void ExitService::setEndQuestion(std::function<bool()> question)
{
    endQuestion() = std::move(question);
}

void ProcessExitService::end(int code)
{
    if (QCoreApplication::instance())
        QCoreApplication::exit(code);
    std::exit(code);
}

}  // namespace ui
