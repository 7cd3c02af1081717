#pragma once

// Ending the program goes through one service, so that a test that reaches
// an "end the program" path records it instead of ending the test runner.
// An end asks the installed end question first (the main window installs one
// that asks each window with unsaved work), whoever asks for the end, unless
// the caller ends because the database is gone: nothing can be saved then.

#include <functional>

namespace ui {

class ExitService {
public:
    virtual ~ExitService() = default;

    enum class Question { Ask, Skip };

    // Asks the end question (unless skipped), then ends. False when the user
    // kept a window open: the program goes on, and so does the caller. While
    // the question is out, an end that asks again is left to it (false), and
    // one that skips it ends at once; an end already under way is not started
    // again (true).
    bool exitProgram(int code, Question question = Question::Ask);

    static ExitService &instance();
    static void install(ExitService *service);  // not owned; nullptr restores the real one
    // The question before every end; true lets the end go on. An empty one
    // removes it.
    static void setEndQuestion(std::function<bool()> question);

protected:
    virtual void end(int code) = 0;
};

// Leaves the event loop and ends the process.
class ProcessExitService : public ExitService {
protected:
    void end(int code) override;
};

// Records the request; the caller goes on as if the program had ended.
class RecordingExitService : public ExitService {
public:
    bool requested() const { return m_requested; }
    int code() const { return m_code; }
    void reset()
    {
        m_requested = false;
        m_code = 0;
    }

protected:
    void end(int code) override
    {
        m_requested = true;
        m_code = code;
    }

private:
    bool m_requested = false;
    int m_code = 0;
};

}  // namespace ui
