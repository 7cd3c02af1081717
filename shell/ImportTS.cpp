/*
 * Lets the user pick a folder and starts the import of a manufacturer's database from it. Drive1
 * carries the path between the steps: it starts as the home folder, ChooseFolder() may replace it,
 * and Import() hands its text on. Both Import() and the cancel button end in close(), so that
 * closeEvent() stores the form's position for the constructor to restore next time.
 */
#include "shell/ImportTS.h"

#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/CommonDialogs.h"
#include "shell/MeravoBASDatenbank.h"
#include "util/VBToolsForms.h"

ImportTS::ImportTS(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ImportTS"));
    setProperty("Tag", QStringLiteral("EXPORT"));
    setWindowTitle(QStringLiteral("Daten importieren"));
    Label1 = new QLabel(QStringLiteral("Bitte geben Sie das Laufwerk an, indem sich das Medium mit der Datenbank von "
                                       "Tremmel & Sauer befindet."),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label2 = new QLabel(QStringLiteral("Importlaufwerk"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Drive1 = new QLineEdit(QDir::homePath(), this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    // Read-only, so that nothing typed by hand reaches Import(); the user changes the path through
    // ChooseFolder().
    Drive1->setReadOnly(true);
    BMBrowse = new QPushButton(QStringLiteral("..."), this);
    BMBrowse->setObjectName(QStringLiteral("BMBrowse"));
    BMOK = new QPushButton(QStringLiteral("Importieren"), this);
    BMOK->setObjectName(QStringLiteral("BMOK"));
    BMOK->setDefault(true);
    BMCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    BMCancel->setObjectName(QStringLiteral("BMCancel"));

    auto *drive = new QHBoxLayout;
    drive->addWidget(Label2);
    drive->addWidget(Drive1, 1);
    drive->addWidget(BMBrowse);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BMOK);
    buttons->addWidget(BMCancel);
    auto *all = new QVBoxLayout(this);
    all->addWidget(Label1);
    all->addLayout(drive);
    all->addLayout(buttons);
    setMinimumWidth(420);

    connect(BMBrowse, &QPushButton::clicked, this, &ImportTS::ChooseFolder);
    connect(BMOK, &QPushButton::clicked, this, &ImportTS::Import);
    connect(BMCancel, &QPushButton::clicked, this, &QWidget::close);
    VBTools::RestoreFormPosition(this, true);
}

void ImportTS::ChooseFolder()
{
    ui::DialogRequest request;
    request.kind = ui::DialogKind::Folder;
    request.title = Label2->text();
    request.folder = Drive1->text();
    request.owner = this;
    const ui::DialogAnswer answer = ui::DialogService::instance().run(request);
    // The list is tested as well as the flag, since first() must not be called on an empty list.
    if (answer.accepted && !answer.fileNames.isEmpty())
        Drive1->setText(answer.fileNames.first());
}

// Without a choice in ChooseFolder() the home folder is passed on.
void ImportTS::Import()
{
    MeravoBAS::ImportHerstellerDB(Drive1->text());
    close();
}

void ImportTS::closeEvent(QCloseEvent *event)
{
    // Saved while the window is still open, because the close takes effect only after this handler
    // has accepted it.
    VBTools::SaveFormPosition(this);
    event->accept();
}
