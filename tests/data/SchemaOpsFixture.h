#pragma once

// Column and index operations: a catalogue that answers from a script (for
// the server dialects, whose statements go to a recording engine) or from the
// open database file, the protocol rows the operations wrote, and the
// statements they ran.

#include <QDirIterator>
#include <QRegularExpression>

#include "data/DBTOOLS.h"
#include "data/DBTOOLSColumns.h"
#include "data/DBTOOLSIndexes.h"
#include "tests/data/BuilderFixture.h"

// Answers the catalogue questions of the schema operations. With
// `fromDatabase` it reads the open database's table definitions, else the
// scripted tables, columns and index list.
class ScriptedCatalog : public DBTOOLS::detail::SchemaCatalog {
public:
    bool fromDatabase = false;
    QStringList tables;   // physical names
    QStringList columns;  // "TABLE.COLUMN"
    DBTOOLS::ColumnInfo info;
    QString indexes;      // name~kind~columns; ...

    bool tableExists(const vb::Variant &table, bool, bool) override
    {
        const QString name = DBTOOLS::detail::schemaTable(table).name;
        if (fromDatabase)
            return DBTOOLS::CurrentDB() && DBTOOLS::CurrentDB()->tableExists(name);
        return tables.contains(name, Qt::CaseInsensitive);
    }
    bool checkColumn(const vb::Variant &table, const QString &column, bool) override
    {
        const QStringList names = columnNames(table);
        const bool exists = names.contains(column, Qt::CaseInsensitive);
        if (fromDatabase) {
            info = DBTOOLS::ColumnInfo();
            const QString name = DBTOOLS::detail::schemaTable(table).name;
            for (const db::ColumnDef &c : DBTOOLS::CurrentDB()->columnDefs(name)) {
                if (c.name.compare(column, Qt::CaseInsensitive) == 0) {
                    info.type = qint16(c.type);
                    info.size = qint16(c.size);
                    info.autoIncrement = c.autoIncrement;
                }
            }
        }
        info.exists = exists;
        return exists;
    }
    DBTOOLS::ColumnInfo lastColumnInfo() override { return info; }
    QString columnList(const vb::Variant &table, bool) override { return columnNames(table).join(QLatin1Char(',')); }
    QString indexList(const vb::Variant &, bool, bool) override { return indexes; }

    QStringList columnNames(const vb::Variant &table) const
    {
        const QString name = DBTOOLS::detail::schemaTable(table).name;
        QStringList out;
        if (fromDatabase) {
            if (DBTOOLS::CurrentDB()) {
                for (const db::ColumnDef &c : DBTOOLS::CurrentDB()->columnDefs(name))
                    out.append(c.name);
            }
            return out;
        }
        for (const QString &c : columns) {
            if (c.section(QLatin1Char('.'), 0, 0).compare(name, Qt::CaseInsensitive) == 0)
                out.append(c.section(QLatin1Char('.'), 1));
        }
        return out;
    }
};

// A clock that moves on by a second at every reading, so that waits end at once.
class RacingClock : public win::FakeClock {
public:
    QDateTime now() const override
    {
        moved = moved.addSecs(1);
        return moved;
    }
    mutable QDateTime moved = QDateTime(QDate(2026, 1, 15), QTime(10, 30, 0));
};

class SchemaOpsFixture : public BuilderFixture {
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        win::Clock::install(&racingClock);
        DBTOOLS::detail::installSchemaCatalog(&catalog);
    }

    void TearDown() override
    {
        DBTOOLS::detail::installSchemaCatalog(nullptr);
        BuilderFixture::TearDown();
    }

    // Opens a server of the dialect on a recording engine.
    void openServer(int dialect)
    {
        fake = &useFakeEngine();
        static const char *const codes[] = {"0", "2", "4", "5"};
        writeIni(QByteArray("[SQL Server]\nServertype=") + codes[dialect] +
                 "\nDSNName=dsn\nServerName=srv\nDataBaseName=hyg\nUsername=meravo\n");
        writeFile("db/Meravo.mdb", "stand-in");
        ASSERT_TRUE(DBTOOLS::OpenDB("user", "pw", 0, true));
        ASSERT_EQ(DBTOOLS::GetServerType(), dialect);
        fake->clearCalls();
    }

    // A new database file as the current database, with `setup` run on it.
    void openFile(const QStringList &setup)
    {
        auto database = db::engine().workspace()->createDatabase(path("db/schema.mdb"));
        ASSERT_NE(database, nullptr);
        for (const QString &sql : setup)
            ASSERT_TRUE(database->execute(sql, db::dbSQLPassThrough)) << sql.toStdString();
        DBTOOLS::SetCurrentDB(std::move(database));
        catalog.fromDatabase = true;
    }

    // True when the engine keeps table definitions; tests that need them skip otherwise.
    static bool definitionsSupported()
    {
        DBTOOLS::CurrentDB()->columnDefs(QStringLiteral("MV_BEREICH"));
        return DBTOOLS::CurrentDB()->errors().number() != db::err::NotSupported;
    }

    // Texts of the statements run (execute calls) and of the recordsets opened.
    QStringList executed() const
    {
        QStringList out;
        for (const db::FakeCall &c : fake->callsOf(QStringLiteral("execute")))
            out << c.text;
        return out;
    }
    QStringList opened() const
    {
        QStringList out;
        for (const db::FakeCall &c : fake->callsOf(QStringLiteral("openRecordset")))
            out << c.text;
        return out;
    }

    // The protocol rows written, oldest first, as "text|detail|status".
    QStringList protocolRows() const
    {
        QStringList rows;
        QDirIterator it(path("state/meravo"), {QStringLiteral("*.HTML")});
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString html = QString::fromUtf8(f.readAll());
            static const QRegularExpression rowRe(QStringLiteral("<tr[^>]*>(.*?)</tr>"),
                                                  QRegularExpression::DotMatchesEverythingOption |
                                                      QRegularExpression::CaseInsensitiveOption);
            static const QRegularExpression cellRe(QStringLiteral("<td[^>]*>(.*?)</td>"),
                                                   QRegularExpression::DotMatchesEverythingOption |
                                                       QRegularExpression::CaseInsensitiveOption);
            static const QRegularExpression tagRe(QStringLiteral("<[^>]*>"));
            auto rowIt = rowRe.globalMatch(html);
            while (rowIt.hasNext()) {
                const QString row = rowIt.next().captured(1);
                QStringList cells;
                auto cellIt = cellRe.globalMatch(row);
                while (cellIt.hasNext())
                    cells << cellIt.next().captured(1).remove(tagRe).replace(QLatin1String("&nbsp;"), QLatin1String(" ")).trimmed();
                if (cells.size() == 4)
                    rows.prepend(cells.mid(1).join(QLatin1Char('|')));
            }
        }
        return rows;
    }

    ScriptedCatalog catalog;
    RacingClock racingClock;
    db::FakeEngine *fake = nullptr;
};

