#pragma once

// Ending the program goes through one service, so that a test that reaches
// an "end the program" path records it instead of ending the test runner.

#include <functional>

namespace ui {

class ExitService {
public:
    virtual ~ExitService() = default;
    virtual void exitProgram(int code) = 0;

    static ExitService &instance();
    static void install(ExitService *service);  // not owned; nullptr restores the real one
};

// Leaves the event loop and ends the process.
class ProcessExitService : public ExitService {
public:
    void exitProgram(int code) override;
};

// Records the request; the caller goes on as if the program had ended.
class RecordingExitService : public ExitService {
public:
    void exitProgram(int code) override
    {
        m_requested = true;
        m_code = code;
    }
    bool requested() const { return m_requested; }
    int code() const { return m_code; }
    void reset()
    {
        m_requested = false;
        m_code = 0;
    }

private:
    bool m_requested = false;
    int m_code = 0;
};

}  // namespace ui
