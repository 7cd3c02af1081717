/*
 * Asks a question with five buttons and hands the answer back as text in an invisible line edit.
 * The constructor ties each button to a number, and a click runs answer(), which stores the number
 * before it ends the dialog. Closing the window without a click leaves Button empty, and
 * QString::toInt() reads that as 0, the same as BMCancel.
 */
#include "shell/ImportAlle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

ImportAlle::ImportAlle(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ImportAlle"));
    setWindowTitle(QStringLiteral("Meravo 6"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setMinimumWidth(320);
    Button = new QLineEdit(this);
    Button->setObjectName(QStringLiteral("Button"));
    Button->hide();

    // The inner lambda copies number, because a click comes long after make has returned.
    auto make = [this](const char *name, const QString &caption, int number) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        connect(b, &QPushButton::clicked, this, [this, number] { answer(number); });
        return b;
    };
    BMOK = make("BMOK", QStringLiteral("&JA"), 1);
    BMALL = make("BMALL", QStringLiteral("&Alle Ja"), 2);
    BMNo = make("BMNo", QStringLiteral("&Nein"), 3);
    BMNoAll = make("BMNoAll", QStringLiteral("Alle &Nein"), 4);
    BMCancel = make("BMCancel", QStringLiteral("A&bbrechen"), 0);
    BMOK->setDefault(true);

    auto *text = new QHBoxLayout;
    text->addWidget(Image1, 0, Qt::AlignTop);
    text->addWidget(Label1, 1);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {BMOK, BMALL, BMNo, BMNoAll, BMCancel})
        buttons->addWidget(b);
    auto *all = new QVBoxLayout(this);
    all->addLayout(text);
    all->addSpacing(8);
    all->addLayout(buttons);
}

void ImportAlle::answer(int number)
{
    Button->setText(QString::number(number));
    hide();
    // BMCancel ends with Accepted too, so the answer is in Button, not in the result code.
    done(QDialog::Accepted);
}
