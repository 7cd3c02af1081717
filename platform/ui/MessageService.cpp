#include "platform/ui/MessageService.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace ui {

namespace {
QtMessageService &qtService()
{
    static QtMessageService s;
    return s;
}
MessageService *g_service = nullptr;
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

int QtMessageService::show(const QString &text, const QString &title, int style)
{
    QMessageBox box;
    box.setText(text);
    box.setWindowTitle(title);
    switch (symbolOf(style)) {
    case Critical: box.setIcon(QMessageBox::Critical); break;
    case Question: box.setIcon(QMessageBox::Question); break;
    case Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Information: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    struct B {
        QMessageBox::StandardButton button;
        int answer;
    };
    QList<B> buttons;
    switch (buttonsOf(style)) {
    case OkCancel: buttons = {{QMessageBox::Ok, AnswerOk}, {QMessageBox::Cancel, AnswerCancel}}; break;
    case AbortRetryIgnore:
        buttons = {{QMessageBox::Abort, AnswerAbort}, {QMessageBox::Retry, AnswerRetry},
                   {QMessageBox::Ignore, AnswerIgnore}};
        break;
    case YesNoCancel:
        buttons = {{QMessageBox::Yes, AnswerYes}, {QMessageBox::No, AnswerNo}, {QMessageBox::Cancel, AnswerCancel}};
        break;
    case YesNo: buttons = {{QMessageBox::Yes, AnswerYes}, {QMessageBox::No, AnswerNo}}; break;
    case RetryCancel: buttons = {{QMessageBox::Retry, AnswerRetry}, {QMessageBox::Cancel, AnswerCancel}}; break;
    default: buttons = {{QMessageBox::Ok, AnswerOk}}; break;
    }
    QMessageBox::StandardButtons all;
    for (const B &b : buttons)
        all |= b.button;
    box.setStandardButtons(all);
    const int def = defaultOf(style) / 256;
    if (def >= 0 && def < buttons.size())
        box.setDefaultButton(buttons.at(def).button);
    const int clicked = box.exec();
    for (const B &b : buttons) {
        if (b.button == clicked)
            return b.answer;
    }
    return cancellingAnswer(style);
}

int ScriptedMessageService::show(const QString &text, const QString &title, int style)
{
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
