#include "framework/UnsavedWork.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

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
    const int answer = LanguageBas::ShowMsgVar(MsgSaveBeforeClose, window->windowTitle(), QString(), QString(),
                                               ui::YesNoCancel);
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

}  // namespace framework
