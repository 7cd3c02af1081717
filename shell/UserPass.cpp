/*
 * Lets the logged-in user replace their password, with FormShowMode steering the form: 2 while
 * loading or leaving, 1 once all three boxes hold typed text, 0 when there is nothing to save. The
 * first show opens the start database and reads the user's row, whose stored password is later
 * used both to verify the old one and to guard the write. Accepting runs the checks, writes the
 * hash and closes; closing with state 1 asks first. The close event then drops the row and ends
 * the use of the start database.
 */
#include "shell/UserPass.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <utility>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/HandlerWait.h"
#include "framework/MainWindowService.h"
#include "framework/UnsavedWork.h"
#include "platform/ui/HiddenControls.h"
#include "platform/vb/Strings.h"
#include "shell/Passwords.h"
#include "shell/User.h"
#include "shell/UserForms.h"
#include "util/LanguageBas.h"
#include "util/VBToolsForms.h"

namespace {

constexpr int MsgChangedElsewhere = 8010;
// Another workstation's write, or another fault, refused the write.
constexpr int MsgPasswordLocked = 8047;
constexpr int MsgPasswordRefused = 8048;

}  // namespace

UserPass::UserPass(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("UserPass"));
    setProperty("Tag", QStringLiteral("USERPASS"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(420, 230);
    m_frame = new QGroupBox(this);
    m_frame->setGeometry(12, 8, 396, 160);
    QLineEdit **boxes[3] = {&OldPass, &NewPass, &ConfirmPass};
    const char *names[3] = {"OldPass", "NewPass", "ConfirmPass"};
    for (int i = 0; i < 3; ++i) {
        m_labels[i] = new QLabel(m_frame);
        m_labels[i]->setGeometry(12, 30 + 40 * i, 180, 24);
        QLineEdit *e = new QLineEdit(m_frame);
        e->setObjectName(QLatin1String(names[i]));
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(12);
        e->setGeometry(196, 28 + 40 * i, 186, 26);
        // textEdited comes from the user's typing, not from clear(), so emptying the boxes in code
        // does not run boxEdited.
        connect(e, &QLineEdit::textEdited, this, &UserPass::boxEdited);
        *boxes[i] = e;
    }
    BMAccept = new QPushButton(QStringLiteral("&Übernehmen-"), this);
    BMAccept->setObjectName(QStringLiteral("BMAccept"));
    BMAccept->setGeometry(176, 184, 112, 32);
    BMEnd = new QPushButton(QStringLiteral("&Schließen"), this);
    BMEnd->setObjectName(QStringLiteral("BMEnd"));
    BMEnd->setGeometry(296, 184, 112, 32);
    FormShowMode = new ui::HiddenCheckBox(this, QStringLiteral("FormShowMode"));
    FormShowMode->onChange(this, [this](int state) { VBTools::SetEditModeButtonsNoDel(this, state); });
    connect(BMAccept, &QPushButton::clicked, this, &UserPass::acceptClicked);
    connect(BMEnd, &QPushButton::clicked, this, &UserPass::endClicked);
    // The dialog deletes itself after an accepted close, so it has to be created with new and not
    // be used by its owner afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
}

UserPass::~UserPass() = default;

void UserPass::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once; the flag is set before loading because window events
    // run during the load.
    if (m_loaded)
        return;
    m_loaded = true;
    // The load waits for another workstation's write to the start database
    // with window events running; a close asked for meanwhile comes once
    // the load is over (the waits hold it).
    const framework::HandlerOf handler(this);
    if (!loadForm())
        QTimer::singleShot(0, this, [this] { close(); });
}

bool UserPass::loadForm()
{
    VBTools::WaitCursorOn();
    // State 2 makes SetFormMode do nothing until the load is over.
    FormShowMode->setValue(2);
    if (framework::MainWindowService *w = framework::MainWindowService::instance())
        w->setWindowEnabled(false);
    VBTools::RestoreFormPosition(this, true);
    m_frame->setTitle(LanguageBas::GetText(60));
    for (int i = 0; i < 3; ++i)
        m_labels[i]->setText(LanguageBas::GetText(156 + i));
    setWindowTitle(LanguageBas::GetText(155));
    m_startOpen = shell::OpenStartForUserForm(this);
    if (m_startOpen) {
        // On this failure the state stays 2, so the close that showEvent queues asks nothing, and
        // m_startOpen stays true, so closeEvent still calls LeaveUserForm.
        if (!readRow()) {
            LanguageBas::ShowMsg(5520);
            VBTools::WaitCursorOff();
            return false;
        }
    }
    FormShowMode->setValue(0);
    VBTools::WaitCursorOff();
    return m_startOpen;
}

bool UserPass::readRow()
{
    // The logged-in user's own row, by its record number.
    SQLDefinition q;
    q.SQLRecordMode(DBTOOLS::PassThroughMode());
    q.SQLSelect(QStringLiteral("*"));
    q.SQLFrom(vb::Variant(qint16(54)));
    q.SQLWhere(QStringLiteral("USR_RECID = %1").arg(User::UserDaten().RECID));
    if (DBTOOLS::OpenRS(m_row, q.SQL(), db::dbOpenDynaset, q.SQLRecordMode()) && m_row && !m_row->eof())
        return true;
    // A null m_row stands for "no row": changePassword tests it before reading the stored
    // password.
    m_row.reset();
    return false;
}

void UserPass::SetFormMode()
{
    if (FormShowMode->Value() != 2)
        FormShowMode->setValue(1);
}

void UserPass::boxEdited()
{
    // Two filled boxes leave the state at 0, so closing then discards them without a question.
    // Emptying a box later does not take state 1 back.
    if (!OldPass->text().isEmpty() && !NewPass->text().isEmpty() && !ConfirmPass->text().isEmpty())
        SetFormMode();
}

void UserPass::clearBoxes(QLineEdit *focus)
{
    OldPass->clear();
    NewPass->clear();
    ConfirmPass->clear();
    if (focus)
        focus->setFocus();
}

void UserPass::DisableBoxes()
{
    for (QLineEdit *e : {OldPass, NewPass, ConfirmPass})
        e->setEnabled(false);
}

void UserPass::EnableBoxes()
{
    for (QLineEdit *e : {OldPass, NewPass, ConfirmPass})
        e->setEnabled(true);
    OldPass->setFocus();
}

// Does nothing on purpose of the override: QDialog's own accept would close the dialog without
// changePassword having run.
void UserPass::accept()
{
}

void UserPass::reject()
{
    // Escape arrives here, so it acts like the close button: with state 1 the first press clears
    // the entries and the second closes.
    endClicked();
}

void UserPass::acceptClicked()
{
    if (changePassword())
        close();
}

bool UserPass::changePassword()
{
    if (FormShowMode->Value() != 1 || !m_row)
        return false;
    // Every refused entry ends alike: message, three empty boxes, state 0. The user must fill all
    // of them again before another accept does anything.
    auto refuse = [this](int message, QLineEdit *focus) {
        LanguageBas::ShowMsg(message);
        clearBoxes(focus);
        FormShowMode->setValue(0);
        return false;
    };
    const QString stored = DBTOOLS::NoNull(m_row->value(u"USR_PASSWORD")).toString();
    if (!Passwords::Verify(OldPass->text(), stored))
        return refuse(6040, OldPass);
    // Blanks at the ends do not count towards the four characters: " abc " counts as 3 and is
    // refused, " abcd" counts as 4 and goes on with its blank.
    if (NewPass->text().trimmed().size() < 4)
        return refuse(6012, NewPass);
    if (!User::PruefePasswort(NewPass->text()))
        return refuse(6010, OldPass);
    // Case is ignored here, so "Abcd" confirms "ABCD"; the text hashed next is the one in
    // ConfirmPass.
    if (vb::UCase(ConfirmPass->text()) != vb::UCase(NewPass->text()))
        return refuse(6020, OldPass);
    const QString hash = Passwords::Hash(ConfirmPass->text());
    if (hash.isEmpty())
        return false;
    // Written only while the password is stored as the form checked it, in
    // the same statement: a change made meanwhile at another workstation is
    // kept, and a user deleted meanwhile is not taken for saved.
    SQLDefinition q;
    q.SQLRecordMode(DBTOOLS::PassThroughMode());
    q.SQLUpdate(vb::Variant(qint16(54)));
    q.SQLSet(QStringLiteral("PASSWORD"), vb::Variant(hash));
    q.SQLWhere(QStringLiteral("USR_RECID = %1").arg(User::UserDaten().RECID));
    q.SQLWhere(DBTOOLS::StoredAsRead(QStringLiteral("USR_PASSWORD"), stored));
    if (!DBTOOLS::ExecSQL(q.SQL(), q.SQLRecordMode(), false, true)) {
        // Nothing was stored: the typed passwords stay for another try.
        const int refusal = DBTOOLS::GetLastDBError();
        if (db::err::isBusyRefusal(refusal))
            LanguageBas::ShowMsg(MsgPasswordLocked);
        else
            LanguageBas::ShowMsgVar(MsgPasswordRefused, QString::number(refusal));
        return false;
    }
    // The statement ran without error but matched no row. If the user was deleted, readRow leaves
    // m_row null and later tries stop at the first check.
    if (DBTOOLS::GetRecordsAffected() == 0) {
        // The next try is checked against the password as stored now.
        readRow();
        return refuse(MsgChangedElsewhere, OldPass);
    }
    // Brings the new hash into m_row, which a further change would be verified against; the
    // session's copy in UserDaten follows.
    readRow();
    User::UserDaten().Password = hash;
    FormShowMode->setValue(0);
    return true;
}

void UserPass::endClicked()
{
    if (FormShowMode->Value() == 1) {
        clearBoxes(nullptr);
        FormShowMode->setValue(0);
        return;
    }
    // Any state but 1 lets ConfirmClose pass without a question.
    FormShowMode->setValue(2);
    close();
}

bool UserPass::ConfirmClose()
{
    // Saving from the question uses changePassword and not acceptClicked, which would call close()
    // again inside the close under way.
    return FormShowMode->Value() != 1 || framework::AskSaveBeforeClose(this, [this] { return changePassword(); });
}

void UserPass::closeEvent(QCloseEvent *event)
{
    if (!MayClose()) {
        event->ignore();
        return;
    }
    // The row was read after the start database was opened, so it is released before
    // LeaveUserForm.
    m_row.reset();
    if (m_startOpen) {
        // Cleared first, so a second close event cannot call LeaveUserForm again. When the
        // database was not opened, the main window that loadForm disabled is enabled here
        // directly.
        m_startOpen = false;
        shell::LeaveUserForm();
    } else if (framework::MainWindowService *w = framework::MainWindowService::instance()) {
        w->setWindowEnabled(true);
    }
    VBTools::SaveFormPosition(this);
    // Not QDialog::closeEvent, which would go through reject().
    QWidget::closeEvent(event);
}
