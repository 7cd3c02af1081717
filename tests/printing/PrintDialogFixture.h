/*
 * Fills a fresh database on top of the print sandbox and drives StammDru the way a user would,
 * with scripted answers in place of real dialogs. A subclass can swap the database or the schema
 * options through the two virtual hooks, which SetUp calls while it builds the schema and the
 * sample rows. A test then uses open, chooseTopic and printToPdf in that order. Hand-over data and
 * targets are global state, so they are cleared both before and after a test.
 */
#pragma once

// The print dialog on a database made from the schema description, with the
// shipped layouts.

#include "tests/printing/PrintFixture.h"

#include "data/DataSchema.h"
#include "framework/HandOver.h"
#include "framework/Targets.h"
#include "printing/HygienePrinting.h"
#include "printing/StammDru.h"
#include "util/VBToolsIni.h"

#include <QListWidget>
#include <QPushButton>

class PrintDialog : public PrintFixture {
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        // Needs the base SetUp first: it creates this folder and enters it in the INI file.
        HygienePrinting::InstallDefaultLayouts(path("layouts/"), QStringLiteral(MERAVO_LAYOUT_DIR "/"));
        makeDatabase();
        // A fatal assertion leaves only the function it stands in, so a failure in the base SetUp
        // or in makeDatabase must be caught here, before the schema is created.
        if (HasFatalFailure())
            return;
        DataSchema::Description d;
        QString error;
        ASSERT_TRUE(DataSchema::Load(QStringLiteral(MERAVO_SCHEMA_FILE), d, error)) << error.toStdString();
        ASSERT_TRUE(DataSchema::CreateSchema(d, schemaOptions(), true)) << DataSchema::LastError().toStdString();
        framework::ResetHandOver();
        framework::Targets::instance().clear();
        int n = 0;
        // One arg() call fills each %1, so "Abfall" gets record 1, code G1 and position 1. The
        // apostrophe is doubled for SQL: O'Brien is written as O''Brien and stored with one.
        for (const char *g : {"Abfall", "Böden", "O'Brien", "Zubehör", "Ärzte"})
            exec(QStringLiteral("INSERT INTO MV_GRUPPEN (GRP_RECID, GRP_CODE, GRP_BEZEICH, GRP_GRUPPE, GRP_POSITION) VALUES (%1, 'G%1', '%2', 201, %1)")
                     .arg(++n)
                     .arg(QString::fromUtf8(g).replace(QLatin1Char('\''), QLatin1String("''"))));
        exec(QStringLiteral("INSERT INTO MV_DESINFEKT (DES_CODE, DES_BEZEICH, DES_WIRKSTOFF, DES_EINWIRK, DES_TEXT1) VALUES ('D1', 'Mittel; stark', 'Alkohol', 0, 'Zeile1\r\nZeile2')"));
    }
    void TearDown() override
    {
        framework::Targets::instance().clear();
        framework::ResetHandOver();
        PrintFixture::TearDown();
    }
    // Opens the empty current database the schema is made in: a SQLite file.
    virtual void makeDatabase() { useDatabase({}); }
    virtual DataSchema::NewDatabase schemaOptions() const { return {}; }

    void exec(const QString &sql)
    {
        ASSERT_TRUE(DBTOOLS::CurrentDB()->execute(sql, db::dbSQLPassThrough))
            << sql.toStdString() << ": " << DBTOOLS::CurrentDB()->errors().description().toStdString();
    }
    std::unique_ptr<StammDru> open(int mode)
    {
        // The constructor takes no mode, so the value has to be set before the dialog is built.
        VBTools::SetGlobalValue(VBTools::GVFormModus, vb::Variant(mode));
        return std::make_unique<StammDru>();
    }
    static void chooseTopic(StammDru &d, int table)
    {
        // With no match the current row stays as it was; with several, the last one wins.
        for (int i = 0; i < d.StammList->count(); ++i)
            if (d.StammList->item(i)->data(Qt::UserRole).toInt() == table)
                d.StammList->setCurrentRow(i);
    }
    // Prints the current catalogue to a PDF chosen in the options dialog.
    QString printToPdf(StammDru &d, const QString &name)
    {
        // Both answers must be queued before the click, because click() runs the print handler
        // before it returns. The path is returned whether or not a file was written, so the caller
        // has to check the output.
        VBTools::SetGlobalValue(VBTools::GVDruckbest, vb::Variant(true));
        output.answerNext(true, {QStringLiteral("PDF"), QString(), 1});
        testsupport::dialogs().answerNext(ui::DialogAnswer::file(path("out/") + name));
        d.BMDrucken[0]->click();
        return path("out/") + name;
    }
};

