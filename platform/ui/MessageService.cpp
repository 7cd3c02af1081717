#include "platform/ui/MessageService.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "platform/ui/BoxOwner.h"

namespace ui {

namespace {
QtMessageService &qtService()
{
    static QtMessageService s;
    return s;
}
MessageService *g_service = nullptr;
// The window the last box gave the keys back to: the window manager may not
// have activated it yet when the next box comes.
QPointer<QWidget> g_handedBack;
// The window a BoxOwner names.
QPointer<QWidget> g_named;
}  // namespace

MessageService &MessageService::instance()
{
    return g_service ? *g_service : qtService();
}

void MessageService::install(MessageService *service)
{
    g_service = service;
}

int cancellingAnswer(int style)
{
    switch (buttonsOf(style)) {
    case OkCancel:
    case YesNoCancel:
    case RetryCancel:
        return AnswerCancel;
    case YesNo:
        return AnswerNo;
    case AbortRetryIgnore:
        return AnswerAbort;
    default:
        return AnswerOk;
    }
}

namespace {

struct Button {
    QMessageBox::StandardButton button;
    int answer;
};

QList<Button> buttonsFor(int style)
{
    switch (buttonsOf(style)) {
    case OkCancel: return {{QMessageBox::Ok, AnswerOk}, {QMessageBox::Cancel, AnswerCancel}};
    case AbortRetryIgnore:
        return {{QMessageBox::Abort, AnswerAbort}, {QMessageBox::Retry, AnswerRetry},
                {QMessageBox::Ignore, AnswerIgnore}};
    case YesNoCancel:
        return {{QMessageBox::Yes, AnswerYes}, {QMessageBox::No, AnswerNo}, {QMessageBox::Cancel, AnswerCancel}};
    case YesNo: return {{QMessageBox::Yes, AnswerYes}, {QMessageBox::No, AnswerNo}};
    case RetryCancel: return {{QMessageBox::Retry, AnswerRetry}, {QMessageBox::Cancel, AnswerCancel}};
    default: return {{QMessageBox::Ok, AnswerOk}};
    }
}

}  // namespace

QMessageBox *QtMessageService::makeBox(const QString &text, const QString &title, int style, QWidget *parent)
{
    auto *box = new QMessageBox(parent);
    box->setText(text);
    box->setWindowTitle(title);
    switch (symbolOf(style)) {
    case Critical: box->setIcon(QMessageBox::Critical); break;
    case Question: box->setIcon(QMessageBox::Question); break;
    case Exclamation: box->setIcon(QMessageBox::Warning); break;
    case Information: box->setIcon(QMessageBox::Information); break;
    default: box->setIcon(QMessageBox::NoIcon); break;
    }
    const QList<Button> buttons = buttonsFor(style);
    QMessageBox::StandardButtons all;
    for (const Button &b : buttons)
        all |= b.button;
    box->setStandardButtons(all);
    const int def = defaultOf(style) / 256;
    if (def >= 0 && def < buttons.size())
        box->setDefaultButton(buttons.at(def).button);
    return box;
}

BoxOwner::BoxOwner(QWidget *window) : m_previous(g_named)
{
    g_named = window;
}

BoxOwner::~BoxOwner()
{
    g_named = m_previous;
}

QWidget *QtMessageService::askingWindow()
{
    // Not a window that a modal one keeps from the keys, nor a minimized one,
    // whose box could go down with it.
    const QWidget *modal = QApplication::activeModalWidget();
    if (g_named && g_named->isVisible() && !(g_named->windowState() & Qt::WindowMinimized) &&
        (!modal || modal == g_named))
        return g_named;
    QWidget *window = QApplication::activeWindow();
    if (!window)
        window = QApplication::activeModalWidget();
    if (!window && g_handedBack && g_handedBack->isVisible())
        window = g_handedBack;
    // An open list or tip closes when the box opens: its window asks.
    while (window && (window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip))
        window = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    return window;
}

int QtMessageService::show(const QString &text, const QString &title, int style)
{
    // The box belongs to the window that asks, so that the window manager
    // keeps it above that window and gives the keys back to it, not to
    // whichever window it picks.
    const QPointer<QWidget> owner = askingWindow();
    const QPointer<QWidget> field = owner ? owner->focusWidget() : nullptr;
    const QPointer<QMessageBox> box = makeBox(text, title, style, owner);
    // The box goes with its owner if that closes meanwhile; exec() then
    // returns a rejection.
    const int clicked = box->exec();
    delete box.data();
    g_handedBack = owner;
    if (owner && owner->isVisible()) {
        owner->activateWindow();
        if (field && field->window() == owner && field->isVisible() && field->isEnabled())
            field->setFocus(Qt::ActiveWindowFocusReason);
    }
    for (const Button &b : buttonsFor(style)) {
        if (b.button == clicked)
            return b.answer;
    }
    return cancellingAnswer(style);
}

int ScriptedMessageService::show(const QString &text, const QString &title, int style)
{
    if (onShown)
        onShown(text);
    int answer = AnswerOk;
    if (buttonsOf(style) != OkOnly) {
        if (m_script.isEmpty()) {
            answer = cancellingAnswer(style);
            if (onUnscripted)
                onUnscripted(text, style);
        } else {
            answer = m_script.takeFirst();
        }
    }
    m_shown.append(Shown{text, title, style, answer});
    return answer;
}

}  // namespace ui
