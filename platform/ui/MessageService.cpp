#include "platform/ui/MessageService.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <memory>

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

int QtMessageService::show(const QString &text, const QString &title, int style)
{
    const std::unique_ptr<QMessageBox> box(makeBox(text, title, style));
    const int clicked = box->exec();
    for (const Button &b : buttonsFor(style)) {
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
