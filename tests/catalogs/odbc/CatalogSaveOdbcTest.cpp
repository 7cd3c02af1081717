// Catalogue saves on the PostgreSQL test server through ODBC with the profile
// of a SQL Server: a new object takes the key the insert gave, a changed group
// regroups the plans of the object, and a save that fails part-way leaves
// nothing behind: its transaction is on the connection its statements use.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include "catalogs/Adresse.h"
#include "catalogs/Checkpoints.h"
#include "catalogs/Gruppe.h"
#include "catalogs/StammTSL.h"
#include "data/DataSchema.h"
#include "framework/HandOver.h"
#include "platform/grid/SpreadGrid.h"
#include "tests/catalogs/ClinicWorkstations.h"
#include "tests/catalogs/FakeStartDatabase.h"
#include "tests/odbc/ServerSchemaFixture.h"

namespace {

// Drives catalogue forms as a user would, typing into their boxes and clicking BMAccept, then
// reads the tables back to see what the save left there. SetUp grants the edit rights, writes a
// language database whose texts carry their message number and stores two groups. A test then
// builds a form and compares boxes(), the form's state and the stored rows. Failures are provoked
// from outside the form, by triggers on the server or by a second connection. Forms are kept in
// the fixture's members, because TearDown deletes them before the base class ends the server
// session.
class CatalogSaveOdbc : public ProgramTablesOnServer {
protected:
    void SetUp() override
    {
        ProgramTablesOnServer::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function only, so without
        // this check the lines below would run with no server behind them.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The tests create and change records, so editing is switched on and the user rights are
        // granted before a form is made.
        VBTools::SetGlobalValue(VBTools::GVBearbeiten, vb::Variant(true));
        GLOBAL::ProjektDefaults().UserCanDel = true;
        GLOBAL::ProjektDefaults().UserCanNew = true;
        GLOBAL::ProjektDefaults().UserCanModify = true;
        framework::ResetHandOver();
        // Messages that name their number.
        LanguageBas::CloseLanguageDB();
        // The text for 8000 becomes "MSG8000 [<VAR>]", so a test can tell which message came up
        // from its start, whatever the placeholder is filled with.
        QList<testsupport::LanguageMessage> messages;
        for (int n : {540, 2100, 5010, 5601, 8000, 8001, 8002, 8023, 8026, 8040, 22020})
            messages.append({n, n == 22020 ? 2 : 3, QStringLiteral("MSG%1 [<VAR>]").arg(n)});
        testsupport::writeLanguageDb(path("prog/language.mdb"), {}, messages);
        // Has to follow the writing of the file, as it is pointed at the same prog/ directory.
        LanguageBas::InitLanguage(6000, QString(), QString(), path("prog/"), true);
        // Tests expect exact numbers of boxes, so a message shown while the language database was
        // set up must not count.
        testsupport::messages().clear();
        // arg() replaces every %1, so g = 2 gives type 2, record 2, code G2 and 'Gruppe 2'.
        // setGroup() relies on number and code matching like this.
        for (int g = 1; g <= 2; ++g)
            exec(QStringLiteral("INSERT INTO MV_GRUPPEN (GRP_TYP, GRP_RECID, GRP_CODE, GRP_BEZEICH, GRP_GRUPPE) VALUES "
                                "(%1, %1, 'G%1', 'Gruppe %1', 201)")
                     .arg(g));
    }

    void TearDown() override
    {
        // Forms go first, while the database they were filled from is still open. Deleting a null
        // pointer does nothing, so a test may use either member or none.
        delete form;
        delete other;
        // A FakeStart is a local of the test body and has already ended here, so the pointer to it
        // must not stay installed for the next test.
        framework::StartDatabase::install(nullptr);
        shell.supervisor = false;
        framework::ResetHandOver();
        ProgramTablesOnServer::TearDown();
    }

    // The server's own SQL (triggers), as it stands.
    void execServer(const QString &sql)
    {
        // Pass-through hands the text to the server as written, which PostgreSQL's own trigger
        // syntax needs. The ASSERT leaves this helper only; the calling test goes on after a
        // failure.
        ASSERT_TRUE(DBTOOLS::ExecSQL(sql, db::dbSQLPassThrough)) << DBTOOLS::GetLastErrorText().toStdString();
    }
    // Updates of the table's rows that the condition picks fail on the server.
    void refuseUpdates(const QString &table, const QString &condition)
    {
        // The condition may compare NEW with OLD, the row after and before the update, so a test
        // can refuse changes to one column and let other updates through.
        for (const QString &sql : refusingTrigger(table, QStringLiteral("UPDATE"), condition))
            execServer(sql);
    }
    // Fetches any single number, record keys as well as counts.
    qint32 count(const QString &sql) { return firstValue(sql).toLong(); }

    static void type(QLineEdit *box, const QString &text)
    {
        // In Qt setText() does not emit textEdited, which stands for input by the user. The signal
        // is sent by hand so that the form sees the text as typed.
        box->setText(text);
        emit box->textEdited(text);
    }

    void setGroup(int group)
    {
        // Number and code go in as a pair, for 2 the cells "2" and "G2". Use just 1 or 2, the
        // groups SetUp stores. SetFormMode() comes last, when both cells are filled.
        form->Listtab->setCellText(1, 1, QString::number(group));
        form->Listtab->setCellText(2, 1, QStringLiteral("G%1").arg(group));
        form->SetFormMode();
    }

    // Owned by the fixture once assigned; a test must not delete it.
    Checkpoints *form = nullptr;
    // Holds forms of other classes. The QPointer turns null if the widget is destroyed earlier, so
    // TearDown does not delete it twice.
    QPointer<QWidget> other;
};

TEST_F(CatalogSaveOdbc, NewObjectAndGroupChangeAreSavedOnTheServer)
{
    // With another object already stored, a form that took the key of the wrong row would fail the
    // comparison with recid.
    exec(QStringLiteral("INSERT INTO MV_CHECKPOINT (CHE_CODE, CHE_BEZEICH, CHE_GRUPPE) VALUES ('A', 'Anderes', 1)"));
    form = CatalogueForm::make<Checkpoints>(nullptr);
    // On a fresh form the first click begins a new record and the second one saves it. Afterwards
    // state() is 0 if the save went through and 1 if it was refused.
    form->BMAccept->click();
    // The quote has to be doubled in the SQL of the save; the query below finds the row as 'W''1'.
    type(form->Code, QStringLiteral("W'1"));
    type(form->Bezeich, QString::fromUtf8("Waschbecken Küche"));
    setGroup(1);
    form->BMAccept->click();
    ASSERT_EQ(form->state(), 0);
    ASSERT_TRUE(boxes().isEmpty());
    const qint32 recid = firstValue(QStringLiteral("SELECT CHE_RECID FROM MV_CHECKPOINT WHERE CHE_CODE = 'W''1'")).toLong();
    ASSERT_GT(recid, 0);
    EXPECT_EQ(form->currentRecid(), recid);
    EXPECT_EQ(firstValue(QStringLiteral("SELECT CHE_POSITION FROM MV_CHECKPOINT WHERE CHE_RECID = %1").arg(recid)).toLong(),
              999999);

    // Two plans with one relation row each, both in group 1, so the regrouping has to reach more
    // than one row: the count for group 2 goes from 0 to 2.
    for (int plan = 1; plan <= 2; ++plan) {
        exec(QStringLiteral("INSERT INTO MV_PLANUNG (PLA_OBJEKT) VALUES (%1)").arg(recid));
        // The highest key belongs to the plan just inserted, as long as keys rise and no one else
        // writes to the table.
        const qint32 line = firstValue(QStringLiteral("SELECT MAX(PLA_RECID) FROM MV_PLANUNG")).toLong();
        exec(QStringLiteral("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_GRUPPE) VALUES (%1, 5, 1)").arg(line));
    }
    form->DisplayStammData(recid);
    setGroup(2);
    form->BMAccept->click();
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(firstValue("SELECT COUNT(*) FROM MV_PLANRELA WHERE PR_GRUPPE = 2").toLong(), 2);
    EXPECT_EQ(firstValue(QStringLiteral("SELECT CHE_GRUPPE FROM MV_CHECKPOINT WHERE CHE_RECID = %1").arg(recid)).toLong(), 2);
}

// The seeded row already holds code 'W', so the save stops with message 8000, the form stays in
// state 1 and the count remains at that one row.
TEST_F(CatalogSaveOdbc, DuplicateCodeIsRefusedAndNothingIsWritten)
{
    exec(QStringLiteral("INSERT INTO MV_CHECKPOINT (CHE_CODE, CHE_BEZEICH, CHE_GRUPPE) VALUES ('W', 'Wanne', 1)"));
    form = CatalogueForm::make<Checkpoints>(nullptr);
    form->BMAccept->click();
    type(form->Code, QStringLiteral("W"));
    type(form->Bezeich, QStringLiteral("Waschtisch"));
    setGroup(1);
    form->BMAccept->click();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().text.startsWith(QLatin1String("MSG8000"))) << boxes().first().text.toStdString();
    EXPECT_EQ(form->state(), 1);
    EXPECT_EQ(firstValue("SELECT COUNT(*) FROM MV_CHECKPOINT").toLong(), 1);
}

TEST_F(CatalogSaveOdbc, NewRecordWhoseStoredValueDiffersIsRolledBack)
{
    // The server shortens the designation: the re-read differs.
    execServer(QStringLiteral("CREATE FUNCTION shorten() RETURNS trigger AS $$ BEGIN "
                              "NEW.hae_bezeich := left(NEW.hae_bezeich, 4); RETURN NEW; END $$ LANGUAGE plpgsql"));
    // The trigger fires on UPDATE alone, so the test counts on the save filling its new row by an
    // update. The four characters kept turn 'Zu lang' into 'Zu l', which no longer equals the
    // input.
    execServer(QStringLiteral("CREATE TRIGGER shorten BEFORE UPDATE ON mv_haeufigkeit FOR EACH ROW "
                              "EXECUTE FUNCTION shorten()"));
    auto *tsl = CatalogueForm::make<StammTSL>(nullptr, 14);
    other = tsl;
    tsl->BMAccept->click();
    type(tsl->Code, QStringLiteral("A"));
    type(tsl->Bezeich, QStringLiteral("Zu lang"));
    tsl->BMAccept->click();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().text.startsWith(QLatin1String("MSG8001"))) << boxes().first().text.toStdString();
    // The row had been inserted before the difference could be seen, so an empty table proves the
    // rollback. The form still holds the full text for another try.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM MV_HAEUFIGKEIT")), 0);
    EXPECT_EQ(tsl->state(), 1);
    EXPECT_EQ(tsl->Bezeich->text(), QStringLiteral("Zu lang"));
}

TEST_F(CatalogSaveOdbc, FailedRegroupingRollsTheObjectBack)
{
    exec(QStringLiteral("INSERT INTO MV_CHECKPOINT (CHE_CODE, CHE_BEZEICH, CHE_GRUPPE) VALUES ('W', 'Wanne', 1)"));
    const qint32 recid = count(QStringLiteral("SELECT CHE_RECID FROM MV_CHECKPOINT WHERE CHE_CODE = 'W'"));
    exec(QStringLiteral("INSERT INTO MV_PLANUNG (PLA_OBJEKT) VALUES (%1)").arg(recid));
    const qint32 line = count(QStringLiteral("SELECT MAX(PLA_RECID) FROM MV_PLANUNG"));
    exec(QStringLiteral("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_GRUPPE) VALUES (%1, 5, 1)").arg(line));
    // The condition "true" refuses each update of a plan row, while the object's own row can still
    // be written.
    refuseUpdates(QStringLiteral("mv_planrela"), QStringLiteral("true"));
    form = CatalogueForm::make<Checkpoints>(nullptr);
    form->DisplayStammData(recid);
    setGroup(2);
    // Designation and group both change, and both old values must be back afterwards: the object's
    // update shares one transaction with the regrouping.
    type(form->Bezeich, QStringLiteral("Wanne neu"));
    form->BMAccept->click();
    ASSERT_EQ(boxes().size(), 1);
    // This text carries no message number, so it is compared in full.
    EXPECT_EQ(boxes().first().text,
              QString::fromUtf8("ACHTUNG: Abhängigkeiten des Objektes konnten nicht aktualisiert werden!"));
    EXPECT_EQ(firstValue(QStringLiteral("SELECT CHE_BEZEICH FROM MV_CHECKPOINT")).toString(), QStringLiteral("Wanne"));
    EXPECT_EQ(count(QStringLiteral("SELECT CHE_GRUPPE FROM MV_CHECKPOINT")), 1);
    EXPECT_EQ(form->state(), 1);
}

TEST_F(CatalogSaveOdbc, NewGroupWhoseRecordNumberCannotBeSetIsRolledBack)
{
    // Updates that leave the record number alone still pass. IS DISTINCT FROM also counts a step
    // from null to a value as a change, where <> would yield null.
    refuseUpdates(QStringLiteral("mv_gruppen"), QStringLiteral("NEW.grp_recid IS DISTINCT FROM OLD.grp_recid"));
    auto *group = CatalogueForm::make<Gruppe>(nullptr);
    other = group;
    group->BMAccept->click();
    type(group->Code, QStringLiteral("B"));
    type(group->Bezeich, QStringLiteral("Bad"));
    group->BMAccept->click();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().text.startsWith(QLatin1String("MSG8001"))) << boxes().first().text.toStdString();
    // SetUp's two groups are in the table as well, so the count is narrowed to the new code.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM MV_GRUPPEN WHERE GRP_CODE = 'B'")), 0);
    EXPECT_EQ(group->state(), 1);
}

TEST_F(CatalogSaveOdbc, ClinicAddressIsRolledBackWhenItsSettingsCannotBeSaved)
{
    if (count(QStringLiteral("SELECT COUNT(*) FROM MV_KLINIKDATEN")) == 0)
        exec(QStringLiteral("INSERT INTO MV_KLINIKDATEN (KL_CODE) VALUES ('K1')"));
    // There is no WHERE, so whatever row was there before starts from the same known values.
    exec(QStringLiteral("UPDATE MV_KLINIKDATEN SET KL_CODE = 'K1', KL_BEZEICH = 'Klinik', KL_ORT = 'Kiel', "
                        "KL_SETTING = '[A]'"));
    refuseUpdates(QStringLiteral("mv_klinikdaten"), QStringLiteral("NEW.kl_setting IS DISTINCT FROM OLD.kl_setting"));
    testsupport::FakeStart start;
    start.load();
    framework::StartDatabase::install(&start);
    shell.supervisor = true;
    auto *address = CatalogueForm::make<Adresse>(nullptr);
    other = address;
    // The new town alone would pass the trigger, the new setting does not. Since they belong to
    // one save, 'Kiel' has to stay together with '[A]'.
    type(address->Ort, QStringLiteral("Hamburg"));
    address->Setting->setPlainText(QStringLiteral("[B]"));
    address->BMAccept->click();
    ASSERT_EQ(boxes().size(), 1);
    // The server's refusal is the database's, not the input's; its reason
    // comes without the statement.
    EXPECT_TRUE(boxes().first().text.startsWith(QLatin1String("MSG8040"))) << boxes().first().text.toStdString();
    EXPECT_FALSE(boxes().first().text.contains(QLatin1String("UPDATE"))) << boxes().first().text.toStdString();
    EXPECT_EQ(firstValue(QStringLiteral("SELECT KL_ORT FROM MV_KLINIKDATEN")).toString(), QStringLiteral("Kiel"));
    EXPECT_EQ(firstValue(QStringLiteral("SELECT KL_SETTING FROM MV_KLINIKDATEN")).toString(), QStringLiteral("[A]"));
    // The fake lists its calls, so this also fixes their order and that each came once in the
    // whole test.
    EXPECT_EQ(start.calls, (QStringList{"open start", "reopen data"}));
}

// A second workstation on the server saves the object while this form shows
// it: a change of the designation there refuses this one's, a change of the
// code there stays beside it.
TEST_F(CatalogSaveOdbc, AnObjectSaveHoldsToTheObjectAsShown)
{
    exec(QStringLiteral("INSERT INTO MV_CHECKPOINT (CHE_CODE, CHE_BEZEICH, CHE_GRUPPE) VALUES ('W', 'Wanne', 1)"));
    const qint32 recid = firstValue(QStringLiteral("SELECT CHE_RECID FROM MV_CHECKPOINT")).toLong();
    // Opened separately with the same connect string, so its updates reach the server outside the
    // form's connection.
    auto workstation = db::engine().openDatabase(server.name(), db::dbDriverNoPrompt, false, server.connectString());
    ASSERT_TRUE(workstation) << errorText(db::engine().errors());
    form = CatalogueForm::make<Checkpoints>(nullptr);

    form->DisplayStammData(recid);
    type(form->Bezeich, QStringLiteral("Badewanne"));
    // The order is the point: the other update lands after the form has read the record and before
    // it saves.
    ASSERT_TRUE(workstation->execute(QStringLiteral("UPDATE MV_CHECKPOINT SET CHE_BEZEICH = 'Dusche'")));
    form->BMAccept->click();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().text.startsWith(QLatin1String("MSG8026"))) << boxes().first().text.toStdString();
    // The refusal also replaces the typed 'Badewanne' with the value now stored, so the next
    // attempt starts from 'Dusche'.
    EXPECT_EQ(form->Bezeich->text(), QStringLiteral("Dusche"));
    EXPECT_EQ(firstValue(QStringLiteral("SELECT CHE_BEZEICH FROM MV_CHECKPOINT")).toString(), QStringLiteral("Dusche"));

    // Removes the refusal's box, so that the check below speaks for the second save alone.
    testsupport::messages().clear();
    type(form->Bezeich, QStringLiteral("Badewanne"));
    // The form still shows code 'W'. A save that wrote every field back would undo 'W2' and fail
    // the check on CHE_CODE.
    ASSERT_TRUE(workstation->execute(QStringLiteral("UPDATE MV_CHECKPOINT SET CHE_CODE = 'W2'")));
    form->BMAccept->click();
    // The streamed text is evaluated only when the check fails, so first() is not called on an
    // empty list.
    EXPECT_TRUE(boxes().isEmpty()) << boxes().first().text.toStdString();
    EXPECT_EQ(firstValue(QStringLiteral("SELECT CHE_BEZEICH FROM MV_CHECKPOINT")).toString(), QStringLiteral("Badewanne"));
    EXPECT_EQ(firstValue(QStringLiteral("SELECT CHE_CODE FROM MV_CHECKPOINT")).toString(), QStringLiteral("W2"));

    // The next save holds to what this one stored.
    type(form->Bezeich, QStringLiteral("Wanne"));
    form->BMAccept->click();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().first().text.toStdString();
    EXPECT_EQ(firstValue(QStringLiteral("SELECT CHE_BEZEICH FROM MV_CHECKPOINT")).toString(), QStringLiteral("Wanne"));
    EXPECT_EQ(form->currentRecid(), recid);
    workstation->close();
}

// A second workstation on the server: its own connection saves the clinic
// record while this one's form is open; the conditional write keeps it.
TEST_F(CatalogSaveOdbc, ASecondWorkstationKeepsTheFirstOnesClinicAddress)
{
    if (count(QStringLiteral("SELECT COUNT(*) FROM MV_KLINIKDATEN")) == 0)
        exec(QStringLiteral("INSERT INTO MV_KLINIKDATEN (KL_CODE) VALUES ('K1')"));
    auto workstation = db::engine().openDatabase(server.name(), db::dbDriverNoPrompt, false, server.connectString());
    ASSERT_TRUE(workstation) << errorText(db::engine().errors());
    testsupport::FakeStart start;
    framework::StartDatabase::install(&start);
    // The helper plays both sides: it changes the record through the second connection and can
    // watch the fake start that was installed before.
    testsupport::runClinicCases(*workstation, start);
    workstation->close();
}

}  // namespace
