/*
 * Gives plan-editor tests a known starting point and the means to fill and inspect the database
 * behind an editor. SetUp prepares the framework and the tables first and then resets the
 * process-wide hand-over values, registered forms and edit right, which an editor depends on when
 * it opens or is clicked; TearDown resets the hand-over and the forms again before the base is
 * torn down. Tests insert rows by SQL text, work the editor, and read the outcome back through
 * value and rows.
 */
#pragma once

// A sandbox for plan-editor tests: the framework sandbox with a current
// SQLite database made from the schema description, and helpers that put
// catalogue rows and plan lines into it.

#include <QDialog>
#include <QTimer>

#include "data/DataSchema.h"
#include "framework/HandOver.h"
#include "framework/Targets.h"
#include "platform/db/Engine.h"
#include "tests/framework/FrameworkFixture.h"
#include "util/VBToolsGlobals.h"

class PlanningFixture : public FrameworkFixture {
protected:
    // A failed ASSERT leaves just this function: a derived SetUp goes on with its inserts, though
    // googletest then skips the test body.
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        useDatabase({});
        DataSchema::Description d;
        QString error;
        ASSERT_TRUE(DataSchema::Load(QStringLiteral(MERAVO_SCHEMA_FILE), d, error)) << error.toStdString();
        ASSERT_TRUE(DataSchema::CreateSchema(d, {}, true)) << DataSchema::LastError().toStdString();
        framework::ResetHandOver();
        framework::Targets::instance().clear();
        // Without this right accept and delete answer with a refusal, so a test of the refusal
        // withdraws it itself.
        VBTools::SetGlobalValue(VBTools::GVBearbeiten, vb::Variant(true));
    }

    void TearDown() override
    {
        framework::Targets::instance().clear();
        framework::ResetHandOver();
        FrameworkFixture::TearDown();
    }

    QList<Message> messages() const override
    {
        return {{2392, 3}, {2595, 2}, {22002, 3}, {22020, 4}, {22040, 0}, {540, 0}, {8002, 3}, {8020, 3},
                {9482, 3}, {9483, 1}, {9484, 3}, {9485, 3}, {9486, 3}};
    }

    // The statement goes through as text, so a quote inside a value would end it early. A failure
    // ends exec but not the caller.
    void exec(const QString &sql)
    {
        ASSERT_TRUE(DBTOOLS::CurrentDB()->execute(sql, db::dbSQLPassThrough))
            << sql.toStdString() << ": " << DBTOOLS::CurrentDB()->errors().description().toStdString();
    }

    // The first column of the first row, or Empty.
    vb::Variant value(const QString &sql)
    {
        DBTOOLS::RecordsetPtr rs;
        // A failed query and an empty result both give Empty; a COUNT has a row even when it
        // counts nothing.
        if (!DBTOOLS::OpenRS(rs, sql, db::dbOpenSnapshot, 0, true) || !rs || rs->eof())
            return vb::Variant();
        return rs->value(0);
    }

    // Rows of a query as "a|b|c" texts.
    QStringList rows(const QString &sql)
    {
        QStringList out;
        DBTOOLS::RecordsetPtr rs;
        // A failed query gives one row of its own, so it cannot pass for a result without rows.
        if (!DBTOOLS::OpenRS(rs, sql, db::dbOpenSnapshot, 0, true) || !rs)
            return {QStringLiteral("<failed>")};
        for (; !rs->eof(); rs->moveNext()) {
            QStringList cells;
            // NULL and an empty text stay distinct: 8, an empty text and NULL read as 8||NULL.
            for (int i = 0; i < rs->fieldCount(); ++i)
                cells << (rs->value(i).isNull() ? QStringLiteral("NULL") : rs->value(i).toString());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    void area(int id, const QString &code, const QString &name, int type = 1, int noPrint = 0)
    {
        // arg(code, name) fills %2 and %3 in one pass, so a percent sign in the code is not taken
        // for a marker.
        exec(QStringLiteral("INSERT INTO MV_BEREICH (BA_RECID, BA_CODE, BA_BEZEICH, BA_TYP, BA_NOPRINT) VALUES "
                            "(%1, '%2', '%3', %4, %5)")
                 .arg(id)
                 .arg(code, name)
                 .arg(type)
                 .arg(noPrint));
    }

    void group(int id, int position, const QString &name)
    {
        // arg fills by number, not by place: id 4 gives both the key 4 and the code G4.
        exec(QStringLiteral("INSERT INTO MV_GRUPPEN (GRP_RECID, GRP_CODE, GRP_BEZEICH, GRP_POSITION) VALUES "
                            "(%1, 'G%1', '%3', %2)")
                 .arg(id)
                 .arg(position)
                 .arg(name));
    }

    void object(int id, const QString &code, const QString &name, int groupId, int position)
    {
        exec(QStringLiteral("INSERT INTO MV_CHECKPOINT (CHE_RECID, CHE_CODE, CHE_BEZEICH, CHE_GRUPPE, CHE_POSITION, "
                            "CHE_OBJEKT, CHE_CHECKPOINT) VALUES (%1, '%2', '%3', %4, %5, 1, 0)")
                 .arg(id)
                 .arg(code, name)
                 .arg(groupId)
                 .arg(position));
    }

    // A plan line of kind `ablauf` with its relation rows at `position`.
    void line(int id, int objectId, const QList<int> &areas, const QString &further = QString(), int ablauf = 0,
              int position = 0)
    {
        QString station;
        for (int a : areas)
            station += QStringLiteral("%1\\").arg(a, 4, 10, QLatin1Char('0'));
        exec(QStringLiteral("INSERT INTO MV_PLANUNG (PLA_RECID, PLA_ABLAUF, PLA_OBJEKT, PLA_OBJEKTEXT, PLA_STATION, "
                            "PLA_HYGGUELTIGKEIT, PLA_ZEILENTYP) VALUES (%1, %2, %3, %4, '%5', 1, 1)")
                 .arg(id)
                 .arg(ablauf)
                 .arg(objectId)
                 .arg(further.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + further + QLatin1Char('\''))
                 .arg(station));
        for (int a : areas)
            exec(QStringLiteral("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_POSITION, PR_GRUPPE) VALUES "
                                "(%1, %2, %3, 0)")
                     .arg(id)
                     .arg(a)
                     .arg(position));
    }

    // Stores a remark with a CR LF and more than 100 characters on the line;
    // returns it.
    QString storeLongRemark(int id)
    {
        // The text is 141 characters long: 26 up to the run of x, 110 of those and 5 for the
        // ending.
        const QString remark = QStringLiteral("Erste Zeile\r\nZweite Zeile ") + QString(110, QLatin1Char('x')) +
                               QStringLiteral(" Ende");
        exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_BEMERKUNG = '%1' WHERE PLA_RECID = %2").arg(remark).arg(id));
        EXPECT_EQ(value(QStringLiteral("SELECT PLA_BEMERKUNG FROM MV_PLANUNG WHERE PLA_RECID = %1").arg(id)).toString(),
                  remark);
        return remark;
    }
    // The columns of a line that a save leaves as they were when nothing
    // on the screen changed.
    QStringList keptColumns(int id)
    {
        return rows(QStringLiteral("SELECT PLA_BEMERKUNG, PLA_OBJEKT, PLA_OBJEKTEXT, PLA_ZEILENTYP, PLA_HAEUFIGKEIT, "
                                   "PLA_ABLAUF FROM MV_PLANUNG WHERE PLA_RECID = %1")
                        .arg(id));
    }
    // Line 5 with a long two-line remark, loaded into the editor and saved
    // unchanged: the remark and the columns a save leaves alone stay.
    template <typename Editor>
    void expectUnchangedSaveKeepsTheRemark(Editor *editor)
    {
        const QString remark = storeLongRemark(5);
        const QStringList before = keptColumns(5);
        editor->BufToScr(5);
        // SetFormMode comes first: accept on a line in mode 0 starts a new one, which would leave
        // mode 1 behind.
        editor->SetFormMode();
        editor->BMAcceptClick();
        EXPECT_TRUE(boxes().isEmpty());
        EXPECT_EQ(editor->FormShowMode->Value(), 0);
        EXPECT_EQ(value(QStringLiteral("SELECT PLA_BEMERKUNG FROM MV_PLANUNG WHERE PLA_RECID = 5")).toString(), remark);
        EXPECT_EQ(keptColumns(5), before);
    }

    // Registers a print dialog that records the hand-over values and closes at once.
    struct PrintCall {
        int formMode = -1, caller = -1, topic = -1;
        bool modal = false;
    };
    void fakePrintDialog(QList<PrintCall> *calls)
    {
        framework::Targets::instance().registerForm(QStringLiteral("StammDru"), [calls](QWidget *owner) {
            // The values are read when the editor asks for the dialog, not when the test registers
            // it.
            PrintCall c;
            c.formMode = VBTools::GetGlobalValue(VBTools::GVFormModus).toLong();
            c.caller = VBTools::GetGlobalValue(VBTools::GVDruckAufrufer).toLong();
            c.topic = framework::HandOver().DruckVorauswahl;
            calls->append(c);
            auto *dialog = new QDialog(owner);
            // The timer fires on a later turn of the event loop, after the caller has the dialog,
            // and is dropped if the dialog dies first.
            QTimer::singleShot(0, dialog, &QDialog::reject);
            return dialog;
        });
    }
};
