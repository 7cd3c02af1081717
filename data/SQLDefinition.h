#pragma once

// One SQL statement under construction, written in the dialect of the
// database server: Jet (the local file, SQLite here), SQL Server, SQL Anywhere
// or Oracle.
//
// A caller sets SQLRecordMode first (DBTOOLS pass-through mode: 64 on a
// server), starts a statement kind (SQLSelect, SQLInsert, SQLUpdate,
// SQLDelete, ...), adds its parts and reads the finished text (SQL, SQLExt).
// Parts are converted when they are added, in the dialect of that moment.
// Tables are registry numbers or texts; conditions may use the registry's
// logical names, which the finished text expands.
//
// Values never change what a statement does: texts of SQLSet, SQLBetween,
// SQLWhereIn, SQLIfNull and column defaults are quoted for the dialect, and
// markers inside quoted text are left alone. An UPDATE or DELETE without
// WHERE is refused (message 2411 / 2412, empty text) unless SQLWhereCheckOff.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <QtGlobal>

#include "data/ServerDefinition.h"
#include "platform/vb/Variant.h"

class SQLDefinition {
public:
    // Takes a copy of the server profile and the project's AlwaysUseSequence.
    SQLDefinition();

    // ---- Dialect and switches ----

    // DAO options of the later open or execute; bit 64 switches to the server's dialect.
    qint16 SQLRecordMode() const { return m_recordMode; }
    void SQLRecordMode(qint16 passMode) { m_recordMode = passMode; }
    qint32 SQLServerType() const { return m_profile.SQLServerType; }
    // Oracle with an unknown version counts as version 10.
    void SQLServerType(qint32 sType);
    void SQLSetServerDefinition(qint32 sType, qint16 charSet);
    bool SQLWhereCheckOff() const { return m_whereCheckOff; }
    void SQLWhereCheckOff(bool flag) { m_whereCheckOff = flag; }
    bool SQLNoSequence() const { return m_noSequence; }
    void SQLNoSequence(bool value) { m_noSequence = value; }
    bool SQLTempTable() const { return m_tempTable; }
    void SQLTempTable(bool value) { m_tempTable = value; }
    // The next SQLJoin is a RIGHT join.
    void SQLSetRightJoin(bool value) { m_rightJoin = value; }
    qint32 NewRecid() const { return 0; }

    // ---- Statement kinds (all but the Over forms and the Into forms reset) ----

    void SQLSelect(const QString &selectSQL);
    void SQLSelectDist(const QString &selectSQL);      // DISTINCTROW on Jet, DISTINCT on servers
    void SQLSelectDistinct(const QString &selectSQL);  // DISTINCT everywhere
    void SQLSelectOver(const QString &selectSQL);
    void SQLSelectOverDist(const QString &selectSQL);
    void SQLSelectInto(bool fremdDB, const vb::Variant &intoDBID);
    void SQLInsert(const vb::Variant &dbid);
    void SQLInsertInto(bool fremdDB, const vb::Variant &dbid);
    void SQLUpdate(const vb::Variant &dbid);
    void SQLUpdateExt(const vb::Variant &dbidExt);
    void SQLDelete(const vb::Variant &deleteSQL);
    // A statement written by hand; its markers are converted at once.
    void SQL(const QString &sqlStatement);
    void SQLClear();

    bool SQLIsUpdate() const { return m_isUpdate; }
    bool SQLIsDelete() const { return m_isDelete; }
    bool SQLIsInsert() const { return m_isInsert; }
    bool SQLIsDistinct() const;

    // ---- Parts ----

    void SQLField(const QString &field);
    void SQLAlias(const vb::Variant &dbid, const QString &feld, const vb::Variant &aliasTabName = vb::Variant(),
                  const QString &aliasFeldName = QString());
    void SQLAliasOld(const vb::Variant &aliasTabName, const vb::Variant &dbid, const QString &selectSQL,
                     const QString &aliasName);
    void SQLMax(qint32 maxRows);
    void SQLFrom(const vb::Variant &dbid);
    void SQLFromAlias(const vb::Variant &dbid, const vb::Variant &aliasName);
    void SQLJoin(const vb::Variant &mainTab, const QString &mainField, const vb::Variant &joinTab,
                 const QString &joinField, const vb::Variant &joinAlias = vb::Variant());
    bool SQLCheckJoin();

    void SQLWhere(const QString &sqlText);
    void SQLWhereOr(const QString &sqlText);
    void SQLWhereZusatz(const QString &sqlText);  // appended as written
    void SQLWhereInit();
    void SQLWhereIn(const QString &feld, const vb::Variant &liste, bool notIn = false,
                    const QString &zusatz = QString(), bool fieldIsText = false);
    void SQLWhereInOr(const QString &feld, const vb::Variant &liste, bool notIn = false,
                      const QString &zusatz = QString(), bool fieldIsText = false);
    void SQLInSelect(const QString &feld, const SQLDefinition &inSelectSQL, bool notIn = false,
                     const QString &zusatz = QString(), bool fieldIsText = false);
    void SQLInSelect(const QString &feld, const QString &inSelectSQL, bool notIn = false,
                     const QString &zusatz = QString(), bool fieldIsText = false);
    void SQLBetween(const QString &feld, const vb::Variant &wert1, const vb::Variant &wert2, bool notBetween = false,
                    const QString &zusatz = QString(), const QString &zusatzVorne = QString());
    void SQLBetweenOr(const QString &feld, const vb::Variant &wert1, const vb::Variant &wert2,
                      bool notBetween = false, const QString &zusatz = QString(),
                      const QString &zusatzVorne = QString());

    void SQLOrder(const QString &sqlOrder);
    void SQLOrderInit() { m_order.clear(); }
    void SQLGroup(const QString &field);
    void SQLHaving(const QString &sqlText);
    void SQLHavingOr(const QString &sqlText);
    void SQLHavingInit();

    // Field/value pairs of INSERT and UPDATE; the last value of a field wins.
    void SQLSet(const QString &iField, const vb::Variant &iValue);
    // The value text of the field (quotes kept, doubled apostrophes undone);
    // with a blank name all values, last first, separated by ",".
    QString SQLSet(const QString &iField);
    void SQLSetInit() { m_set.clear(); }
    // The fields of the pairs, each once, as written (with the target's prefix).
    QStringList SQLSetFields() const;
    // Drops every pair of the field.
    void SQLSetRemove(const QString &iField);

    // ---- Finished texts ----

    QString SQL();                // logical names expanded for all SQL tables
    QString SQLNoParser();        // not expanded
    QString SQLIn() { return SQLNoParser(); }
    qint32 SQLGetLength() { return qint32(SQL().size()); }
    QString SQLCount();           // SELECT COUNT(*) ...
    QString SQLCountEx(const QString &wasCount);
    QString SQLExt(qint16 dbid, qint16 dbidExt = 0, qint16 dbidExtExt = 0);
    QString SQLExtCount(qint16 dbid, qint16 dbidExt = 0, qint16 dbidExtExt = 0);

    // The parts, logical names expanded for all SQL tables.
    QString SQLSelect() const;
    QString SQLField() const { return SQLSelect(); }
    QString SQLFrom() const;
    QString SQLWhere() const;
    QString SQLOrder() const;
    QString SQLGroup() const;
    QString SQLHaving() const;

    // ---- Literals and expressions of the dialect ----

    QString GetDatumFormat(const vb::Variant &dateString);
    QString SQLIfNull(const QString &feld, const vb::Variant &trueCondition, const vb::Variant &falseCondition,
                      bool noSelect);
    QString SQLInStr(const QString &woText, const QString &wasText);
    QString SQLSubstring(const QString &woText, qint32 start, qint32 length);
    QString SQLLength(const QString &lengthParameter);
    QString SQLNow();

    // ---- Schema statements (they leave the statement under construction alone) ----

    QString SQLDeclareTable(const vb::Variant &tableName, const QStringList &fieldname, const QList<int> &fieldtype,
                            const QStringList &fieldKey, const QList<int> &fieldTextLang,
                            const QStringList &indMehrField, qint16 autoIncrement, bool temporary = false,
                            const QList<vb::Variant> &fieldNotNull = {},
                            const QList<vb::Variant> &fieldDefaultValue = {});
    QString SQLCreateIndex(const vb::Variant &dbid, const QString &indexName, bool unique,
                           const QStringList &felderListe);
    QString SQLCreatePrimaryKey(const vb::Variant &dbid, const QStringList &felderListe);
    QString SQLDropIndex(const QString &indexName, const vb::Variant &dbid);
    QString SQLColumnRename(const vb::Variant &dbid, const QString &oldName, const QString &newName);

private:
    struct SetEntry {
        QString field;          // upper-case, as given
        QString value;          // the value's SQL text
        bool prefixed = false;  // the target's prefix goes in front
        size_t hash = 0;        // of the name without the prefix, to tell fields apart quickly
    };
    struct JoinEdge {
        QString mainField;
        QString joinAlias;
        QString joinField;
        int target = 0;
    };
    struct JoinNode {
        vb::Variant table;
        QString alias;
        QList<JoinEdge> edges;
    };
    // The steps of a condition's conversion.
    enum ConvertStep {
        Unwrap = 1,
        Wildcards = 2,
        Dates = 4,
        Umlauts = 8,
        BitTests = 16,
        ExactCompares = 32,
        WhereSteps = Unwrap | Wildcards | Dates | Umlauts | BitTests | ExactCompares,
        HandSteps = Wildcards | Dates | BitTests | ExactCompares,
        ListSteps = Dates | BitTests | ExactCompares,
    };

    void reset();
    qint32 dialect() const;
    bool oracleBefore9() const;
    QString convert(const QString &text, int steps) const;
    QString convertWildcards(const QString &text) const;
    QString convertDates(const QString &text) const;
    QString convertBitTests(const QString &text) const;
    QString convertExactCompares(const QString &text) const;
    QString oracleUpperLike(const QString &text) const;
    QString quoteText(const QString &text) const;
    QString dateLiteral(double day) const;
    QString valueText(const vb::Variant &value);
    QString betweenValue(const vb::Variant &value) const;
    QString ifNullValue(const vb::Variant &value, bool noSelect);
    void appendCondition(QString &target, const QString &joiner, const QString &condition);
    void whereIn(const QString &joiner, const QString &feld, const QString &liste, bool notIn,
                 const QString &zusatz, bool fieldIsText, bool subSelect);
    void between(const QString &joiner, const QString &feld, const vb::Variant &wert1, const vb::Variant &wert2,
                 bool notBetween, const QString &zusatz, const QString &zusatzVorne);
    void appendSelectItem(const QString &item);
    void setTarget(const vb::Variant &dbid);
    bool unsupportedServer(qint32 serverType) const;

    // Assembly.
    QString assemble(bool countForm);
    QString assembleUpdate();
    QString assembleInsert();
    QString assembleSelect(bool countForm, bool withInto, const QString &extraItem, bool dropModifier);
    QString assembleDelete();
    QString foreignClause() const;
    QString removeTop(const QString &text) const;
    QString refuseWithoutWhere(int message, const QString &statement) const;
    int joinNode(const vb::Variant &table, const QString &alias);
    void writeJoinTree();
    void writeJoinNode(int index, bool first, QStringList &items, QList<int> &visited);
    QString nodeTable(const JoinNode &node) const;
    QString fieldName(const SetEntry &e) const;
    bool sameField(const SetEntry &a, const SetEntry &b) const;
    QVarLengthArray<bool, 32> keptEntries() const;
    void uniqueEntries(QStringList &names, QStringList &values) const;

    QString columnType(int type, int size) const;

public:
    // The type text of a column declaration in one dialect (0 Jet .. 3 Oracle);
    // a text without size is 255 long. SQL Server's long binary is the newer
    // " VARBINARY(MAX) "; the schema operations ask the server instead.
    static QString ColumnTypeText(int type, int size, qint32 server);
    // A statement written by hand around quoted values and markers of DBTOOLS
    // (SQLString, DatumMarker, SubstringMarker): the markers become the
    // literals of the dialect that `recordMode` chooses, as assembly does.
    // A statement without markers comes back unchanged.
    static QString ResolveMarkers(const QString &statement, qint16 recordMode);

private:
    ServerDefinition m_profile;
    qint16 m_recordMode = 0;
    bool m_alwaysUseSequence = false;

    bool m_isInsert = false;
    bool m_isUpdate = false;
    bool m_isDelete = false;
    QString m_table;   // target of INSERT, UPDATE and DELETE
    QString m_tablePrefix;
    QString m_tableLogical;  // upper-case logical name and "."
    qint16 m_tableNr = 0;

    QString m_modifier;
    QString m_select;
    QString m_countExpr;
    QString m_from;
    QString m_join;
    QString m_where;
    QString m_order;
    QString m_group;
    bool m_groupFlag = false;
    QString m_having;
    bool m_havingFlag = false;
    QString m_handSQL;

    QVarLengthArray<SetEntry, 24> m_set;  // most statements set fewer fields: no allocation
    QList<qint16> m_updateTables;

    QString m_into;
    bool m_intoFlag = false;
    bool m_insertFromSelect = false;
    bool m_foreignDB = false;

    bool m_rowLimit = false;
    bool m_whereCheckOff = false;
    bool m_noSequence = false;
    bool m_rightJoin = false;
    bool m_tempTable = false;

    // Oracle before 9: joins as a tree, written as "(+)" conditions.
    QList<JoinNode> m_joinTree;
    QList<qint16> m_whereTables;
};
