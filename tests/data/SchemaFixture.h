#pragma once

// New databases made from the schema description: the description of the
// source tree, and a database at schema version 40 (the description with the
// changes of tests/data/fixtures/schema-v40.tsv and the rows of
// rows-v40.sql) for the schema upgrade.

#include <QDir>
#include <QFile>
#include <QStringList>
#include <algorithm>

#include "data/DBTOOLS.h"
#include "data/DataSchema.h"
#include "platform/vb/Strings.h"
#include "tests/data/DataFixture.h"

class SchemaFixture : public DataFixture {
protected:
    static QString fixtureFile(const char *name) { return QStringLiteral(MERAVO_TEST_DATA_DIR "/") + name; }

    static QString readText(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // The description of a new database.
    static DataSchema::Description description()
    {
        DataSchema::Description d;
        QString error;
        EXPECT_TRUE(DataSchema::Load(QStringLiteral(MERAVO_SCHEMA_FILE), d, error)) << error.toStdString();
        return d;
    }

    // The description with the changes of a delta text applied; a line the
    // delta cannot apply fails the test.
    static DataSchema::Description withDelta(DataSchema::Description d, const QString &delta)
    {
        for (const QString &raw : delta.split(QLatin1Char('\n'))) {
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const QStringList f = line.split(QLatin1Char('\t'));
            if (f.value(0) == QLatin1String("version")) {
                d.version = f.value(1).toInt();
                continue;
            }
            DataSchema::Table *table = d.table(vb::Variant(qint16(f.value(1).toInt())));
            const DataSchema::Column *column = table ? table->column(f.value(2)) : nullptr;
            if (!column) {
                ADD_FAILURE() << "delta names an unknown column: " << line.toStdString();
                continue;
            }
            const qsizetype at = column - table->columns.constData();
            if (f.value(0) == QLatin1String("drop")) {
                table->columns.removeAt(at);
            } else if (f.value(0) == QLatin1String("column")) {
                table->columns[at].type = f.value(3).toInt();
                table->columns[at].size = f.value(4).toInt();
            } else {
                ADD_FAILURE() << "unknown delta line: " << line.toStdString();
            }
        }
        return d;
    }

    // Creates a database file at schema version 40 with the fixture rows and
    // leaves it open as the current database.
    void makeVersion40Database(const QString &file)
    {
        const DataSchema::Description d = withDelta(description(), readText(fixtureFile("schema-v40.tsv")));
        ASSERT_EQ(d.version, 40);
        ASSERT_TRUE(DataSchema::CreateDatabaseFile(file, d, {}, true)) << DataSchema::LastError().toStdString();
        const QString rows = readText(fixtureFile("rows-v40.sql"));
        ASSERT_FALSE(rows.isEmpty());
        for (const QString &raw : rows.split(QLatin1Char('\n'))) {
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1String("--")))
                continue;
            ASSERT_TRUE(DBTOOLS::ExecSQL(line, 0, false, true)) << line.toStdString() << ": "
                                                                 << DBTOOLS::GetLastErrorText().toStdString();
        }
    }

    static const db::ColumnDef *findColumn(const QList<db::ColumnDef> &defs, const QString &name)
    {
        for (const db::ColumnDef &d : defs) {
            if (d.name.compare(name, Qt::CaseInsensitive) == 0)
                return &d;
        }
        return nullptr;
    }

    // Every described table exists with exactly its columns, each of its type
    // (a counter reads back as a counting long), text size and default, and
    // with its indexes.
    static void expectTablesAsDescribed(db::Database &database, const DataSchema::Description &d)
    {
        for (const DataSchema::Table &t : d.tables) {
            const QString name = t.name();
            ASSERT_TRUE(database.tableExists(name)) << name.toStdString();
            const QList<db::ColumnDef> defs = database.columnDefs(name);
            EXPECT_EQ(defs.size(), t.columns.size()) << name.toStdString();
            for (const DataSchema::Column &c : t.columns) {
                const db::ColumnDef *def = findColumn(defs, c.name);
                const std::string where = (name + QLatin1Char('.') + c.name).toStdString();
                ASSERT_NE(def, nullptr) << where;
                if (c.type == db::dbCounter) {
                    EXPECT_TRUE(def->autoIncrement) << where;
                    EXPECT_TRUE(def->type == db::dbCounter || def->type == db::dbLong) << where << " " << def->type;
                } else {
                    EXPECT_EQ(def->type, c.type) << where;
                    EXPECT_FALSE(def->autoIncrement) << where;
                }
                if (c.type == db::dbText)
                    EXPECT_EQ(def->size, c.size) << where;
                if (!c.defaultValue.isEmpty()) {
                    ASSERT_FALSE(def->defaultValue.isNull() || def->defaultValue.isEmpty()) << where << " has no default";
                    EXPECT_EQ(vb::Val(def->defaultValue.toString()), c.defaultValue.toDouble()) << where;
                }
            }
            const QList<db::IndexDef> indexes = database.indexDefs(name);
            for (const DataSchema::Index &wanted : t.indexes) {
                const auto made = std::find_if(indexes.begin(), indexes.end(), [&](const db::IndexDef &i) {
                    return i.name.compare(wanted.name, Qt::CaseInsensitive) == 0;
                });
                ASSERT_NE(made, indexes.end()) << wanted.name.toStdString();
                EXPECT_EQ(made->unique, wanted.unique);
                // A server may hand names back in its own case.
                QStringList fields;
                for (const QString &f : wanted.fields)
                    fields.append(QLatin1Char('+') + f.toUpper());
                EXPECT_EQ(made->fields.join(QLatin1Char(',')).toUpper(), fields.join(QLatin1Char(',')))
                    << wanted.name.toStdString();
            }
        }
    }

    // A value of the first row of a query on the current database.
    static vb::Variant firstValue(const QString &sql)
    {
        DBTOOLS::RecordsetPtr rs;
        if (!DBTOOLS::OpenRS(rs, sql, db::dbOpenSnapshot, 0, true) || !rs || rs->eof())
            return vb::Variant();
        return rs->value(0);
    }
};
