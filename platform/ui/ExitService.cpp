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

bool ExitService::exitProgram(int code)
{
    // A copy: the question may remove itself (its window goes).
    const std::function<bool()> question = endQuestion();
    if (question && !question())
        return false;
    end(code);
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
