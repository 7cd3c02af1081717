// The shell's forms with German sample content: the login (splash and
// dialog), the main window, the user forms, the system settings, the
// database switch and copy, the imports and their question, the interactive
// SQL window and the program information.

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "framework/MainWindowService.h"
#include "platform/ui/HiddenControls.h"
#include "shell/DBExport.h"
#include "shell/DBWechsel.h"
#include "shell/ISQL.h"
#include "shell/ImportAlle.h"
#include "shell/ImportTS.h"
#include "shell/InfoForm.h"
#include "shell/Login.h"
#include "shell/MainMenu.h"
#include "shell/System.h"
#include "shell/User.h"
#include "shell/UserInst.h"
#include "shell/UserPass.h"
#include "tests/look/Look.h"
#include "util/VBToolsGlobals.h"

namespace {

// The pages show what a supervisor sees.
void asSupervisor()
{
    // Pages call this before they construct their form, so a constructor that reads these cells
    // finds them set. The values are global and nothing here sets them back, so they still hold
    // for pages built later in the same process.
    for (qint16 cell : {VBTools::GVSupervisor, VBTools::GVBearbeiten, VBTools::GVLayout})
        VBTools::SetGlobalValue(cell, vb::Variant(true));
}

}  // namespace

LOOK_PAGE("shell-Login-splash")
{
    return new Login;
}

LOOK_PAGE("shell-Login-dialog")
{
    auto *login = new Login;
    // The form is shown first, so the mode and the two texts are set after whatever showing it
    // does and are not overwritten by it.
    look::show(login);
    login->FormMode->setValue(1);
    login->BenutzerName->setText(QStringLiteral("SUPERVISOR"));
    login->Password->setText(QStringLiteral("geheim"));
    return login;
}

LOOK_PAGE("shell-MainMenu")
{
    asSupervisor();
    auto *main = new MainMenu;
    // Code point 174 is the registered sign.
    main->setCaption(QString(QChar(174)) + QStringLiteral("  Meravo  Hygieneplanung   ( Klinikum Beispielstadt )"));
    main->setStatusPanel(3, QStringLiteral("SUPERVISOR"));
    main->setStatusPanel(4, QStringLiteral("Meravo50.mdb"));
    look::resizeForPicture(main, 900, 560);
    return main;
}

LOOK_PAGE("shell-UserInst")
{
    asSupervisor();
    return new UserInst;
}

LOOK_PAGE("shell-UserPass")
{
    // The form opens the logged-in user's own row.
    look::exec({QStringLiteral("INSERT INTO MV_USER (USR_RECID, USR_NAME) VALUES (900, 'HYGIENE')")});
    // Number and name must match the row inserted above, since the form finds its row through the
    // logged-in user. UserDaten is shared data, so the change outlasts this page.
    User::UserDaten().RECID = 900;
    User::UserDaten().Name = QStringLiteral("HYGIENE");
    auto *form = new UserPass;
    // With the attribute on, closing the form would delete it while the caller still holds the
    // returned pointer.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    look::show(form);
    form->OldPass->setText(QStringLiteral("geheim"));
    return form;
}

LOOK_PAGE("shell-System")
{
    asSupervisor();
    return new System;
}

LOOK_PAGE("shell-DBWechsel")
{
    return new DBWechsel;
}

LOOK_PAGE("shell-DBExport")
{
    return new DBExport;
}

LOOK_PAGE("shell-ImportTS")
{
    return new ImportTS;
}

LOOK_PAGE("shell-ImportAlle")
{
    auto *question = new ImportAlle;
    // The line breaks put the product's name alone on the second of three or more lines.
    question->Label1->setText(QStringLiteral("Das Desinfektionsmittel \r\nQuartasept Flächendesinfektion\r\nist im "
                                             "Katalog schon vorhanden. Soll es aktualisiert werden ?"));
    return question;
}

LOOK_PAGE("shell-ISQL")
{
    asSupervisor();
    auto *window = new ISQL;
    look::show(window);
    // Execute takes no argument, so the statement has to stand in the text field before the call;
    // the result is then part of the picture.
    window->txtSQL->setPlainText(QStringLiteral("SELECT DES_CODE, DES_BEZEICH, DES_WIRKSTOFF FROM MV_DESINFEKT"));
    window->Execute();
    return window;
}

LOOK_PAGE("shell-InfoForm")
{
    auto *info = new InfoForm;
    // The two lists are split at the bars and pair up by position, Benutzer with SUPERVISOR for
    // example, so both need the same number of parts.
    info->FillInfo(QStringLiteral("Datenbank|Datenbankordner|Benutzer"),
                   QStringLiteral("Meravo50.mdb|/home/hygiene/meravo/db/|SUPERVISOR"));
    return info;
}
