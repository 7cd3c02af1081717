#pragma once

// A window that asks before it closes over unsaved work. Every such window
// joins through this one interface, so that whatever ends the program (or
// closes a window together with others) can ask them all in turn before any
// of them goes.

namespace ui {

class UnsavedWork {
public:
    virtual ~UnsavedWork() = default;

    // True when the window may close now: nothing unsaved, the work saved, or
    // the user discarded it. Asks as needed; closes nothing.
    virtual bool ConfirmClose() = 0;

    // True when ConfirmClose asks about the windows this one owns as well.
    virtual bool ConfirmsOwnedWindows() const { return false; }

    // The close that follows at once goes without the question: it was asked
    // already for this close. Taken back with false (a later close asks).
    void SkipNextQuestion(bool skip = true) { m_skipQuestion = skip; }

protected:
    // For the window's close: the question unless it was asked already.
    bool MayClose()
    {
        if (m_skipQuestion) {
            m_skipQuestion = false;
            return true;
        }
        return ConfirmClose();
    }

private:
    bool m_skipQuestion = false;
};

}  // namespace ui
