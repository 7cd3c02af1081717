#pragma once

// A partner database on a fresh SQLite file, made from the partner schema
// description with the partner registry in place; the partner switch on and
// the program's registry as start-up fills it.

#include "data/DataSchema.h"
#include "data/SQLDefinition.h"
#include "platform/vb/Dates.h"
#include "partner/NorvexHygiene.h"
#include "tests/data/SqliteFileFixture.h"

class PartnerFixture : public SqliteFileFixture {
protected:
    void SetUp() override
    {
        SqliteFileFixture::SetUp();
        for (int n = 2356; n <= 2372; ++n)
            addMessage(n);
        NorvexHygiene::ResetModuleState();
        GLOBAL::ProjektDefaults().DBKandorHygiene = true;
        GLOBAL::ProjektDefaults().KundenNummer = 0;
        GLOBAL::ProjektDefaults().MandantVersion = false;
        NorvexHygiene::RegisterCaseTables();
        NorvexHygiene::RegisterHygieneTables();  // no clinic table yet: message 2358
        testsupport::messages().clear();
        NorvexHygiene::PartnerRegistry partner;
        DataSchema::Description description;
        QString error;
        ASSERT_TRUE(DataSchema::Load(QStringLiteral(PARTNER_SCHEMA_FILE), description, error)) << error.toStdString();
        ASSERT_TRUE(DataSchema::CreateSchema(description, {}, false)) << DataSchema::LastError().toStdString();
    }

    void TearDown() override
    {
        NorvexHygiene::ResetModuleState();
        SqliteFileFixture::TearDown();
    }

    // Runs a statement on the partner database; the builder turns the
    // markers of quoted texts back into their characters.
    static void exec(const QString &sql)
    {
        NorvexHygiene::PartnerRegistry partner;
        SQLDefinition q;
        q.SQLRecordMode(DBTOOLS::PassThroughMode());
        q.SQL(sql);
        ASSERT_TRUE(DBTOOLS::ExecSQL(q.SQL(), DBTOOLS::PassThroughMode())) << sql.toStdString();
    }

    // The first column of the first row, or Empty.
    static vb::Variant value(const QString &sql)
    {
        NorvexHygiene::PartnerRegistry partner;
        return DBTOOLS::GetFieldValue(vb::Variant(sql), QString(), 0);
    }

    // Inserts a row into a partner table (fields without prefix); its key.
    static qint32 insert(qint16 table, const QList<std::pair<const char *, vb::Variant>> &values)
    {
        NorvexHygiene::PartnerRegistry partner;
        SQLDefinition q;
        q.SQLRecordMode(DBTOOLS::PassThroughMode());
        q.SQLInsert(vb::Variant(table));
        for (const auto &[field, v] : values)
            q.SQLSet(QString::fromLatin1(field), v);
        EXPECT_TRUE(DBTOOLS::ExecSQL(q.SQL(), DBTOOLS::PassThroughMode())) << q.SQL().toStdString();
        return DBTOOLS::GetLastRecid(0, table);
    }

    // The partner's own client number (the clinic row's key).
    static qint32 clinic() { return value(QStringLiteral("SELECT KL_RECID FROM KVR_KLINIKDATEN")).toLong(); }

    static qint32 count(const QString &sql) { return value(sql).toLong(); }

    static vb::Variant date(int year, int month, int day, int hour = 0, int minute = 0)
    {
        return vb::Variant::date(vb::DateSerial(year, month, day) + vb::TimeSerial(hour, minute, 0));
    }

    // Renames a column of a partner table (field without prefix), so that a
    // read that names it fails as a refused read does.
    static void renameColumn(qint16 table, const char *field, const char *to)
    {
        NorvexHygiene::PartnerRegistry partner;
        const QString prefix = DBTOOLS::GetTabPrefix(table);
        exec(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2%3 TO %2%4")
                 .arg(DBTOOLS::GetTabName(table), prefix, QLatin1String(field), QLatin1String(to)));
    }

    static void setClinicSetting(const QString &setting)
    {
        exec(QStringLiteral("UPDATE KVR_KLINIKDATEN SET KL_SETTING = ") + DBTOOLS::SQLString(setting));
    }
};
