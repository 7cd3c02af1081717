// A workstation's session keeps its data file from the log-in to the end,
// whatever form works in the start database meanwhile (Benutzerrechte, the
// password form, the clinic address save, Systemeinstellungen): another
// workstation's copy cannot replace the file under it, and the way back to
// the data file needs no new open that another workstation's write could
// hold up. The start database and the data file are separate files here, on
// a share, where a workstation's save keeps the others from reading.

#include "tests/shell/ShellFixture.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QProcess>
#include <QTest>
#include <optional>
#include <sys/stat.h>

#include "framework/GAUGE.h"
#include "framework/Gauger.h"
#include "platform/db/Compact.h"
#include "platform/db/Engine.h"
#include "platform/db/SqliteBackend.h"
#include "shell/DBExport.h"
#include "shell/System.h"
#include "shell/UserInst.h"
#include "shell/UserPass.h"
#include "tests/shell/holder/DatabaseHolder.h"
#include "tests/support/FileSystemKindSeam.h"

namespace {

class SessionFileTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        if (HasFatalFailure())
            return;
        install(true);
        {
            auto d = db::engine().workspace(0)->openDatabase(startDb());
            ASSERT_TRUE(d);
            ASSERT_TRUE(d->execute(QStringLiteral("UPDATE MV_USER SET USR_MENU = '1'")));
        }
        share.emplace("network");
        ASSERT_TRUE(runMain()) << shownTexts().join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(onDataFile());
        testsupport::resetServices();
        // Rows the session saved in its data file.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(DBTOOLS::ExecSQL(
                QStringLiteral("INSERT INTO MV_BEREICH (BA_CODE, BA_BEZEICH, BA_TYP) VALUES ('S%1', 'Station S%1', 1)")
                    .arg(i)));
        dataInode = inodeOf(dataFile());
        ASSERT_NE(dataInode, 0u);
    }

    void TearDown() override
    {
        ShellFixture::TearDown();
        share.reset();
    }

    QString startDb() const { return dbFolder() + QStringLiteral("Meravo.mdb"); }
    QString dataFile() const { return dbFolder() + QStringLiteral("Meravo50.mdb"); }

    static quint64 inodeOf(const QString &file)
    {
        struct stat st = {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
    }

    bool onDataFile() const
    {
        return DBTOOLS::CurrentDB() &&
               QFileInfo(DBTOOLS::CurrentDB()->name()).absoluteFilePath() == QFileInfo(dataFile()).absoluteFilePath();
    }

    // Another workstation's export under the data file's name: a copy of the
    // start database put over the file, as every copy does it. Its answer:
    // "replaced" or "refused <number>".
    QString exportOntoDataFile()
    {
        const QString copy = path(QStringLiteral("export-%1.mdb").arg(++exports));
        db::ErrorList errors;
        if (!db::compactDatabaseFile(startDb(), copy, errors))
            return QStringLiteral("no copy: ") + errors.description();
        QProcess other;
        other.start(QStringLiteral(DATABASE_HOLDER), {dataFile(), QStringLiteral("replace"), copy});
        if (!other.waitForFinished(60000))
            return QStringLiteral("no answer");
        return QString::fromLocal8Bit(other.readAllStandardOutput()).trimmed();
    }

    // The session's own rows, read through its current database ("" when
    // the read is refused).
    QString savedAreas()
    {
        DBTOOLS::RecordsetPtr rs;
        if (!DBTOOLS::OpenRS(rs, QStringLiteral("SELECT BA_CODE FROM MV_BEREICH WHERE BA_CODE LIKE 'S*' ORDER BY BA_CODE"),
                             db::dbOpenSnapshot, 0, true) ||
            !rs)
            return QString();
        QStringList codes;
        for (; !rs->eof(); rs->moveNext())
            codes << rs->value(0).toString();
        return codes.join(QLatin1Char(','));
    }

    // Lets a closing form finish, its deletion included.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    std::optional<testsupport::FileSystemIs> share;
    quint64 dataInode = 0;
    int exports = 0;
};

// Closes `form` (its close box) as soon as the wait's gauge shows, then ends
// the other workstation's write; notes whether the form was still shown
// right after the close.
struct CloseDuringWait {
    template <typename Form>
    CloseDuringWait(QPointer<Form> &form, testsupport::DatabaseHolder &holder)
    {
        QObject::connect(&watch, &QTimer::timeout, qApp, [this, &form, &holder] {
            if (!GAUGE::GaugeWindow() || !GAUGE::GaugeWindow()->isVisible() || !form)
                return;
            watch.stop();
            closedWhileWaiting = true;
            form->close();
            visibleAfterClose = form && form->isVisible();
            holder.release();
        });
        watch.start(10);
    }
    QTimer watch;
    bool closedWhileWaiting = false;
    bool visibleAfterClose = false;
};

// A form that works in the start database, with `meanwhile` run while the
// start database is current: once the form is open, or in the middle of its
// save.
struct StartForm {
    const char *name;
    std::function<void(const std::function<void()> &meanwhile)> run;
};

// Runs `meanwhile` when the statement that stores the settings is sent.
class WhenSettingsStored {
public:
    explicit WhenSettingsStored(std::function<void()> meanwhile) : m_before(db::statementRewriter())
    {
        db::setStatementRewriter([this, meanwhile](const QString &sql) {
            if (!m_done && sql.startsWith(QLatin1String("UPDATE")) && sql.contains(QLatin1String("KL_SETTING"))) {
                m_done = true;
                meanwhile();
            }
            return m_before(sql);
        });
    }
    ~WhenSettingsStored() { db::setStatementRewriter(m_before); }
    WhenSettingsStored(const WhenSettingsStored &) = delete;
    WhenSettingsStored &operator=(const WhenSettingsStored &) = delete;
    bool done() const { return m_done; }

private:
    db::StatementRewriter m_before;
    bool m_done = false;
};

const StartForm startForms[] = {
    {"Benutzerrechte",
     [](const std::function<void()> &meanwhile) {
         QPointer<UserInst> f = new UserInst(nullptr);
         f->show();
         ASSERT_TRUE(DBTOOLS::CurrentDB()->name().endsWith(QStringLiteral("Meravo.mdb")));
         meanwhile();
         f->close();
     }},
    {"the password form",
     [](const std::function<void()> &meanwhile) {
         QPointer<UserPass> f = new UserPass(nullptr);
         f->show();
         ASSERT_TRUE(DBTOOLS::CurrentDB()->name().endsWith(QStringLiteral("Meravo.mdb")));
         meanwhile();
         f->close();
     }},
    {"the clinic address save",
     [](const std::function<void()> &meanwhile) {
         framework::StartDatabase *start = framework::StartDatabase::instance();
         ASSERT_NE(start, nullptr);
         ASSERT_TRUE(start->OpenStartDatabaseExclusive());
         ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("UPDATE MV_KLINIKDATEN SET KL_TEL = '0815'"), 0, false, true));
         meanwhile();
         start->CheckStartDB(true);
         start->ReopenDataDatabase();
     }},
    {"Systemeinstellungen",
     [](const std::function<void()> &meanwhile) {
         VBTools::SetGlobalValue(VBTools::GVSupervisor, vb::Variant(true));
         System form;
         form.DesInfCHK->setChecked(!form.DesInfCHK->isChecked());
         WhenSettingsStored hook(meanwhile);
         EXPECT_TRUE(form.Accept());
         EXPECT_TRUE(hook.done());
     }},
};

class StartFormWhile : public SessionFileTest, public ::testing::WithParamInterface<int> {};

// Another workstation exports onto the data file while the form works in the
// start database: refused as for any open file (the export's 9405), and the
// file and every row the session saved stay.
TEST_P(StartFormWhile, AnotherWorkstationsExportOntoTheDataFileIsRefused)
{
    const StartForm &form = startForms[GetParam()];
    QString answer;
    form.run([&] { answer = exportOntoDataFile(); });
    settle();
    EXPECT_EQ(answer, QStringLiteral("refused %1").arg(db::err::FileInUse));
    EXPECT_EQ(inodeOf(dataFile()), dataInode);
    ASSERT_TRUE(onDataFile());
    EXPECT_EQ(savedAreas(), QStringLiteral("S0,S1,S2"));
    EXPECT_FALSE(testsupport::exitRequests().requested());
    EXPECT_EQ(shownTexts(), QStringList());
}

// Another workstation's save holds the data file past the wait while the
// form works in the start database: the way back takes the session's own
// connection, with no wait and no question, and nothing leaves the session
// without its database. Once the write is over, a catalogue's read finds
// its rows and its save is stored.
TEST_P(StartFormWhile, AWriteHoldingTheDataFileLeavesTheSessionInIt)
{
    const StartForm &form = startForms[GetParam()];
    const int limit = DataInitialize::OtherWorkstationWaitLimit();
    DataInitialize::SetOtherWorkstationWaitLimit(300);
    std::unique_ptr<testsupport::DatabaseHolder> holder;
    form.run([&] {
        holder = std::make_unique<testsupport::DatabaseHolder>(dataFile(), "save");
        EXPECT_TRUE(holder->held);
    });
    settle();
    DataInitialize::SetOtherWorkstationWaitLimit(limit);
    ASSERT_TRUE(onDataFile());
    EXPECT_EQ(shownTexts(), QStringList());
    // The other workstation's write still holds the file: a read is refused
    // for now (after a short busy timeout), never told as a database that is
    // not open.
    db::setSqliteBusyTimeout(50);
    EXPECT_EQ(savedAreas(), QString());
    EXPECT_TRUE(db::err::isBusyRefusal(DBTOOLS::GetLastDBError())) << DBTOOLS::GetLastDBError();
    db::setSqliteBusyTimeout(db::kSqliteBusyTimeoutMs);
    holder.reset();
    EXPECT_EQ(savedAreas(), QStringLiteral("S0,S1,S2"));
    EXPECT_TRUE(DBTOOLS::ExecSQL(
        QStringLiteral("INSERT INTO MV_BEREICH (BA_CODE, BA_BEZEICH, BA_TYP) VALUES ('S3', 'Station S3', 1)")));
    EXPECT_EQ(savedAreas(), QStringLiteral("S0,S1,S2,S3"));
    EXPECT_FALSE(testsupport::exitRequests().requested());
}

// The day as the hygiene team had it: a supervisor's program works in the
// data file and opens Benutzerrechte; a program of another workstation, on
// the start database, exports under the data file's name and answers Ja. The
// export is refused with 9405, and the data file stays with every row.
TEST_F(SessionFileTest, AnExportFromAnotherProgramOntoTheFileOfASessionInBenutzerrechteIsRefused)
{
    resetProgramState();
    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.start(QStringLiteral(WORKSTATION_CHILD),
                {tmp.path(), iniFile(), path(QStringLiteral("run-other")), QStringLiteral("form")});
    QByteArray line;
    while (line != "form") {
        while (!other.canReadLine())
            ASSERT_TRUE(other.waitForReadyRead(60000)) << "the other program did not open Benutzerrechte";
        line = other.readLine().trimmed();
        ASSERT_NE(line, QByteArrayLiteral("not started"));
    }
    setIni(QStringLiteral("Datenbank"), QStringLiteral("Aktuelle"), QStringLiteral("Meravo.mdb"));
    testsupport::resetServices();
    ASSERT_TRUE(runMain()) << shownTexts().join(QLatin1Char('|')).toStdString();
    {
        testsupport::messages().answerNext(ui::AnswerYes);
        DBExport form;
        form.NeueDateiTxt->setText(QStringLiteral("Meravo50"));
        EXPECT_FALSE(form.Accept());
    }
    const QStringList shown = shownTexts();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), LanguageBas::GetMsgTextVar(9405, dataFile()));
    resetProgramState();
    other.write("\n");
    while (line != "done") {
        while (!other.canReadLine())
            ASSERT_TRUE(other.waitForReadyRead(60000)) << "the other program did not close Benutzerrechte";
        line = other.readLine().trimmed();
    }
    EXPECT_TRUE(other.waitForFinished(60000));
    EXPECT_EQ(other.exitCode(), 0);
    EXPECT_EQ(inodeOf(dataFile()), dataInode);
    setIni(QStringLiteral("Datenbank"), QStringLiteral("Aktuelle"), QStringLiteral("Meravo50.mdb"));
    ASSERT_TRUE(runMain());
    ASSERT_TRUE(onDataFile());
    EXPECT_EQ(savedAreas(), QStringLiteral("S0,S1,S2"));
}

// Systemeinstellungen closed (its close box) while its save waits for
// another workstation's write to the start database: the one wait asks about
// the changed settings at once; "Ja" lets the save go on, "Nein" stores
// nothing and says nothing more. The form stays until the save is over, then
// closes; nothing is deleted under the save.
TEST_F(SessionFileTest, SystemeinstellungenClosedDuringTheSavesWaitCloseOnceTheSaveIsOver)
{
    struct Case {
        const char *name;
        int answer;
        bool stored;
    };
    const Case cases[] = {{"Ja", ui::AnswerYes, true}, {"Nein", ui::AnswerNo, false}};
    VBTools::SetGlobalValue(VBTools::GVSupervisor, vb::Variant(true));
    const int limit = DataInitialize::OtherWorkstationWaitLimit();
    DataInitialize::SetOtherWorkstationWaitLimit(20000);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::messages().clear();
        const bool planBefore = VBTools::GetGlobalValue(VBTools::GVDesinfektionsplan).toBool();
        QPointer<System> form = new System(nullptr);
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
        ASSERT_EQ(form->DesInfCHK->isChecked(), planBefore);
        QTest::mouseClick(form->DesInfCHK, Qt::LeftButton, {}, QPoint(8, form->DesInfCHK->height() / 2));
        ASSERT_EQ(form->DesInfCHK->isChecked(), !planBefore);
        ASSERT_EQ(form->FormShowMode->Value(), 1);
        testsupport::DatabaseHolder holder(startDb(), "save");
        ASSERT_TRUE(holder.held);
        CloseDuringWait closer(form, holder);
        const QString question = LanguageBas::GetMsgTextVar(2595, form->windowTitle());
        testsupport::messages().answerNext(c.answer);
        const bool stored = form->Accept();
        closer.watch.stop();
        settle();
        EXPECT_TRUE(closer.closedWhileWaiting);
        EXPECT_TRUE(closer.visibleAfterClose);
        EXPECT_EQ(stored, c.stored);
        EXPECT_TRUE(form.isNull());
        EXPECT_EQ(VBTools::GetGlobalValue(VBTools::GVDesinfektionsplan).toBool(), c.stored ? !planBefore : planBefore);
        EXPECT_TRUE(onDataFile());
        EXPECT_EQ(shownTexts(), QStringList{question});
    }
    DataInitialize::SetOtherWorkstationWaitLimit(limit);
}

// Benutzerrechte or the password form closed (its close box) while its load
// waits for another workstation's write to the start database: the form
// closes once the load is over, and the session is back in its data file.
TEST_F(SessionFileTest, AUserFormClosedDuringItsLoadsWaitClosesOnceTheLoadIsOver)
{
    struct Case {
        const char *name;
        std::function<QWidget *()> open;
    };
    const Case cases[] = {
        {"Benutzerrechte", [] { return static_cast<QWidget *>(new UserInst(nullptr)); }},
        {"the password form", [] { return static_cast<QWidget *>(new UserPass(nullptr)); }},
    };
    const int limit = DataInitialize::OtherWorkstationWaitLimit();
    DataInitialize::SetOtherWorkstationWaitLimit(20000);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetServices();
        testsupport::DatabaseHolder holder(startDb(), "save");
        ASSERT_TRUE(holder.held);
        QPointer<QWidget> form = c.open();
        CloseDuringWait closer(form, holder);
        window.enabled = false;
        form->show();
        closer.watch.stop();
        settle();
        EXPECT_TRUE(closer.closedWhileWaiting);
        EXPECT_TRUE(closer.visibleAfterClose);
        EXPECT_TRUE(form.isNull());
        EXPECT_TRUE(onDataFile());
        EXPECT_TRUE(window.enabled);
        EXPECT_EQ(shownTexts(), QStringList());
    }
    DataInitialize::SetOtherWorkstationWaitLimit(limit);
}

// The session's own export works on its copy with the data file still open
// and signed: another workstation's export onto the data file meanwhile is
// refused, and the session moves to its copy only once the export is done.
TEST_F(SessionFileTest, TheSessionsOwnExportKeepsItsDataFileSignedUntilItIsDone)
{
    QString answer;
    const db::StatementRewriter before = db::statementRewriter();
    db::setStatementRewriter([&](const QString &sql) {
        if (answer.isEmpty() && sql.startsWith(QLatin1String("UPDATE")) && sql.contains(QLatin1String("TYP")))
            answer = exportOntoDataFile();
        return before(sql);
    });
    bool exported = false;
    {
        DBExport form;
        QTest::keyClicks(form.NeueDateiTxt, QStringLiteral("Kopie"));
        exported = form.Accept();
    }
    db::setStatementRewriter(before);
    EXPECT_TRUE(exported) << shownTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(answer, QStringLiteral("refused %1").arg(db::err::FileInUse));
    EXPECT_EQ(inodeOf(dataFile()), dataInode);
    ASSERT_TRUE(DBTOOLS::CurrentDB());
    EXPECT_TRUE(DBTOOLS::CurrentDB()->name().endsWith(QStringLiteral("Kopie.mdb")));
    std::unique_ptr<db::Database> left = db::engine().openDatabase(dataFile(), 0, true);
    ASSERT_TRUE(left);
    auto rs = left->openRecordset(QStringLiteral("SELECT COUNT(*) FROM MV_BEREICH WHERE BA_CODE LIKE 'S*'"),
                                  db::dbOpenSnapshot);
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->value(0).toLong(), 3);
}

INSTANTIATE_TEST_SUITE_P(Forms, StartFormWhile, ::testing::Range(0, int(std::size(startForms))),
                         [](const ::testing::TestParamInfo<int> &info) {
                             QString name = QString::fromLatin1(startForms[info.param].name);
                             name.remove(QLatin1Char(' '));
                             return name.toStdString();
                         });

}  // namespace

namespace {

// Users stored in the start database, read on a connection of their own.
QStringList startUsers(const QString &startDb)
{
    auto d = db::engine().workspace(0)->openConnection(startDb, 0, true);
    if (!d)
        return {QStringLiteral("<no start database>")};
    QStringList names;
    auto rs = d->openRecordset(QStringLiteral("SELECT USR_NAME FROM MV_USER ORDER BY USR_NAME"), db::dbOpenSnapshot);
    for (; rs && !rs->eof(); rs->moveNext())
        names << rs->value(0).toString();
    return names;
}

}  // namespace

// Another workstation's write holds only the data file while Benutzerrechte
// saves a user into the start database: the save takes only the start
// database and is stored at once, without a wait or a message.
TEST_F(SessionFileTest, ABenutzerrechteSaveIsStoredWhileOnlyTheDataFileIsHeld)
{
    VBTools::SetGlobalValue(VBTools::GVSupervisor, vb::Variant(true));
    QPointer<UserInst> form = new UserInst(nullptr);
    form->show();
    ASSERT_TRUE(DBTOOLS::CurrentDB()->name().endsWith(QStringLiteral("Meravo.mdb")));
    testsupport::DatabaseHolder holder(dataFile(), "save");
    ASSERT_TRUE(holder.held);
    form->BMAccept->click();
    ASSERT_EQ(form->FormShowMode->Value(), 1);
    form->Namen->setText(QStringLiteral("NEUER"));
    form->Passwort[0]->setText(QStringLiteral("neu1"));
    form->Passwort[1]->setText(QStringLiteral("neu1"));
    form->BMAccept->click();
    EXPECT_EQ(form->FormShowMode->Value(), 0);
    EXPECT_EQ(shownTexts(), QStringList());
    EXPECT_TRUE(startUsers(startDb()).contains(QStringLiteral("NEUER"))) << startUsers(startDb()).join(',').toStdString();
    holder.release();
    form->close();
    settle();
    ASSERT_TRUE(onDataFile());
    EXPECT_EQ(savedAreas(), QStringLiteral("S0,S1,S2"));
}

// A data tool left open (here one that stores an area, as Stationen wechseln
// does) while Benutzerrechte has the start database current: a click on its
// OK does nothing there, and the tool works again in the data file once the
// form has gone.
TEST_F(SessionFileTest, ADataToolLeftOpenDoesNotActWhileBenutzerrechteHasTheStartDatabase)
{
    VBTools::SetGlobalValue(VBTools::GVSupervisor, vb::Variant(true));
    QDialog tool;
    auto *ok = new QPushButton(QStringLiteral("OK"), &tool);
    int runs = 0;
    QObject::connect(ok, &QPushButton::clicked, &tool, [&runs] {
        ++runs;
        DBTOOLS::ExecSQL(QStringLiteral("UPDATE MV_BEREICH SET BA_BEZEICH = 'gewechselt' WHERE BA_CODE = 'S1'"), 0,
                         true);
    });
    tool.show();
    QPointer<UserInst> form = new UserInst(nullptr);
    form->show();
    ASSERT_TRUE(DBTOOLS::CurrentDB()->name().endsWith(QStringLiteral("Meravo.mdb")));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(runs, 0);
    form->close();
    settle();
    ASSERT_TRUE(onDataFile());
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(shownTexts(), QStringList());
    DBTOOLS::RecordsetPtr rs;
    ASSERT_TRUE(DBTOOLS::OpenRS(rs, QStringLiteral("SELECT BA_BEZEICH FROM MV_BEREICH WHERE BA_CODE = 'S1'"),
                                db::dbOpenSnapshot, 0, true) &&
                rs && !rs->eof());
    EXPECT_EQ(rs->value(0).toString(), QStringLiteral("gewechselt"));
}
