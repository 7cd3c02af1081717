#pragma once

// The schema of a new database. One description (resources/schema/
// MeravoSchema.tsv, installed beside the program) names every table with its
// columns, type numbers, text sizes, defaults and a few indexes; a new start
// or data database is made from it through the program's own table
// definitions (SQLDefinition::SQLDeclareTable by way of DBTOOLS::CreateTable,
// DBTOOLS::CreateIndex), so the same description serves the database file and
// every server dialect. The new database's clinic record carries the
// description's schema version.
//
// Names read from the description are checked: a table is a registry number
// or a plain identifier, columns and indexes are plain identifiers, so the
// file can never change what a statement does.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "platform/vb/Variant.h"

namespace DataSchema {

// The schema version a new database is created at.
inline constexpr qint32 CurrentVersion = 44;
// The description's file name in the program folder.
inline constexpr const char *FileName = "MeravoSchema.tsv";

struct Column {
    QString name;              // with the table's prefix
    int type = 10;             // column type number; 14 is the table's counter
    int size = 0;              // length of a text (type 10)
    vb::Variant defaultValue;  // Empty when none; a number for the numeric types
    bool primaryKey = false;
    bool unique = false;
    bool required = false;     // NOT NULL
};

struct Index {
    QString name;
    bool unique = false;
    QStringList fields;
};

struct Table {
    vb::Variant table;  // registry number, or a physical name
    QList<Column> columns;
    QList<Index> indexes;

    bool isNumber() const { return table.isPlainNumber(); }
    // The physical name: the registry's for a number (empty when unregistered).
    QString name() const;
    const Column *column(const QString &name) const;  // without regard to case
    // 1-based position of the counter column; 0 when there is none.
    qint16 counterPosition() const;
};

struct Description {
    qint32 version = 0;
    QList<Table> tables;  // in the order of the file

    // The table given the same way (number or name, names without regard to case).
    const Table *table(const vb::Variant &table) const;
    Table *table(const vb::Variant &table);
};

// The description in the program folder.
QString DefaultFile();
// Reads a description text; false with a message naming the line when a line
// is malformed or names something it may not.
bool Parse(const QString &text, Description &out, QString &error);
bool Load(const QString &file, Description &out, QString &error);

enum class Kind { Start, Data };

// How the tables are made: by the table statements of the current dialect
// (DBTOOLS::CreateTable, DBTOOLS::CreateIndex), or by the engine's table
// definitions (db::Database::createTable, createIndex), which declare each
// column in the terms of the database actually reached. The second serves a
// server that stands in for another one and does not read its dialect's
// table statements.
enum class Route { Statements, EngineDefinitions };

struct NewDatabase {
    Kind kind = Kind::Data;
    Route route = Route::Statements;
    QString clinicCode;   // KL_CODE, the customer number
    QString clinicName;   // KL_BEZEICH
    // A start database gets the user SUPERVISOR with all rights when a hash
    // is given. Only a password hash is ever stored, never a password.
    QString supervisorPasswordHash;
};

// Creates every table and index of the description in the current database
// in the dialect of the current server type, then writes the clinic record
// (KL_DBVERSION = the description's version, KL_TYP 1) unless the clinic
// table holds a row already, and for a start database the supervisor. Tables
// and indexes that exist are kept, so an interrupted creation can be run
// again. Errors are shown by the database runtime unless silent.
bool CreateSchema(const Description &description, const NewDatabase &options, bool silent = false);

// Creates a new database file at path from the description and leaves it
// open as the current database. An existing file is refused and left as it
// was; a creation that fails removes the half-made file again. Needs the
// database file as server type (0).
bool CreateDatabaseFile(const QString &path, const Description &description, const NewDatabase &options,
                        bool silent = false);

// What the last failing call of this module went wrong on; empty after success.
QString LastError();

}  // namespace DataSchema
