/*
 * Exports the current database into a new file in the data folder and moves the session over to
 * that file. Accept checks the name and the target, closes the other windows, builds the copy
 * under a temporary name, changes it inside one transaction and then puts it in the target's
 * place. The session's own database is set aside meanwhile. From that point each failure leaves
 * through fail, which removes the temporary copy and brings the old database back.
 */
#include "shell/DBExport.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/UnsavedWork.h"
#include "platform/db/Compact.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Strings.h"
#include "shell/DataInitializeStart.h"
#include "shell/MeravoBASDatenbank.h"
#include "shell/ShellState.h"
#include "util/LanguageBas.h"
#include "util/VBTools.h"

namespace {

constexpr int MsgPlainName = 9404;
constexpr int MsgOpenHere = 9405;
constexpr int MsgCopyFailed = 9406;

int showBox(const QString &text, int style)
{
    return ui::MessageService::instance().show(text, LanguageBas::ProgramTitle(), style);
}

bool execOnCopy(SQLDefinition &def)
{
    // The statement names no database and runs on the current one, so it may be called only after
    // OpenAsCurrent has switched to the copy; before that it would change the live data.
    return DBTOOLS::ExecSQL(def.SQL(), DBTOOLS::PassThroughMode());
}

}  // namespace

DBExport::DBExport(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("DBExport"));
    setProperty("Tag", QStringLiteral("DBEXPORT"));
    setWindowTitle(QStringLiteral("Datenbank Export"));
    Label1 = new QLabel(QStringLiteral("zu exportierende Datei"), this);
    Label2 = new QLabel(QStringLiteral("Neuer Dateiname"), this);
    ExportDateiTxt = new QLineEdit(this);
    ExportDateiTxt->setObjectName(QStringLiteral("ExportDateiTxt"));
    // The field cannot be edited, yet Accept reads the source file's name back from it.
    ExportDateiTxt->setEnabled(false);
    NeueDateiTxt = new QLineEdit(this);
    NeueDateiTxt->setObjectName(QStringLiteral("NeueDateiTxt"));
    NeueDateiTxt->installEventFilter(this);
    Loeschen = new QCheckBox(QStringLiteral("Planungsdaten löschen"), this);
    Loeschen->setObjectName(QStringLiteral("Loeschen"));
    BMAccept = new QPushButton(QStringLiteral("E&xportieren"), this);
    BMAccept->setObjectName(QStringLiteral("BMAccept"));
    BMAccept->setEnabled(false);
    BMEnd = new QPushButton(QStringLiteral("A&bbrechen"), this);
    BMEnd->setObjectName(QStringLiteral("BMEnd"));

    auto *grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(ExportDateiTxt, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(NeueDateiTxt, 1, 1);
    grid->addWidget(Loeschen, 2, 1);
    grid->setColumnMinimumWidth(1, 260);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BMAccept);
    buttons->addWidget(BMEnd);
    auto *all = new QVBoxLayout(this);
    all->addLayout(grid);
    all->addLayout(buttons);

    // textEdited fires for typing but not for setText or clear, so emptying the field after an
    // export does not switch the button on. Deleting the text by hand leaves it on, and Accept
    // checks for an empty name itself.
    connect(NeueDateiTxt, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!text.isEmpty())
            BMAccept->setEnabled(true);
    });
    connect(BMAccept, &QPushButton::clicked, this, &DBExport::Accept);
    connect(BMEnd, &QPushButton::clicked, this, &QWidget::close);

    ExportDateiTxt->setText(VBTools::ReadIni(QStringLiteral("Datenbank"), QStringLiteral("Aktuelle"),
                                             vb::Variant(QStringLiteral("Meravo.mdb")))
                                .toString());
    VBTools::RestoreFormPosition(this, true);
}

bool DBExport::eventFilter(QObject *watched, QEvent *event)
{
    // Entering the field selects its text, so typing replaces the old name. The event is still
    // passed on to the dialog.
    if (watched == NeueDateiTxt && VBTools::EnteredControl(event))
        VBTools::SelectAllText(NeueDateiTxt);
    return QDialog::eventFilter(watched, event);
}

bool DBExport::fail(const QString &temporary, int message, const QString &text)
{
    // The copy has to be closed before it is deleted, since Windows does not remove an open file.
    // The "-wal" and "-shm" files are what SQLite can leave beside a database. Reopening comes
    // last, when the copy is no longer current.
    DBTOOLS::CloseDB();
    QFile::remove(temporary);
    for (const char *suffix : {"-wal", "-shm"})
        QFile::remove(temporary + QLatin1String(suffix));
    MeravoBAS::ReopenCurrent();
    VBTools::WaitCursorOff();
    // A message number shows that message with the text filled in, 0 with a text shows the text
    // itself, and 0 with an empty text shows nothing, for a caller that reports on its own.
    if (message)
        LanguageBas::ShowMsgVar(message, text);
    else if (!text.isEmpty())
        showBox(text, ui::Critical);
    return false;
}

bool DBExport::Accept()
{
    const QString name = NeueDateiTxt->text().trimmed();
    if (name.isEmpty())
        return false;
    // The name is typed without its extension: "Kopie" becomes "Kopie.mdb". It is joined to the
    // folder below, so a path in it could lead out of that folder.
    if (!DataInitialize::IsPlainFileName(name + QStringLiteral(".mdb")) || name.contains(QLatin1Char('\\'))) {
        LanguageBas::ShowMsg(MsgPlainName);
        return false;
    }
    VBTools::WaitCursorOn();
    const QString folder = DataInitialize::GetPfad(1);
    const QString target = MeravoBAS::FindInFolder(folder, name + QStringLiteral(".mdb"));
    if (QFileInfo::exists(target)) {
        if (showBox(QStringLiteral("Die Datenbank ") + name + QStringLiteral(".mdb existiert bereits.\r\n") +
                        QStringLiteral("Soll diese Datenbank überschrieben werden ?"),
                    ui::Information + ui::YesNo) != ui::AnswerYes) {
            VBTools::WaitCursorOff();
            return false;
        }
        // The comparison ignores letter case, so "meravo" is refused as well.
        if (vb::UCase(name) == QLatin1String("MERAVO")) {
            VBTools::WaitCursorOff();
            showBox(QStringLiteral("Die Datenbank ") + name + QStringLiteral(".mdb kann nicht überschrieben werden."),
                    ui::Information);
            return false;
        }
        // Asked early so that no window closes and no copy is made for nothing. The answer can
        // change before the swap, which is why the replace step below handles a refusal again.
        if (db::isDatabaseFileHeld(target)) {
            VBTools::WaitCursorOff();
            LanguageBas::ShowMsgVar(MsgOpenHere, target);
            return false;
        }
        // Never over the start database or a data file in use, whatever
        // name or link leads to it, and only over a database of ours.
        QString why;
        if (const int refusal = MeravoBAS::CopyTargetRefusal(target, false, MeravoBAS::CopyKind::DataFile, &why)) {
            VBTools::WaitCursorOff();
            LanguageBas::ShowMsgVar(refusal, target, why);
            return false;
        }
    }

    // The open forms hold rows of the database that goes: they close first,
    // as at the program's end.
    if (!framework::CloseOtherWindows(this)) {
        // Nothing has been set aside or created yet, so resetting the cursor is enough; later
        // exits need fail.
        VBTools::WaitCursorOff();
        return false;
    }
    // The copy is made and changed under a temporary name; only a finished
    // copy takes the new name.
    const QString source = MeravoBAS::DatenbankPfad(ExportDateiTxt->text().trimmed());
    // The name "Kopie" gives ".Kopie.export-tmp". It lies in the target's folder, so the final
    // replacement stays on one volume.
    const QString temporary = folder + QStringLiteral(".") + name + QStringLiteral(".export-tmp");
    // The data database stays open aside, its file the session's, until the
    // export has succeeded; a failure goes back to it without a new open.
    DataInitialize::SetDataDatabaseAside();
    db::ErrorList errors;
    if (!db::compactDatabaseFile(source, temporary, errors))
        return fail(temporary, MsgCopyFailed, DBTOOLS::EngineErrorsText(errors));
    // From here the copy is the current database, and the statements below act on it.
    if (!MeravoBAS::OpenAsCurrent(temporary))
        return fail(temporary, MsgCopyFailed, DBTOOLS::EngineErrorsText(db::engine().errors()));
    const int mode = DBTOOLS::PassThroughMode();
    if (!DBTOOLS::DBBeginTrans(mode, true))
        return fail(temporary, 0, QStringLiteral("Fehler beim Übertragen"));
    // The second delete takes only rows with PR_PLAN above 0, so rows with 0 or null there stay in
    // the copy. If the first delete fails, the second is not run.
    if (Loeschen->isChecked()) {
        SQLDefinition plans;
        plans.SQLRecordMode(qint16(mode));
        plans.SQLDelete(qint16(203));
        plans.SQLWhere(QStringLiteral("PLA_RECID > 0"));
        SQLDefinition relations;
        relations.SQLRecordMode(qint16(mode));
        relations.SQLDelete(qint16(210));
        relations.SQLWhere(QStringLiteral("PR_PLAN > 0"));
        if (!execOnCopy(plans) || !execOnCopy(relations)) {
            // The transaction has to end before fail closes the database.
            DBTOOLS::DBRollback(mode, true);
            return fail(temporary, 0, QStringLiteral("Fehler beim Löschen der Planungsdaten"));
        }
    }
    SQLDefinition kind;
    kind.SQLRecordMode(qint16(mode));
    kind.SQLUpdate(qint16(1));
    // Marks the copy, not the source; the session's own value follows once the export has
    // succeeded.
    kind.SQLSet(QStringLiteral("TYP"), vb::Variant(2));
    kind.SQLWhere(QStringLiteral("KL_RECID > 0"));
    if (!execOnCopy(kind) || !DBTOOLS::DBCommitTrans(mode)) {
        DBTOOLS::DBRollback(mode, true);
        return fail(temporary, 0, QStringLiteral("Fehler beim Übertragen"));
    }
    // The changes are committed, and the file must be closed before it can take the target's
    // place.
    DBTOOLS::CloseDB();
    // One step: an existing target is replaced only by the finished copy,
    // and never while another workstation holds it.
    if (!db::replaceDatabaseFile(temporary, target, errors)) {
        // 0 means an ordinary copy error, which fail reports itself. For a refusal fail stays
        // silent, and the message appears once the session is back on its own database.
        if (MeravoBAS::ReplaceRefusal(errors) == 0)
            return fail(temporary, MsgCopyFailed, DBTOOLS::EngineErrorsText(errors));
        fail(temporary, 0, QString());
        MeravoBAS::ShowReplaceRefusal(errors, target);
        return false;
    }
    if (!MeravoBAS::OpenAsCurrent(target))
        return fail(temporary, MsgCopyFailed, target);
    // Waits until the target is open, because until then fail needs the old database to return to.
    DataInitialize::CloseSetAsideDataDatabase();
    // Matches the TYP written into the copy; a failed export leaves the session's value as it was.
    shell::KlinikTyp() = 2;

    // The INI file names the session's new file before the box says so.
    MeravoBAS::SetAktuelleDatenbank(QFileInfo(target).fileName());
    BMEnd->setText(QStringLiteral("&Schließen"));
    BMAccept->setEnabled(false);
    VBTools::WaitCursorOff();
    showBox(QStringLiteral("Die Datenbank wurde erfolgreich exportiert!"), ui::Information);
    NeueDateiTxt->clear();
    // Read again because the INI entry now names the new file: a further export from this dialog
    // starts from that one.
    ExportDateiTxt->setText(VBTools::ReadIni(QStringLiteral("Datenbank"), QStringLiteral("Aktuelle"),
                                             vb::Variant(QStringLiteral("Meravo.mdb")))
                                .toString());
    return true;
}

void DBExport::closeEvent(QCloseEvent *event)
{
    // The constructor restores this position the next time the dialog is opened.
    VBTools::SaveFormPosition(this);
    event->accept();
}
