#include "framework/UnsavedWork.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "framework/HandlerWait.h"
#include "framework/MainWindowService.h"
#include "platform/ui/BoxOwner.h"
#include "platform/ui/MessageService.h"
#include "util/LanguageBas.h"

namespace framework {

bool AskSaveBeforeClose(QWidget *window, const std::function<bool()> &save)
{
    if (window->isVisible()) {
        window->raise();
        window->activateWindow();
    }
    // The question and what its save says go with the window they name,
    // which may not be active yet, so that the keys go back to it.
    const ui::BoxOwner owner(window);
    const QuestionAsked out(window);
    const int answer = LanguageBas::ShowMsgVar(MsgSaveBeforeClose, window->windowTitle(), QString(), QString(),
                                               ui::YesNoCancel);
    // Asked while the window's own handler waits: its running save stands
    // for "Ja", and "Nein" stops it; the close follows the handler.
    if (ClosingDuringOwnWait(window) && (answer == ui::AnswerNo || answer == ui::AnswerYes)) {
        NoteAnswerDuringWait(window, answer == ui::AnswerNo);
        return true;
    }
    if (answer == ui::AnswerNo)
        return true;
    if (answer != ui::AnswerYes)
        return false;
    return save();
}

bool ConfirmClose(const QList<QWidget *> &windows)
{
    // A save may close other windows of the list.
    const QList<QPointer<QWidget>> open(windows.cbegin(), windows.cend());
    for (const QPointer<QWidget> &window : open) {
        auto *work = dynamic_cast<UnsavedWork *>(window.data());
        if (!work)
            continue;
        // Whatever a window asks here is about that window.
        const ui::BoxOwner owner(window);
        if (!work->ConfirmClose())
            return false;
    }
    QList<QWidget *> asked;
    for (const QPointer<QWidget> &window : open)
        if (window)
            asked << window.data();
    SkipQuestionForThisClose(asked);
    return true;
}

void SkipQuestionForThisClose(const QList<QWidget *> &windows)
{
    for (QWidget *window : windows) {
        auto *work = dynamic_cast<UnsavedWork *>(window);
        if (!work)
            continue;
        work->SkipNextQuestion();
        QTimer::singleShot(0, window, [work] { work->SkipNextQuestion(false); });
    }
}

QList<QWidget *> OwnedWindows(const QWidget *owner)
{
    QList<QWidget *> windows;
    for (QWidget *w : owner->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w->isWindow() && w->isVisible())
            windows << w;
    return windows;
}

QList<QWidget *> WindowsToConfirm(const QWidget *owner)
{
    QList<QWidget *> windows;
    for (QWidget *w : OwnedWindows(owner)) {
        windows << w;
        auto *work = dynamic_cast<UnsavedWork *>(w);
        if (!work || !work->ConfirmsOwnedWindows())
            windows << WindowsToConfirm(w);
    }
    return windows;
}

QList<QWidget *> WindowsToConfirmAtEnd(const QWidget *main)
{
    QList<QWidget *> windows = main ? WindowsToConfirm(main) : QList<QWidget *>();
    // Windows shown without owner.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != main && !w->parentWidget() && w->isVisible() && !windows.contains(w))
            windows << w << WindowsToConfirm(w);
    return windows;
}

bool CloseOtherWindows(const QWidget *keep)
{
    // Neither `keep` nor a window it belongs to or that belongs to it.
    const auto related = [keep](const QWidget *w) {
        for (const QWidget *up = keep; up; up = up->parentWidget())
            if (up == w)
                return true;
        for (const QWidget *up = w; up; up = up->parentWidget())
            if (up == keep)
                return true;
        return false;
    };
    MainWindowService *service = MainWindowService::instance();
    QList<QWidget *> windows;
    for (QWidget *w : WindowsToConfirmAtEnd(service ? service->widget() : nullptr))
        if (!related(w))
            windows << w;
    if (!ConfirmClose(windows))
        return false;
    // The windows a window owns close before it.
    const QList<QPointer<QWidget>> open(windows.crbegin(), windows.crend());
    bool closed = true;
    for (const QPointer<QWidget> &w : open)
        if (w && w->isVisible())
            closed = w->close() && closed;
    return closed;
}

}  // namespace framework
