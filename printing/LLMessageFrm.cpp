/*
 * Builds a small warning dialog with two buttons and acts on the choice. The constructor creates
 * the widgets and ends with InitForm, which fills in the texts; a click passes the button's index
 * to Accept, where 0 ends the program and any other value closes the dialog.
 */
#include "printing/LLMessageFrm.h"

#include "data/DBTOOLSConnect.h"
#include "platform/ui/ExitService.h"
#include "util/LanguageBas.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

LLMessageFrm::LLMessageFrm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("LLMessageFrm"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    Message = new QLabel(this);
    Message->setObjectName(QStringLiteral("Message"));
    Message->setWordWrap(true);
    Message->setMinimumWidth(380);
    PRNIcon = new QLabel(this);
    PRNIcon->setObjectName(QStringLiteral("PRNIcon"));
    PRNIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    top->addWidget(Message, 1);
    top->addWidget(PRNIcon, 0, Qt::AlignTop);
    layout->addLayout(top);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    const QStringList captions = {QStringLiteral("Programm beenden"), QStringLiteral("Jetzt nicht, später")};
    // The index links caption, object name and action, so a new order of captions would also swap
    // what the buttons do.
    for (int i = 0; i < 2; ++i) {
        auto *b = new QPushButton(captions[i], this);
        b->setObjectName(QStringLiteral("BNAccept(%1)").arg(i));
        connect(b, &QPushButton::clicked, this, [this, i] { Accept(i); });
        BNAccept.append(b);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    InitForm();
}

// Needs the Message label to exist, which is why the constructor calls it last.
void LLMessageFrm::InitForm()
{
    setWindowTitle(LanguageBas::ProgramTitle());
    Message->setText(LanguageBas::GetMsgTextVar(9700, QStringLiteral("11.X")));
}

// For index 0 both databases are closed and the dialog is finished before exitProgram is called,
// as nothing after that call can be relied on to run. The other button takes the same way out as
// the Escape key.
void LLMessageFrm::Accept(int index)
{
    if (index == 0) {
        // No download, no start of another program: the program ends.
        LanguageBas::CloseLanguageDB();
        DBTOOLS::CloseDB();
        accept();
        ui::ExitService::instance().exitProgram(0);
        return;
    }
    reject();
}
