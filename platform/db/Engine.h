#pragma once

// The database engine: engine, workspaces, databases and recordsets with the
// object model and numbers of the classic data-access library, so that code
// written against that model keeps its shape. Backends (SQLite now, ODBC
// later) sit behind Database and Recordset; FakeEngine.h records calls for
// tests.
//
// Errors never throw. A failing call returns false (or an empty value) and
// leaves its errors in the engine's error list (ErrorList): in collection
// order, the last entry being the one the call "raises" (its number is what an
// error handler of the caller sees). Every call that can fail clears the list
// first, so the list always belongs to the last call.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <memory>

#include "platform/vb/Variant.h"

namespace db {

// Recordset types.
enum RecordsetType : int {
    dbOpenTable = 1,
    dbOpenDynaset = 2,
    dbOpenSnapshot = 4,
    dbOpenForwardOnly = 8,
    dbOpenDynamic = 16,
};

// Options of OpenRecordset and Execute (bits).
enum Option : int {
    dbDenyWrite = 1,
    dbDenyRead = 2,
    dbReadOnly = 4,
    dbAppendOnly = 8,
    dbInconsistent = 16,
    dbConsistent = 32,
    dbSQLPassThrough = 64,
    dbFailOnError = 128,
    dbForwardOnly = 256,
    dbSeeChanges = 512,
    dbRunAsync = 1024,
    dbExecDirect = 2048,
};

// Options of OpenDatabase on an ODBC source (on a file: non-zero = exclusive).
enum DriverPrompt : int {
    dbDriverComplete = 0,
    dbDriverNoPrompt = 1,
    dbDriverPrompt = 2,
    dbDriverCompleteRequired = 3,
};

enum EditMode : int { dbEditNone = 0, dbEditInProgress = 1, dbEditAdd = 2 };

enum WorkspaceType : int { dbUseODBC = 1, dbUseJet = 2 };

// Field type numbers. 13 (time of day) and 14 (counter) are the program's own
// column kinds; an engine reports a counter as dbLong with autoIncrement.
enum FieldType : int {
    dbBoolean = 1,
    dbByte = 2,
    dbInteger = 3,
    dbLong = 4,
    dbCurrency = 5,
    dbSingle = 6,
    dbDouble = 7,
    dbDate = 8,
    dbBinary = 9,
    dbText = 10,
    dbLongBinary = 11,
    dbMemo = 12,
    dbTimeOfDay = 13,
    dbCounter = 14,
    dbFloat = 21,
};

// Error numbers the engine reports (the file engine's numbering).
namespace err {
constexpr int ReservedError = 3000;
constexpr int InvalidArgument = 3001;
constexpr int TooManyTransactions = 3003;
constexpr int TableExists = 3010;
constexpr int ObjectNotFound = 3011;
constexpr int ObjectExists = 3012;
constexpr int UpdateWithoutEdit = 3020;
constexpr int NoCurrentRecord = 3021;
constexpr int DuplicateKey = 3022;
constexpr int FileNotFound = 3024;
constexpr int DiskFull = 3026;
constexpr int ReadOnly = 3027;
constexpr int NoPermission = 3033;
constexpr int NoTransaction = 3034;
constexpr int OutOfMemory = 3035;
constexpr int DiskError = 3043;
constexpr int InvalidPath = 3044;
constexpr int FileInUse = 3045;  // in use: another connection writes it or holds it now
constexpr int RecordLocked = 3046;  // could not save; locked by another user
constexpr int CorruptDatabase = 3049;
constexpr int CannotLockFile = 3050;  // the file cannot be locked for writing
constexpr int CannotOpenFile = 3051;  // cannot be opened (no permission, or not usable here)
constexpr int OperationCancelled = 3059;
constexpr int TooFewParameters = 3061;
constexpr int SyntaxError = 3075;
constexpr int TableNotFound = 3078;
constexpr int UndefinedFunction = 3085;
constexpr int InvalidStatement = 3129;
constexpr int TextAfterStatement = 3142;
constexpr int OdbcCallFailed = 3146;
constexpr int FieldTooSmall = 3163;
constexpr int RecordDeleted = 3167;
constexpr int ReadLocked = 3187;  // could not read; locked by another user
constexpr int DataChanged = 3197;  // the row was changed by another user since it was read
constexpr int RelatedRecordRequired = 3201;
constexpr int DatabaseExists = 3204;
constexpr int InvalidOperation = 3219;
constexpr int NotSupported = 3251;
constexpr int UpdateLocked = 3260;
constexpr int ItemNotFound = 3265;
constexpr int FieldRequired = 3314;
constexpr int ValidationRule = 3317;
constexpr int UnrecognizedFormat = 3343;
constexpr int ObjectInvalid = 3420;
constexpr int ConversionError = 3421;
constexpr int TypeMismatch = 3464;
// A write into a table WITHOUT ROWID, whose rows the engine cannot find
// again to write them back; numbered among the program's messages, which
// tells it in German.
constexpr int NoRowIds = 9560;
// A walk whose rows cannot be checked after the program waited (rows made of
// others: DISTINCT, grouping, a subquery) ends there rather than go on with
// rows that may be wrong; numbered among the program's messages.
constexpr int RowsUncheckedAfterWait = 9561;

// Whether the error is a read or write that another connection's lock
// refused (it may succeed once that connection lets go).
inline bool isLockRefusal(int number)
{
    return number == RecordLocked || number == ReadLocked || number == UpdateLocked;
}
// The same, or an open that another connection's write (or hold) refused.
inline bool isBusyRefusal(int number)
{
    return number == FileInUse || isLockRefusal(number);
}
}  // namespace err

struct DbError {
    int number = 0;
    QString description;
    QString source;  // the component that reported it ("Workspace", "Recordset", "SQLite", ...)
    int systemError = 0;  // the operating system's errno behind it, where one is known
};

// The error collection of the engine.
class ErrorList {
public:
    const QList<DbError> &items() const { return m_items; }
    bool isEmpty() const { return m_items.isEmpty(); }
    int count() const { return int(m_items.size()); }
    // Number of the last entry (the one the call raised); 0 when empty.
    int number() const { return m_items.isEmpty() ? 0 : m_items.last().number; }
    QString description() const { return m_items.isEmpty() ? QString() : m_items.last().description; }

    void clear() { m_items.clear(); }
    void add(const DbError &e) { m_items.append(e); }
    void set(const DbError &e) { m_items = {e}; }
    void set(int number, const QString &description, const QString &source);

private:
    QList<DbError> m_items;
};
using ErrorListPtr = std::shared_ptr<ErrorList>;

struct FieldInfo {
    QString name;              // the name the recordset gives the column
    int type = dbText;         // FieldType
    int size = 0;              // maximum length of a text; 0 when not limited
    bool autoIncrement = false;
    bool required = false;     // NOT NULL
    QString sourceTable;       // base table and column where the engine knows them
    QString sourceField;
};

// A column of a table definition (the engine's field object).
struct ColumnDef {
    QString name;
    int type = dbText;           // FieldType; dbCounter declares a counting key
    int size = 0;                // length of a text column; 0 = the engine's default
    bool required = false;       // NOT NULL
    bool autoIncrement = false;  // counter (the field attribute 16)
    vb::Variant defaultValue;    // Null when none; the default's text as declared ("0", "'abc'")
};

// An index of a table definition. Fields carry their direction as a sign:
// "+CODE", "-BEZEICH".
struct IndexDef {
    QString name;
    QStringList fields;
    bool unique = false;
    bool primary = false;
};

// A position in a recordset that stays valid while the recordset is open.
using Bookmark = qint64;
constexpr Bookmark kNoBookmark = -1;

class Recordset {
public:
    explicit Recordset(ErrorListPtr errors) : m_errors(std::move(errors)) {}
    virtual ~Recordset() = default;
    Recordset(const Recordset &) = delete;
    Recordset &operator=(const Recordset &) = delete;

    virtual int type() const = 0;  // RecordsetType
    virtual bool isOpen() const = 0;
    virtual void close() = 0;
    virtual bool updatable() const = 0;

    // Navigation. BOF and EOF are both true for an empty recordset. Moving
    // beyond the last row gives EOF; moving again fails with NoCurrentRecord.
    virtual bool bof() const = 0;
    virtual bool eof() const = 0;
    virtual bool moveFirst() = 0;
    virtual bool moveLast() = 0;
    virtual bool moveNext() = 0;
    virtual bool movePrevious() = 0;
    virtual bool move(int rows) = 0;
    // Rows read so far: after MoveLast the number of rows, before it at least
    // 1 when there are rows, 0 when there are none.
    virtual int recordCount() const = 0;
    // 0-based position of the current row; -1 at BOF/EOF.
    virtual int absolutePosition() const = 0;
    virtual bool setAbsolutePosition(int position) = 0;
    virtual Bookmark bookmark() const = 0;  // kNoBookmark (and NoCurrentRecord) without a current row
    virtual bool setBookmark(Bookmark mark) = 0;
    virtual Bookmark lastModified() const = 0;  // the row of the last Update

    // Fields by 0-based position or by name (without regard to case; a
    // "Table.Column" name also finds the column "Column"). Out of range or an
    // unknown name: an Empty value and the error ItemNotFound. Without a
    // current row: Empty and NoCurrentRecord. During Edit or AddNew values
    // read back what was set.
    virtual int fieldCount() const = 0;
    virtual const FieldInfo &field(int index) const = 0;
    virtual int fieldIndex(QStringView name) const = 0;  // -1 when unknown
    virtual const vb::Variant &value(int index) const = 0;
    const vb::Variant &value(QStringView name) const;
    const vb::Variant &operator[](int index) const { return value(index); }
    const vb::Variant &operator[](QStringView name) const { return value(name); }
    // Only during Edit or AddNew. Empty is stored as Null.
    virtual bool setValue(int index, const vb::Variant &v) = 0;
    bool setValue(QStringView name, const vb::Variant &v);

    // Editing. Update writes the edited or new row; after AddNew the current
    // row stays where it was and lastModified()/lastInsertId() name the new
    // row. A dynaset's Edit fails with DataChanged when the row was changed
    // in the database since it was read (the recordset then holds the new
    // values, so Edit may be tried again).
    virtual int editMode() const = 0;  // EditMode
    virtual bool edit() = 0;
    virtual bool addNew() = 0;
    virtual bool update() = 0;
    virtual bool cancelUpdate() = 0;
    virtual bool deleteRecord() = 0;
    // Key (row id) of the row that the last AddNew + Update inserted; 0 when none.
    virtual qint64 lastInsertId() const = 0;

    // True when a move on failed and ended the walk before its rows were
    // done (eof() is then true as well): a loop that stops at eof() asks
    // this before it takes its rows as done. The error list then holds the
    // error that ended the walk again.
    virtual bool walkFailed() const { return false; }

    const ErrorList &errors() const { return *m_errors; }

protected:
    ErrorList &errorList() const { return *m_errors; }
    ErrorListPtr m_errors;
};

class Workspace;

class Database {
public:
    explicit Database(ErrorListPtr errors) : m_errors(std::move(errors)) {}
    virtual ~Database() = default;
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    virtual QString name() const = 0;     // file name or data source name
    virtual QString connect() const = 0;  // connect string as given (empty for a file)
    virtual bool isOpen() const = 0;
    virtual void close() = 0;             // closes its recordsets too; never fails
    virtual bool readOnly() const = 0;
    virtual bool exclusive() const = 0;

    // Runs a statement that returns no rows. A blank statement is an error.
    // Every failure is reported, whether or not dbFailOnError is given; a
    // failed statement leaves no change behind. dbSQLPassThrough hands the
    // text to the backend as it stands (no dialect rewriting).
    virtual bool execute(const QString &sql, int options = 0, qint64 *recordsAffected = nullptr) = 0;
    virtual qint64 recordsAffected() const = 0;  // of the last execute
    // `source` is a SELECT statement or a table name. Types: dbOpenTable,
    // dbOpenDynaset and dbOpenSnapshot read rows as they are needed and keep
    // the first ones (a few thousand): a recordset of that size shows the rows
    // as they were when read; a longer one reads a row it did not keep again
    // when the caller moves back to it. dbOpenForwardOnly (or the option
    // dbForwardOnly) streams and keeps only the current row. Snapshots and
    // forward-only recordsets are read-only; so is a query whose rows are not
    // rows of one table (grouped, distinct, joined, a union).
    virtual std::unique_ptr<Recordset> openRecordset(const QString &source, int type = dbOpenDynaset,
                                                     int options = 0) = 0;
    virtual int recordsetCount() const = 0;  // recordsets open on this database
    // Row id of the last row inserted on this connection (by a statement or a
    // recordset); 0 when none.
    virtual qint64 lastInsertId() const = 0;

    virtual int queryTimeout() const = 0;  // seconds; 0 = none
    virtual void setQueryTimeout(int seconds) = 0;

    // Schema.
    virtual bool tableExists(const QString &table) = 0;
    virtual QStringList tableNames() = 0;
    virtual QList<FieldInfo> tableFields(const QString &table) = 0;  // empty + TableNotFound when missing

    // Table definitions: the engine's TableDefs, Fields and Indexes. Names
    // compare without regard to case. A change the backend cannot make in
    // place (retype, resize, rename or drop a column) rebuilds the table in
    // one transaction and keeps every row. Backends without definitions
    // answer NotSupported (the defaults below).
    virtual QList<ColumnDef> columnDefs(const QString &table);  // in ordinal order; empty + TableNotFound
    virtual QList<IndexDef> indexDefs(const QString &table);    // empty + TableNotFound when missing
    virtual bool createTable(const QString &table, const QList<ColumnDef> &columns);
    virtual bool dropTable(const QString &table);
    virtual bool appendColumn(const QString &table, const ColumnDef &column);  // comes last
    // Replaces the column `column` by `definition` (a new name renames it).
    virtual bool alterColumn(const QString &table, const QString &column, const ColumnDef &definition);
    virtual bool dropColumn(const QString &table, const QString &column);
    virtual bool createIndex(const QString &table, const IndexDef &index);
    virtual bool dropIndex(const QString &table, const QString &index);
    // Forgets cached definitions so that changes by other connections show.
    virtual void refreshDefinitions() {}

    // The workspace whose transactions cover this database.
    virtual Workspace *workspace() const = 0;

    const ErrorList &errors() const { return *m_errors; }

protected:
    ErrorList &errorList() const { return *m_errors; }
    ErrorListPtr m_errors;
};

class Workspace {
public:
    explicit Workspace(ErrorListPtr errors) : m_errors(std::move(errors)) {}
    virtual ~Workspace() = default;
    Workspace(const Workspace &) = delete;
    Workspace &operator=(const Workspace &) = delete;

    virtual QString name() const = 0;
    virtual QString userName() const = 0;
    virtual int type() const = 0;  // WorkspaceType

    // Opens a database file (`connect` empty; options non-zero = exclusive)
    // or a data source ("ODBC;..." connect string; options = DriverPrompt).
    // A missing, damaged, foreign or locked file gives nullptr and the error;
    // the file is never created or changed by a failed open.
    virtual std::unique_ptr<Database> openDatabase(const QString &name, int options = 0, bool readOnly = false,
                                                   const QString &connect = QString()) = 0;
    // Creates a new, empty database file and opens it (exclusive when options
    // is non-zero). An existing file is left alone: DatabaseExists.
    virtual std::unique_ptr<Database> createDatabase(const QString &name, int options = 0) = 0;
    // A direct connection to a data source (the direct-ODBC workspace's
    // connection object): the same operations as a database.
    virtual std::unique_ptr<Database> openConnection(const QString &name, int options = 0,
                                                     bool readOnly = false,
                                                     const QString &connect = QString()) = 0;

    // A transaction covers every database open in this workspace. Nested
    // BeginTrans calls nest (up to five levels); Commit/Rollback without a
    // transaction fail with NoTransaction.
    virtual bool beginTrans() = 0;
    virtual bool commitTrans() = 0;
    virtual bool rollback() = 0;
    virtual int transactionLevel() const = 0;

    virtual void close() = 0;

    const ErrorList &errors() const { return *m_errors; }

protected:
    ErrorList &errorList() const { return *m_errors; }
    ErrorListPtr m_errors;
};

// The engine object: workspaces, the error collection and the defaults that
// the file engine's security takes (kept, not used by SQLite files).
class Engine {
public:
    Engine() : m_errors(std::make_shared<ErrorList>()) {}
    virtual ~Engine() = default;
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    // Workspace 0 always exists.
    virtual Workspace *workspace(int index = 0) = 0;
    virtual int workspaceCount() const = 0;
    // Creates and appends a workspace; the engine owns it.
    virtual Workspace *createWorkspace(const QString &name, const QString &user, const QString &password,
                                       int type = dbUseJet) = 0;

    virtual QString systemDB() const = 0;
    virtual void setSystemDB(const QString &path) = 0;
    virtual QString defaultUser() const = 0;
    virtual void setDefaultUser(const QString &user) = 0;
    virtual void setDefaultPassword(const QString &password) = 0;  // write-only

    const ErrorList &errors() const { return *m_errors; }
    ErrorList &errorList() { return *m_errors; }
    ErrorListPtr sharedErrors() const { return m_errors; }

    // Shorthand for workspace(0)->openDatabase(...).
    std::unique_ptr<Database> openDatabase(const QString &name, int options = 0, bool readOnly = false,
                                           const QString &connect = QString());

protected:
    ErrorListPtr m_errors;
};

// A connection kept open but not worked in (its file stays signed as in use)
// takes no part in its workspace's transactions while `aside`: a transaction
// locks only the databases it writes. Taken back inside a transaction, it
// joins it. A connection already in a transaction stays in it.
void setAsideFromTransactions(Database &database, bool aside);

// The program's engine. Created on first use (SQLite backend); tests install
// their own. installEngine returns the previous one.
Engine &engine();
std::unique_ptr<Engine> installEngine(std::unique_ptr<Engine> e);
std::unique_ptr<Engine> createDefaultEngine();

// Installs an engine for the lifetime of the object and restores the previous.
class ScopedEngine {
public:
    explicit ScopedEngine(std::unique_ptr<Engine> e) : m_previous(installEngine(std::move(e))) {}
    ~ScopedEngine() { installEngine(std::move(m_previous)); }
    ScopedEngine(const ScopedEngine &) = delete;
    ScopedEngine &operator=(const ScopedEngine &) = delete;

private:
    std::unique_ptr<Engine> m_previous;
};

}  // namespace db
