#pragma once

// A window with unsaved work asks before it closes: save it, discard it, or
// go on editing. The close box of an editing form goes through here; a form
// that opened others (a plan editor and its catalogue look-ups) asks them
// too before it accepts its own close, because they go with it.

#include <QList>
#include <functional>

class QWidget;

namespace framework {

// The question: <VAR> is the window's caption; Yes saves, No discards,
// Cancel keeps the window open.
inline constexpr int MsgSaveBeforeClose = 2595;

// Asks about the unsaved work of `window` (brought to the front first). Yes
// runs `save`, which returns false when the save was refused (after its own
// message). True when the window may close: saved, or discarded.
bool AskSaveBeforeClose(QWidget *window, const std::function<bool()> &save);

class UnsavedWork {
public:
    virtual ~UnsavedWork() = default;

    // True when the window may close now: nothing unsaved, the work saved, or
    // the user discarded it. Asks as needed.
    virtual bool ConfirmClose() = 0;

    // True when ConfirmClose asks about the windows this one owns as well.
    virtual bool ConfirmsOwnedWindows() const { return false; }

    // The next close of the window goes without the question: it was asked
    // already for this close.
    void SkipNextQuestion() { m_skipQuestion = true; }

protected:
    // For the window's closeEvent: the question unless it was asked already.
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

// Each of the windows that has unsaved work is asked in turn; false at the
// first that stays open (all stay open then). When all may close, none of
// them asks again when it is closed next.
bool ConfirmClose(const QList<QWidget *> &windows);

// The shown windows that `owner` owns (its Qt children that are windows), in
// the order they were opened.
QList<QWidget *> OwnedWindows(const QWidget *owner);

// The shown windows below `owner` to ask before it ends: depth first, the
// windows of a window that asks about its own windows left to it.
QList<QWidget *> WindowsToConfirm(const QWidget *owner);

}  // namespace framework
