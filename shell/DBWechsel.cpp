#include "shell/DBWechsel.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "data/DBTOOLS.h"
#include "framework/HandlerWait.h"
#include "framework/UnsavedWork.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Strings.h"
#include "shell/DataInitializeStart.h"
#include "shell/MeravoBASDatenbank.h"
#include "shell/MeravoBASUpgrade.h"
#include "shell/ShellState.h"
#include "util/LanguageBas.h"
#include "util/VBToolsForms.h"

namespace {
// The chosen file cannot be opened or written by this user.
constexpr int MsgCannotUse = 9494;
}  // namespace

DBWechsel::DBWechsel(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("DBWechsel"));
    setProperty("Tag", QStringLiteral("DBWECHSEL"));
    setWindowTitle(QStringLiteral("Datenbank wechseln"));
    Frame1 = new QGroupBox(QStringLiteral("Datenbank auswählen"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    List1 = new QListWidget(Frame1);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setMinimumSize(320, 200);
    auto *frame = new QVBoxLayout(Frame1);
    frame->addWidget(List1);
    BMAccept = new QPushButton(QStringLiteral("&OK"), this);
    BMAccept->setObjectName(QStringLiteral("BMAccept"));
    BMAccept->setDefault(true);
    BMEnd = new QPushButton(QStringLiteral("Ab&brechen"), this);
    BMEnd->setObjectName(QStringLiteral("BMEnd"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BMAccept);
    buttons->addWidget(BMEnd);
    auto *all = new QVBoxLayout(this);
    all->addWidget(Frame1, 1);
    all->addLayout(buttons);

    connect(BMAccept, &QPushButton::clicked, this, &DBWechsel::Accept);
    connect(BMEnd, &QPushButton::clicked, this, &QWidget::close);
    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { Accept(); });
    fillList();
    VBTools::RestoreFormPosition(this, true);
}

void DBWechsel::fillList()
{
    // Ten rows always: the first ten files in name order, then empty rows.
    // File1: the database folder's "*.mdb" files, system files included.
    QStringList File1;
    const QDir dir(DataInitialize::GetPfad(1));
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name | QDir::IgnoreCase)) {
        if (info.fileName().endsWith(QStringLiteral(".mdb"), Qt::CaseInsensitive))
            File1 << info.fileName();
    }
    List1->clear();
    for (int i = 0; i < 10; ++i)
        List1->addItem(File1.value(i));
}

bool DBWechsel::refuse(const QString &text)
{
    DBTOOLS::CloseDB();
    ui::MessageService::instance().show(text, LanguageBas::ProgramTitle(), ui::Critical);
    MeravoBAS::ReopenCurrent();
    return false;
}

bool DBWechsel::Accept()
{
    bool switched = false;
    {
        // The switch waits for another workstation's write with window
        // events running. The wait keeps keys and clicks away from this form
        // (OK again is no second switch), and a close asked for meanwhile
        // comes once the switch is over, so that the form is never deleted
        // under it.
        const framework::HandlerOf handler(this);
        switched = switchToChosen();
    }
    if (switched)
        close();
    return switched;
}

bool DBWechsel::switchToChosen()
{
    QListWidgetItem *item = List1->currentItem();
    const QString name = item ? item->text().trimmed() : QString();
    if (name.isEmpty())
        return false;
    // The open forms hold rows of the database that goes: they close first,
    // as at the program's end.
    if (!framework::CloseOtherWindows(this))
        return false;
    // The old data database stays open aside, its file the session's, until
    // the switch has succeeded; a refused switch goes back to it at once.
    DataInitialize::SetDataDatabaseAside();
    const QString path = MeravoBAS::DatenbankPfad(name);
    if (!QFileInfo(path).isFile())
        return refuse(QStringLiteral("Die Datenbank ") + vb::UCase(path) + QStringLiteral(" existiert nicht"));
    // A file this user cannot write is refused as at the log-in: every save
    // in it would fail.
    if (const QString why = DataInitialize::WhyNotUsable(path); !why.isEmpty())
        return refuse(LanguageBas::GetMsgTextVar(MsgCannotUse, path, why));
    // The clinic table is looked for read-only first: opening a foreign file
    // for writing would already change it (its journal, its header).
    const QString notOurs = QStringLiteral("Die von Ihnen ausgewählt Datenbank ist keine Meravo  Datenbank");
    if (int error = 0; !MeravoBAS::IsMeravoDatabase(path, &error) || !MeravoBAS::OpenMeravoAsCurrent(path, &error))
        return refuse(MeravoBAS::NotOursText(path, error, notOurs));
    // Giving up the wait for another workstation's write goes back to the
    // database the switch left, which the INI file and the status bar still
    // name; the question has said so.
    bool wentBack = false;
    if (!MeravoBAS::UpdateDBVersionOfSwitch(MeravoBAS::DatenbankPfad(shell::AktuelleDatenbank()), &wentBack)) {
        if (!wentBack)
            return false;  // the program is ending
        DBTOOLS::CloseDB();
        MeravoBAS::ReopenCurrent();
        return false;
    }
    DBTOOLS::RecordsetPtr rs;
    if (DBTOOLS::OpenRS(rs, QStringLiteral("SELECT KL_DBVERSION, KL_TYP FROM MV_KLINIKDATEN"), db::dbOpenSnapshot, 0) &&
        rs && !rs->eof()) {
        const qint32 version = rs->value(0).isNull() ? 0 : rs->value(0).toLong();
        const qint16 kind = rs->value(1).isNull() ? qint16(0) : rs->value(1).toInt();
        rs->close();
        if (version < 40)
            return refuse(QStringLiteral("Die von Ihnen ausgewählt Datenbank hat die falsch Version"));
        shell::KlinikTyp() = kind;
    }
    MeravoBAS::SetAktuelleDatenbank(name);
    DataInitialize::CloseSetAsideDataDatabase();
    return true;
}

void DBWechsel::closeEvent(QCloseEvent *event)
{
    VBTools::SaveFormPosition(this);
    event->accept();
}
