/*
 * Supplies the program's texts, messages, menu captions and lookup tables from a SQLite database,
 * in the language named in the INI file. InitLanguage sets the folder and language and loads the
 * numbered screen and print texts into memory, so the text and list routines answer from there
 * without touching the database. Messages, menus, help and the other tables are read on demand:
 * OpenLanguageDB opens the one named connection, a query runs, and CloseLanguageRecordset ends the
 * use. Folder, language, connection mode, range rows and caches sit in one shared State, so a call
 * can affect what a later one sees. Column names that depend on the language are checked against
 * the table before they enter a statement.
 */
#include "util/LanguageBas.h"

#include "platform/grid/SpreadGrid.h"

#include <algorithm>
#include <utility>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <optional>
#include <sqlite3.h>

#include "platform/ui/ExitService.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Strings.h"
#include "platform/win/Environment.h"
#include "platform/win/Paths.h"
#include "util/Global.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/ShellServices.h"
#include "util/VBToolsGlobals.h"
#include "util/VBToolsIni.h"

namespace LanguageBas {

namespace {

// A connection name of its own keeps this database apart from the default connection of the Qt SQL
// classes; opening, closing and removing it here leaves other connections alone.
const QString kConnection = QStringLiteral("meravo_language");
// Limit for one "|" list: itemOf returns nothing beyond it, and FillListFromText uses it when the
// caller gives 0 as the maximum.
constexpr int kMaxListItems = 50;

// Either part may be empty: GetText then falls back on the print text, and GetPrintText on a
// shortened screen text.
struct TextEntry {
    QString screen, print;
};

// One row of the text table, used both for the texts loaded at start and for the rows of the range
// reader.
struct TextRangeRow {
    int recid = 0;
    TextEntry text;
};

// Lives as long as the program. InitLanguage renews the folder and the language settings but
// leaves the four cached tables at the end as they are, so a change in those tables shows only
// after a restart.
struct State {
    QString folder;  // ends in "/"
    bool open = false;
    // Has a meaning only while open is true; openWritable looks at it to decide whether the
    // connection must be opened again.
    bool readOnly = true;
    // Serves as a column name as it stands (messages, menus) and as the front part of one (texts,
    // help); see GetLanguageColumn.
    QString language = QStringLiteral("German");
    // Makes the CONST column stand in for both the screen and the print text, so the loaded texts
    // come from there whatever the language.
    bool showConst = false;
    // When true, CloseLanguageRecordset drops the whole connection after each use, and the next
    // read opens it again.
    bool closeAfterUse = false;
    // The rows 0 to count that the table has, by record number. Screen and
    // print text are kept apart: joined by "||", a list text ending in "|"
    // would lose the border between them. Only the rows present are held:
    // the numbers are sparse, and a slot for each would be built and freed
    // at every start.
    QList<TextRangeRow> texts;
    // Symbol of the message GetMsgText read last, held to 0..4; the ShowMsg routines take it from
    // here straight after reading the text.
    int lastSymbol = 0;
    bool flag = false;
    // The range reader keeps its rows between calls, as a recordset would.
    QList<TextRangeRow> range;
    // Index into range; -1 stands before the first row, so that the first step forward lands on
    // row 0.
    int rangePos = -1;
    // In these four caches nullopt means not read yet. An empty list counts as read and is not
    // queried again.
    std::optional<QList<Country>> countries;
    std::optional<QList<ExportField>> exportFields;
    std::optional<QList<UserActivity>> activities;
    std::optional<QList<Variable>> variables;
};

// The static is built at the first call, so a routine called before InitLanguage finds the
// defaults above instead of unset data.
State &state()
{
    static State s;
    return s;
}

QSqlDatabase db()
{
    // The false keeps Qt from opening the connection by itself. Opening is left to OpenLanguageDB,
    // which sets the file and the mode and keeps state().open in step.
    return QSqlDatabase::database(kConnection, false);
}

// The database file inside the folder, found without regard to case; "" when
// there is none.
QString existingDBFile(const QString &folder)
{
    if (folder.isEmpty())
        return QString();
    const QString path = win::findPathNoCase(win::joinPath(win::nativePath(folder), QLatin1String(kLanguageDBName)));
    // A folder that happens to bear the database's name does not count as found.
    return QFileInfo(path).isFile() ? path : QString();
}

// The given folder, else the program folder, else the INI's Language
// folder: the first that holds the database.
QString languageFolder(const QString &folder)
{
    const QString first = win::withTrailingSeparator(
        folder.isEmpty() ? win::Environment::instance().programFolder() : folder);
    if (!existingDBFile(first).isEmpty())
        return first;
    // This last choice is returned without a look for the database in it; OpenLanguageDB makes
    // that check and returns false when the file is not there.
    return win::withTrailingSeparator(VBTools::GetIniDirectory(
        QStringLiteral("Directory"), QStringLiteral("Language"),
        vb::Variant(util::ShellServices::instance().folder(1)), QString(), true));
}

QString readIniText(const QString &section, const QString &key, const QString &defaultValue)
{
    return VBTools::ReadIni(section, key, vb::Variant(defaultValue)).toString();
}

sqlite3 *rawHandle();
QString quoted(const QString &identifier);

// Column names of a table of the open database, as stored. Straight from the
// catalogue where the connection offers its handle: the record of the query
// classes describes every column in full, and only the names are wanted.
QStringList columnsOf(const QString &table)
{
    QStringList names;
    if (sqlite3 *handle = rawHandle()) {
        const QByteArray sql = (QStringLiteral("PRAGMA table_info(") + quoted(table) + QLatin1Char(')')).toUtf8();
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 1)),
                                           sqlite3_column_bytes(statement, 1));
        }
        // Finalizing a null statement does nothing, so this line also serves the case where the
        // prepare failed.
        sqlite3_finalize(statement);
        return names;
    }
    const QSqlRecord record = db().record(table);
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

// The column as the table spells it, or nullopt when the table has no such
// column. Only names that pass here are ever put into a statement.
std::optional<QString> matchColumn(const QStringList &names, const QString &column)
{
    // An empty name, as GetLanguageColumn gives for an unknown kind, never matches. The table's
    // own spelling is returned, so "german" in the INI file finds a column "German".
    if (column.isEmpty())
        return std::nullopt;
    for (const QString &name : names)
        if (name.compare(column, Qt::CaseInsensitive) == 0)
            return name;
    return std::nullopt;
}

std::optional<QString> checkedColumn(const QString &table, const QString &column)
{
    if (column.isEmpty())
        return std::nullopt;
    return matchColumn(columnsOf(table), column);
}

// The screen and the print column of the text table, read from one look at its columns.
std::pair<std::optional<QString>, std::optional<QString>> textColumns()
{
    const QStringList names = columnsOf(QStringLiteral("Language"));
    return {matchColumn(names, GetLanguageColumn(1)), matchColumn(names, GetLanguageColumn(2))};
}

// Doubles quotes inside the name, so that a"b becomes "a""b" and stays one identifier. The
// replacement works on a copy, since the argument is const.
QString quoted(const QString &identifier)
{
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

// The number alone decides the table: 20000 is read from APPMSG, 20001 to 30000 from TOOLSMSG, and
// 30001 upwards from USERHELPMSG. SetUserHelpText relies on the same upper border when it writes.
QString messageTable(int n)
{
    if (n >= 30001)
        return QStringLiteral("USERHELPMSG");
    if (n < 20001)
        return QStringLiteral("APPMSG");
    return QStringLiteral("TOOLSMSG");
}

QString missingMessage(int n)
{
    return QStringLiteral("MSG Status : ") + QString::number(n);
}

// Opens the database writable: a read-only connection is closed and opened
// again for writing.
bool openWritable()
{
    // OpenLanguageDB is content with any open connection, whatever its mode, so a read-only one
    // has to be closed first. Closing also drops the rows of the range reader.
    if (state().open && state().readOnly)
        CloseLanguageDB();
    return OpenLanguageDB(false, false);
}

// Runs a SELECT with bound values; false when it cannot run.
bool select(QSqlQuery &query, const QString &sql, const QVariantList &values = {})
{
    // Must be set before the query runs. The rows can then only be walked with next(), which is
    // how the readers here use them; Qt need not keep earlier rows. The values are bound to the
    // question marks in list order.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return false;
    for (const QVariant &v : values)
        query.addBindValue(v);
    return query.exec();
}

QString textOf(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

// The SQLite handle under the open connection, or null when the driver
// offers none.
sqlite3 *rawHandle()
{
    const QSqlDatabase database = db();
    // The variant's type name is compared before the cast, because a driver may offer a handle of
    // another kind. The handle belongs to the Qt connection: it must not be closed here nor kept
    // past CloseLanguageDB.
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// The text as the file stores it (UTF-8), decoded here: SQLite's own
// conversion to UTF-16 costs more than the decoding.
QString columnText(sqlite3_stmt *statement, int column)
{
    // The type is asked first because fetching a value as text may convert it and make the type
    // unreliable. The byte count is fetched after the text for a like reason: it then counts the
    // bytes of the UTF-8 form.
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return QString();
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

// The screen and print texts below `count`, by record number. The start
// reads thousands of rows: they go straight through the connection's
// handle, past the per-value cost of the query classes.
bool readTexts(QList<TextRangeRow> &texts, qint32 count, const QString &screen, const QString &print)
{
    // With count 3 the statement yields records below 3. Both column names go in through one arg
    // call, so a percent sign in the first name is not taken for the place of the second. The
    // ascending order is needed by keep below and by the binary search in entry.
    const QString sql = QStringLiteral("SELECT RECID, %1, %2 FROM Language WHERE RECID < ? ORDER BY RECID ASC")
                            .arg(quoted(screen), quoted(print));
    // Stores a row's texts; false ends the read (past `count`). A number read
    // twice keeps its last row.
    auto keep = [&texts, count](qint64 recid, const auto &entry) {
        // The texts arrive as a callable, so they are fetched and decoded only for a row that is
        // kept.
        if (recid > count)
            return false;
        if (recid < 0)
            return true;
        // Sorted rows put equal numbers next to each other, so a look at the last entry finds
        // every duplicate. The list thus stays strictly ascending, with one entry for each number.
        if (!texts.isEmpty() && texts.last().recid == int(recid))
            texts.last().text = entry();
        else
            texts.append({int(recid), entry()});
        return true;
    };
    if (sqlite3 *handle = rawHandle()) {
        sqlite3_stmt *statement = nullptr;
        // The length is given in bytes, hence the factor for the two-byte QChar.
        if (sqlite3_prepare16_v2(handle, sql.utf16(), int(sql.size() * sizeof(QChar)), &statement, nullptr) !=
            SQLITE_OK) {
            sqlite3_finalize(statement);
            return false;
        }
        sqlite3_bind_int64(statement, 1, count);
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW &&
               keep(sqlite3_column_int64(statement, 0), [statement] {
                   return TextEntry{columnText(statement, 1), columnText(statement, 2)};
               })) {
        }
        sqlite3_finalize(statement);
        // SQLITE_ROW remains when keep ended the loop, SQLITE_DONE when the rows ran out; any
        // other code is a read error. The list may then hold part of the rows, so the caller must
        // use it only on true.
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    }
    QSqlQuery query(db());
    if (!select(query, sql, {int(count)}))
        return false;
    while (query.next() && keep(query.value(0).toLongLong(), [&query] {
               return TextEntry{textOf(query.value(1)), textOf(query.value(2))};
           })) {
    }
    return true;
}

// The list text of a list argument: a number stands for its screen text (or,
// with print, its print text).
QString listText(const vb::Variant &list, bool print)
{
    // A number is resolved through the loaded texts at each call; anything else is taken as the
    // list itself.
    if (list.isNumberType()) {
        const int n = list.toLong();
        return print ? GetPrintText(n) : GetText(n);
    }
    return list.toString();
}

// The items of a "|" list; a missing final "|" is supplied, so "A|B" and
// "A|B|" both hold two items, and empty items in between are kept.
QStringList listItems(const QString &list)
{
    if (list.isEmpty())
        return {};
    // Only one empty item at the end is dropped: "A||" splits into "A", "" and "", and keeps "A"
    // and "".
    QStringList items = list.split(QLatin1Char('|'));
    if (items.last().isEmpty())
        items.removeLast();
    return items;
}

QString itemOf(const QString &list, int n)
{
    // Counts from 1: item 2 of "A|B|" is "B". Zero, a negative number, a number past the limit or
    // one past the end of the list gives an empty text.
    if (n < 1 || n > kMaxListItems)
        return QString();
    const QStringList items = listItems(list);
    return n <= items.size() ? items.at(n - 1) : QString();
}

QString removeFirst(QString text, const QString &part)
{
    const int at = text.indexOf(part);
    if (at >= 0)
        text.remove(at, part.size());
    return text;
}

// Callers return right after this call, so they do not depend on it ending the program on the
// spot.
void endProgram()
{
    ui::ExitService::instance().exitProgram(1);
}

}  // namespace

// ---- Opening and loading ----

void InitLanguage(qint16 count, const QString &, const QString &, const QString &folder, bool closeAfterUse)
{
    State &s = state();
    const QString programFolder = win::withTrailingSeparator(win::Environment::instance().programFolder());
    const QString databaseFolder = util::ShellServices::instance().folder(1);
    s.folder = languageFolder(folder);
    s.closeAfterUse = closeAfterUse;
    // A connection still open from before would be reused by OpenLanguageDB, old file and all;
    // closing it makes the new folder take effect.
    CloseLanguageDB();
    s.language = readIniText(QStringLiteral("System"), QStringLiteral("Language"), QStringLiteral("German")).trimmed();
    s.showConst = readIniText(QStringLiteral("System"), QStringLiteral("LanguageShowConst"), QStringLiteral("0")) ==
                  QLatin1String("1");
    // With no count only the settings are renewed: texts loaded earlier stay, the database is not
    // opened, and a missing file is not reported here.
    if (count <= 0)
        return;

    // A missing file and a failed open both end here. For a failed open OpenLanguageDB has already
    // shown the SQLite error, as showError is true; for a missing file this box is the only one.
    if (!OpenLanguageDB(true, true)) {
        const QString text =
            QStringLiteral("Die Datenbank für das Sprachenmodul wurde nicht gefunden. Bitte prüfen Sie, ob die Datei ") +
            QStringLiteral("\n\n") + vb::UCase(GetLanguageDBPath()) + QStringLiteral("\n\n") +
            QStringLiteral("vorhanden ist und der Zugriff möglich ist. Unterstütz werden folgende Pfade: ") +
            QStringLiteral("\n\n") + programFolder + QStringLiteral("\n") + databaseFolder + QStringLiteral("\n") +
            QStringLiteral("oder Language Eintrag in INI Datei.");
        ui::MessageService::instance().show(text, ProgramTitle(), ui::Critical | ui::OkOnly);
        endProgram();
        return;
    }

    // Needs the language and showConst set above, since they make up the column names. A language
    // in the INI file without matching columns ends in the message below.
    const auto [screen, print] = textColumns();
    QList<TextRangeRow> texts;
    bool ok = screen && print;
    if (ok)
        ok = readTexts(texts, count, *screen, *print);
    if (!ok) {
        ui::MessageService::instance().show(QStringLiteral("Please check your language input: ") + s.language,
                                            ProgramTitle(), ui::Critical | ui::OkOnly);
        CloseLanguageDB();
        endProgram();
        return;
    }
    // The loaded texts are replaced only after the whole read succeeded; a failure leaves the
    // former ones in place.
    s.texts = texts;
    CloseLanguageRecordset();
}

// Returns true for any open connection without regard to readOnly, so a routine that writes must
// go through openWritable. A missing file returns false without a box even with showError; the box
// is for a file that is there but cannot be opened or read.
bool OpenLanguageDB(bool readOnly, bool showError)
{
    State &s = state();
    if (s.open)
        return true;
    // A message shown before start-up has loaded the texts (a failed open of
    // the start database, a protocol that cannot be written) still finds them.
    if (existingDBFile(s.folder).isEmpty())
        s.folder = languageFolder(QString());
    const QString file = existingDBFile(s.folder);
    if (file.isEmpty())
        return false;

    {
        // The inner block matters: database and probe must be gone before removeDatabase runs
        // below, or Qt warns that the connection is still in use. An existing connection of this
        // name is taken up again instead of being added twice.
        QSqlDatabase database = QSqlDatabase::contains(kConnection)
                                    ? QSqlDatabase::database(kConnection, false)
                                    : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
        database.setDatabaseName(file);
        // The timeout lets SQLite wait up to 5000 milliseconds for a lock held by another
        // connection before it reports the database as busy.
        database.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000")
                                            : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        QSqlError error;
        if (database.open()) {
            // SQLite opens any file lazily; reading its catalogue proves it is a database.
            QSqlQuery probe(database);
            if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
                error = probe.lastError();
        } else {
            error = database.lastError();
        }
        if (!error.isValid()) {
            s.open = true;
            s.readOnly = readOnly;
            return true;
        }
        // After a failure nothing stays registered: the connection is closed here and removed
        // below, so the next attempt begins afresh.
        database.close();
        if (showError) {
            const QString number = error.nativeErrorCode().isEmpty() ? QStringLiteral("0") : error.nativeErrorCode();
            const QString description = error.text().trimmed();
            ui::MessageService::instance().show(QStringLiteral("Error=") + number + QStringLiteral(", ") + description,
                                                ProgramTitle(), ui::Exclamation | ui::OkOnly);
        }
    }
    QSqlDatabase::removeDatabase(kConnection);
    return false;
}

// Ends one use of the database. It empties the range as well, so the rows from OpenTextRange last
// only until some other routine, GetMsgText for example, ends its own read here. Query objects on
// the connection should be out of scope by then, because closeAfterUse may remove it.
void CloseLanguageRecordset()
{
    State &s = state();
    s.range.clear();
    s.rangePos = -1;
    if (s.closeAfterUse)
        CloseLanguageDB();
}

void CloseLanguageDB()
{
    State &s = state();
    s.range.clear();
    s.rangePos = -1;
    s.open = false;
    // May be called with nothing open; the test avoids asking Qt for an unknown connection. The
    // inner block lets the local handle go before the connection is removed.
    if (QSqlDatabase::contains(kConnection)) {
        {
            QSqlDatabase database = QSqlDatabase::database(kConnection, false);
            database.close();
        }
        QSqlDatabase::removeDatabase(kConnection);
    }
}

bool IsLanguageDBOpen()
{
    return state().open;
}

// For the language "German" the kinds 0 to 3 give German, GermanSCR, GermanPRN and GermanHLP. With
// showConst the kinds 1 and 2 both give CONST. The name is only composed here; whether a table has
// such a column is for matchColumn to tell.
QString GetLanguageColumn(qint16 kind)
{
    const State &s = state();
    switch (kind) {
    case 0:
        return s.language;
    case 1:
        return s.showConst ? QStringLiteral("CONST") : s.language + QStringLiteral("SCR");
    case 2:
        return s.showConst ? QStringLiteral("CONST") : s.language + QStringLiteral("PRN");
    case 3:
        return s.language + QStringLiteral("HLP");
    default:
        return QString();
    }
}

QString GetLanguageName()
{
    return state().language;
}

// Put together from the folder and the fixed name, for display: the file need not exist, and its
// case on disk may differ.
QString GetLanguageDBPath()
{
    return state().folder + QLatin1String(kLanguageDBName);
}

// ---- Screen and print texts ----

namespace {
// The loaded entry n; an empty one outside the table.
TextEntry entry(int n)
{
    const QList<TextRangeRow> &texts = state().texts;
    // Relies on the ascending numbers readTexts leaves. With the records 1, 4 and 9, a search for
    // 5 stops at 9, whose number differs, so the result is an empty entry.
    const auto it = std::lower_bound(texts.cbegin(), texts.cend(), n,
                                     [](const TextRangeRow &row, int recid) { return row.recid < recid; });
    return it != texts.cend() && it->recid == n ? it->text : TextEntry{};
}
}  // namespace

QString GetText(int n)
{
    const TextEntry e = entry(n);
    return e.screen.isEmpty() ? e.print : e.screen;
}

// Turns a caption into plain text: "&&" becomes "&", and the first single "&" is dropped as the
// accelerator mark. "Save && &Close" gives "Save & Close"; a further single "&" stays, so "&A&B"
// gives "A&B".
QString GetTextNoAccel(int n)
{
    const QString text = GetText(n);
    QString out;
    out.reserve(text.size());
    bool removed = false;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            // The pair is tested before the single mark; otherwise its first half would be taken
            // for the accelerator. The extra step of i passes over the second half.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
                continue;
            }
            if (!removed) {
                removed = true;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

QString GetPrintText(int n)
{
    TextEntry e = entry(n);
    if (!e.print.isEmpty())
        return e.print;
    // Without a print text the screen text is cut down: "- &New entry" loses "&", then "- ", then
    // its spaces, and ends as "Newentry". The "- " must go before the spaces, or its dash would
    // remain. The entry is a copy, so the loaded text is unchanged.
    return e.screen.remove(QLatin1Char('&')).remove(QLatin1String("- ")).remove(QLatin1Char(' '));
}

QString GetTextPlus(int n, const QString &text)
{
    return GetText(n) + text;
}

QString GetPrintTextPlus(int n, const QString &text)
{
    return GetPrintText(n) + text;
}

// A value that is not a number gives an empty text here, whereas listText would take it as the
// text itself.
QString GetTextOf(const vb::Variant &value, bool print)
{
    if (!value.isNumberType())
        return QString();
    return print ? GetPrintText(value.toLong()) : GetText(value.toLong());
}

// Removes only the first "&" and then the first "- ", and keeps the spaces: "- &Print all" gives
// "Print all".
QString GetTextPlain(int n)
{
    return removeFirst(removeFirst(GetText(n), QStringLiteral("&")), QStringLiteral("- "));
}

// ---- Messages ----

QString GetMsgText(int n)
{
    // The result can be shown in any case: a message that cannot be read comes back as "MSG Status
    // : " and its number, and the symbol is then 0.
    State &s = state();
    // A message that cannot be read carries no symbol of its own; it never
    // takes over the symbol of the message read before it.
    s.lastSymbol = 0;
    if (!OpenLanguageDB(true, false))
        return missingMessage(n);
    const QString table = messageTable(n);
    QString result = missingMessage(n);
    if (const auto column = checkedColumn(table, s.language)) {
        QSqlQuery query(db());
        // The table name is one of the three fixed ones and the column has been matched against
        // the table; the number is bound as a value.
        if (select(query, QStringLiteral("SELECT %1, Symbol FROM %2 WHERE RECID = ?").arg(quoted(*column), table),
                   {n})) {
            QList<std::pair<QString, int>> rows;
            while (query.next())
                rows.append({textOf(query.value(0)), query.value(1).isNull() ? 0 : query.value(1).toInt()});
            // Exactly one row is accepted. No row, or several with the same number, leaves the
            // status text in place.
            if (rows.size() == 1) {
                result = vb::Trim(rows.first().first);
                const int symbol = rows.first().second;
                // A stored value outside 0..4 is treated as no symbol, which keeps the sum in
                // MessageStyle in range.
                s.lastSymbol = symbol >= 0 && symbol <= 4 ? symbol : 0;
            }
        }
    }
    // The query above has left its block by now, so the connection can be removed when
    // closeAfterUse asks for it.
    CloseLanguageRecordset();
    return result;
}

QString GetMsgTextVar(int n, const QString &text, const QString &text1, const QString &text2)
{
    const QString message = GetMsgText(n);
    // Matches <VAR>, <VAR1> and <VAR2> in upper or lower case; the captured digit, empty for the
    // first form, picks the value.
    static const QRegularExpression placeholder(QStringLiteral("<VAR([12]?)>"),
                                                QRegularExpression::CaseInsensitiveOption);
    // One pass over the message, so that a value holding a placeholder is
    // inserted as it stands.
    QString out;
    qsizetype last = 0;
    auto it = placeholder.globalMatch(message);
    while (it.hasNext()) {
        const auto match = it.next();
        const QString which = match.captured(1);
        const QString &value = which.isEmpty() ? text : which == QLatin1String("1") ? text1 : text2;
        out += message.mid(last, match.capturedStart() - last);
        // <VAR> is replaced even by an empty text, but <VAR1> and <VAR2> stay visible when their
        // value is empty: "Copy <VAR1> to <VAR2>" with only text1 = "a" gives "Copy a to <VAR2>".
        out += (which.isEmpty() || !value.isEmpty()) ? value : match.captured(0);
        last = match.capturedEnd();
    }
    out += message.mid(last);
    return out;
}

int LastMessageSymbol()
{
    return state().lastSymbol;
}

// A symbol the caller has put into buttons wins over the one stored with the message. Otherwise
// the stored one is added: symbol 3 with buttons 4 gives 3 * 16 + 4 = 52.
int MessageStyle(int symbol, int buttons)
{
    if (ui::symbolOf(buttons) != 0)
        return buttons;
    return symbol * 16 + buttons;
}

int ShowMsg(int n, int buttons)
{
    // The text is read in a statement of its own because GetMsgText also sets lastSymbol. Inside
    // the argument list below, the order of the two would not be fixed. ShowMsgVar and
    // ShowMsgDetail keep to the same order.
    const QString text = GetMsgText(n);
    return ui::MessageService::instance().show(text, ProgramTitle(), MessageStyle(state().lastSymbol, buttons));
}

int ShowMsgVar(int n, const QString &text, const QString &text1, const QString &text2, int buttons)
{
    const QString message = GetMsgTextVar(n, text, text1, text2);
    return ui::MessageService::instance().show(message, ProgramTitle(), MessageStyle(state().lastSymbol, buttons));
}

int ShowMsgDetail(int n, const QString &detail, int buttons)
{
    const QString message = GetMsgText(n) + QStringLiteral("\n\n") + detail;
    return ui::MessageService::instance().show(message, ProgramTitle(), MessageStyle(state().lastSymbol, buttons));
}

QString ProgramTitle()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Meravo") : name;
}

// ---- Texts as lists ----

QString GetListItem(const vb::Variant &list, int n, bool printText)
{
    return itemOf(listText(list, printText), n);
}

QString GetPlainListItem(const vb::Variant &list, int n)
{
    const QString text = list.isNumberType() ? GetTextPlain(list.toLong()) : list.toString();
    return itemOf(text, n);
}

// Bit 0 stands for the first item: "A|B|C" with mask 5 gives "A" and "C", each followed by a line
// break. With 32 bits in the mask no item after the 32nd can be chosen; the unsigned cast lets bit
// 31 of a negative mask count like the others.
QString GetFlaggedItems(const vb::Variant &list, qint32 mask)
{
    const QStringList items = listItems(listText(list, true));
    QString out;
    for (int i = 0; i < items.size() && i < kMaxListItems && i < 32; ++i)
        if (quint32(mask) & (1u << i))
            out += items.at(i) + QStringLiteral("\r\n");
    return out;
}

void FillListFromText(QWidget *listBox, const vb::Variant &list, qint32 max, bool emptyFirst, bool selectFirst)
{
    // The widget may be a list or a combo box; one of the two casts gives null. Any other widget,
    // or null, is left alone.
    auto *listWidget = qobject_cast<QListWidget *>(listBox);
    auto *combo = qobject_cast<QComboBox *>(listBox);
    if (!listWidget && !combo)
        return;
    auto count = [&] { return listWidget ? listWidget->count() : combo->count(); };
    auto add = [&](const QString &item) {
        if (listWidget)
            listWidget->addItem(item);
        else
            combo->addItem(item);
    };
    if (listWidget)
        listWidget->clear();
    else
        combo->clear();
    if (max == 0)
        max = kMaxListItems;
    // The blank entry counts towards the maximum: with max 3 the widget gets it and two items of
    // the list. A negative max leaves the widget cleared.
    if (emptyFirst && max > 0)
        add(QString());
    for (const QString &item : listItems(listText(list, false))) {
        if (count() >= max)
            break;
        add(item);
    }
    if (selectFirst && max > 0 && count() > 0) {
        if (listWidget)
            listWidget->setCurrentRow(0);
        else
            combo->setCurrentIndex(0);
    }
}

QString CellComboListText(const vb::Variant &list, const QString &removeItem, qint16 max)
{
    QString text = listText(list, false).replace(QLatin1Char('|'), QLatin1Char('\t'));
    // Cuts behind the tab number max: "A|B|C|" with max 2 becomes "A", tab, "B", tab. With fewer
    // tabs than that the search ends at -1 and the text stays whole; a max of 0 or below sets no
    // limit.
    if (max > 0) {
        int at = -1;
        for (int i = 0; i < max; ++i) {
            at = text.indexOf(QLatin1Char('\t'), at + 1);
            if (at < 0)
                break;
        }
        if (at >= 0)
            text.truncate(at + 1);
    }
    if (!removeItem.isEmpty()) {
        // Only a whole item goes: a tab in front (so never the first item) and
        // a tab or the end behind, lest "B" cut into "BC".
        const QString needle = QLatin1Char('\t') + removeItem;
        // After a removal the search goes on at the same place, where the next item's tab has
        // moved up, so two equal items in a row both go. For "A", "B", "BC", "B" and removeItem
        // "B", the text left holds "A" and "BC". As the cut to max came first, a removed item is
        // not made up for by a later one.
        qsizetype at = 0;
        while ((at = text.indexOf(needle, at)) >= 0) {
            const qsizetype end = at + needle.size();
            if (end == text.size() || text.at(end) == QLatin1Char('\t'))
                text.remove(at, needle.size());
            else
                at = end;
        }
    }
    return text;
}

void SetCellComboList(grid::SpreadGrid *grid, int col, int row, const vb::Variant &list, const QString &removeItem,
                      qint16 max)
{
    if (!grid)
        return;
    // Column and row come first, as they choose the cell that the type and the list below are
    // meant for.
    grid->setCol(col);
    grid->setRow(row);
    grid->setCellType(grid::CellTypeComboBox);
    grid->setTypeComboBoxList(CellComboListText(list, removeItem, max));
}

// ---- Menus ----

void TranslateMenus(QWidget *form)
{
    if (!form)
        return;
    const qint16 program = VBTools::GetGlobalValue(VBTools::GVProduktID).toInt();
    // A menu item is a named action, or a named menu through its own action.
    QList<std::pair<QObject *, QAction *>> items;
    // All items are collected before any caption changes. The first object of a pair carries the
    // name and the index for the lookup, the second takes the caption; for a menu these are two
    // different objects.
    for (QAction *action : form->findChildren<QAction *>())
        items.append(std::make_pair(static_cast<QObject *>(action), action));
    for (QMenu *menu : form->findChildren<QMenu *>())
        items.append(std::make_pair(static_cast<QObject *>(menu), menu->menuAction()));
    for (const auto &[item, action] : items) {
        const QString name = item->objectName();
        // Without a name there is no key to look up. Separators and hidden entries keep what they
        // have.
        if (name.isEmpty() || action->isSeparator() || !action->isVisible())
            continue;
        // An item without this property gives 0, so single entries are looked up under index 0.
        const int index = item->property("index").toInt();
        const QString suffix =
            name.compare(QLatin1String("MENUTOP"), Qt::CaseInsensitive) == 0 ? QStringLiteral("   ") : QString();
        const QString caption = GetMenuText(program, form->objectName(), name, index, suffix);
        // An entry without a translation keeps the caption it already has.
        if (!caption.isEmpty())
            action->setText(caption);
    }
    // GetMenuText leaves the connection open, so the whole loop shares one; the use is ended once,
    // here.
    CloseLanguageRecordset();
}

QString GetMenuText(qint16 program, const QString &formName, const QString &menuName, int index, const QString &suffix)
{
    if (!OpenLanguageDB(true, true))
        return QString();
    const auto column = checkedColumn(QStringLiteral("MENUTABLE"), state().language);
    if (!column)
        return QString();
    QSqlQuery query(db());
    // Form and menu names are turned to upper case, so the table has to hold them that way. INDEX
    // is a keyword in SQL and needs its quotes. No row or a NULL caption gives an empty text
    // without the suffix, which TranslateMenus takes as no translation.
    if (!select(query,
                QStringLiteral("SELECT %1 FROM MENUTABLE WHERE PROGRAMM = ? AND CARDNAME = ? AND MENUNAME = ? AND "
                               "\"INDEX\" = ?")
                    .arg(quoted(*column)),
                {int(program), vb::UCase(formName), vb::UCase(menuName), index}) ||
        !query.next() || query.value(0).isNull())
        return QString();
    return query.value(0).toString() + suffix;
}

// ---- Version display and print-field record ----

void ShowLanguageVersion(QLabel *description, QLabel *value)
{
    if (!description || !value || !OpenLanguageDB(true, true))
        return;
    QString version;
    {
        QSqlQuery query(db());
        // "NV" appears when the table cannot be read; with no row or more than one the version
        // stays empty. The query's own block ends before the connection may be closed.
        if (!select(query, QStringLiteral("SELECT Version FROM Version"))) {
            version = QStringLiteral("NV");
        } else {
            QList<QVariant> rows;
            while (query.next())
                rows.append(query.value(0));
            if (rows.size() == 1)
                version = QString::number(qRound64(rows.first().toDouble()));
        }
    }
    CloseLanguageRecordset();
    description->setText(description->text() + QStringLiteral("\n") + GetText(2014) + QStringLiteral(" \n") +
                         QStringLiteral("Version\n") + GetText(1025) + QStringLiteral(" \n"));
    QString values = value->text() + QStringLiteral("\n\n\n") + version + QStringLiteral("\n");
    // With closeAfterUse the call above has just closed the connection, and the path is left out.
    // GetText does not mind, as it reads from memory.
    if (IsLanguageDBOpen())
        values += vb::UCase(GetLanguageDBPath());
    value->setText(values);
}

void LogPrintField(qint16 classNumber, const QString &field, const QString &type)
{
    const qint32 application = GLOBAL::ProjektDefaults().AppIdentifier;
    // Does nothing outside developer mode or without a positive application number, so the
    // database is then not opened for writing.
    if (!util::ShellServices::instance().developerMode() || application <= 0)
        return;
    if (!openWritable())
        return;
    const QString name = vb::Trim(field);
    const QString now = win::Clock::instance().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Class 7 becomes "007|". The fixed width keeps the search below exact for numbers up to 999:
    // a bare "7|" would also be found inside "17|".
    const QString classTag = QStringLiteral("%1|").arg(classNumber, 3, 10, QLatin1Char('0'));
    const QString appTag = QStringLiteral("%1|").arg(application, 3, 10, QLatin1Char('0'));
    QSqlDatabase database = db();
    QSqlQuery query(database);
    QList<std::pair<qint64, std::pair<QString, QString>>> rows;
    if (select(query, QStringLiteral("SELECT rowid, CLASSES, APPLICATION FROM PRNFIELDS WHERE FIELD = ?"), {name}))
        while (query.next())
            rows.append({query.value(0).toLongLong(), {textOf(query.value(1)), textOf(query.value(2))}});
    // Releases the finished read before the write on the same connection begins.
    query.finish();
    QString classes, applications;
    qint64 rowid = -1;
    if (rows.size() == 1) {
        rowid = rows.first().first;
        classes = rows.first().second.first;
        applications = rows.first().second.second;
    }
    // A tag is added only when the list lacks it, so repeated calls for the same class and
    // application do not lengthen the lists.
    if (!classes.contains(classTag))
        classes += classTag;
    if (!applications.contains(appTag))
        applications += appTag;
    QSqlQuery write(database);
    if (rowid < 0) {
        write.prepare(QStringLiteral("INSERT INTO PRNFIELDS (FIELD, TYP, FIRSTUPDATE, LASTUPDATE, CLASSES, "
                                     "APPLICATION) VALUES (?, ?, ?, ?, ?, ?)"));
        for (const QVariant &v : {QVariant(name), QVariant(type), QVariant(now), QVariant(now), QVariant(classes),
                                  QVariant(applications)})
            write.addBindValue(v);
    } else {
        // FIRSTUPDATE is left out on purpose of the statement's job: it keeps the time of the
        // insert, while LASTUPDATE moves on. The values below are bound in the order of the
        // question marks.
        write.prepare(QStringLiteral("UPDATE PRNFIELDS SET TYP = ?, LASTUPDATE = ?, CLASSES = ?, APPLICATION = ? "
                                     "WHERE rowid = ?"));
        for (const QVariant &v : {QVariant(type), QVariant(now), QVariant(classes), QVariant(applications),
                                  QVariant(rowid)})
            write.addBindValue(v);
    }
    write.exec();
    CloseLanguageRecordset();
}

// ---- Further tables ----

namespace {
// Opens the database for a read of the uncalled routines: as GetMsgText does,
// without an error box.
bool openForRead()
{
    return OpenLanguageDB(true, false);
}
}  // namespace

QString GetHelpText(const QString &statement)
{
    // Only a query may run here; the connection is shared with every reader.
    if (!vb::Trim(statement).startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) || !openForRead())
        return QString();
    QString result;
    {
        QSqlQuery query(db());
        if (select(query, statement) && query.next()) {
            // The caller's statement must itself select the help column of the current language,
            // GermanHLP for example. It is found by name in the result; without it, or without a
            // row, the text is empty. Only the first row is looked at.
            const int column = query.record().indexOf(GetLanguageColumn(3));
            if (column >= 0)
                result = textOf(query.value(column));
        }
    }
    CloseLanguageRecordset();
    return result;
}

bool SetUserHelpText(int n, const QString &text)
{
    // The same border as in messageTable, so a text stored here is the one GetMsgText reads for
    // that number.
    if (n < 30001 || !openWritable())
        return false;
    const auto column = checkedColumn(QStringLiteral("USERHELPMSG"), state().language);
    bool ok = false;
    if (column) {
        QSqlQuery query(db());
        ok = query.prepare(QStringLiteral("UPDATE USERHELPMSG SET %1 = ? WHERE RECID = ?").arg(quoted(*column)));
        query.addBindValue(text);
        query.addBindValue(n);
        ok = ok && query.exec();
        // No row was touched, so the number is new and is inserted with symbol 0. An update, in
        // contrast, leaves the symbol of the existing row as it is.
        if (ok && query.numRowsAffected() == 0) {
            ok = query.prepare(
                QStringLiteral("INSERT INTO USERHELPMSG (RECID, %1, Symbol) VALUES (?, ?, 0)").arg(quoted(*column)));
            query.addBindValue(n);
            query.addBindValue(text);
            ok = ok && query.exec();
        }
    }
    CloseLanguageRecordset();
    return ok;
}

int OpenTextRange(int first, int count)
{
    State &s = state();
    // The old rows go first, so that a failed call leaves an empty range and not the rows of the
    // call before.
    s.range.clear();
    s.rangePos = -1;
    if (count <= 0 || !openForRead())
        return 0;
    const auto [screen, print] = textColumns();
    if (!screen || !print)
        return 0;
    QSqlQuery query(db());
    // With first 100 and count 10 the records 100 to 109 are read. The sum is formed in 64 bits,
    // since it could overflow an int.
    if (select(query,
               QStringLiteral("SELECT RECID, %1, %2 FROM Language WHERE RECID >= ? AND RECID < ? ORDER BY RECID")
                   .arg(quoted(*screen), quoted(*print)),
               {first, qint64(first) + count}))
        while (query.next())
            s.range.append({query.value(0).toInt(), {textOf(query.value(1)), textOf(query.value(2))}});
    // May be less than count, as numbers can be absent. The use is not ended with
    // CloseLanguageRecordset here, because that would empty the range just filled.
    return int(s.range.size());
}

QString ReadTextRange(int n, int which)
{
    State &s = state();
    which = qBound(1, which, 2);
    // Zero means the next row; any other number is searched for, and a following 0 goes on from
    // there. A failed search leaves -1, so the next 0 starts again at the first row. An empty
    // result may mean the end of the range or an empty text.
    if (n == 0) {
        ++s.rangePos;
    } else {
        s.rangePos = -1;
        for (int i = 0; i < s.range.size(); ++i)
            if (s.range.at(i).recid == n) {
                s.rangePos = i;
                break;
            }
    }
    if (s.rangePos < 0 || s.rangePos >= s.range.size())
        return QString();
    const TextRangeRow &row = s.range.at(s.rangePos);
    return which == 1 ? row.text.screen : row.text.print;
}

namespace {
// The first row of a read as the routines without caller make it (opened as
// GetMsgText does, the read ended afterwards); nullopt without a row.
std::optional<QVariantList> firstRow(const QString &sql, const QVariantList &values)
{
    if (!openForRead())
        return std::nullopt;
    // The values are copied out while the query still stands on its row; after the block it is
    // gone and the connection may be closed.
    std::optional<QVariantList> row;
    {
        QSqlQuery query(db());
        if (select(query, sql, values) && query.next()) {
            row = QVariantList();
            for (int i = 0; i < query.record().count(); ++i)
                row->append(query.value(i));
        }
    }
    CloseLanguageRecordset();
    return row;
}

QString stdTextColumn(int n, const QString &type, const QString &column)
{
    // The column goes into the statement as it is, so callers must pass only fixed names, as the
    // two below do. LIKE ignores the case of ASCII letters and reads "%" and "_" in type as
    // wildcards.
    const auto row = firstRow(QStringLiteral("SELECT %1 FROM STDTEXTE WHERE TYP LIKE ? AND RECID = ?").arg(column),
                              {type, n});
    return row ? textOf(row->at(0)) : QString();
}

// The postcode as a number; nullopt for a text that is not one.
std::optional<qint64> zipNumber(const QString &zip)
{
    bool ok = false;
    // Compared as a number, "01067" and "1067" are the same postcode; a text with letters in it,
    // such as "D-1067", gives nullopt and no query is run.
    const qint64 value = vb::Trim(zip).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Runs the statement once and keeps the rows that `make` turns into entries.
template <typename T, typename Make>
const QList<T> &loadOnce(std::optional<QList<T>> &cache, const QString &sql, Make make)
{
    // The cache is a member of State, so the returned reference stays usable after the call. The
    // query has a block of its own, which ends before the connection may be closed.
    if (!cache) {
        QList<T> rows;
        if (openForRead()) {
            {
                QSqlQuery query(db());
                if (select(query, sql))
                    while (query.next())
                        rows.append(make(query));
            }
            CloseLanguageRecordset();
        }
        cache = rows;
    }
    return *cache;
}
}  // namespace

QString GetStdText(int n, const QString &type)
{
    return stdTextColumn(n, type, QStringLiteral("STDTEXT"));
}

QString GetStdTextMemo(int n, const QString &type)
{
    return stdTextColumn(n, type, QStringLiteral("STDTEXTMEMO"));
}

qint32 GetDistrict(const QString &zip)
{
    const auto number = zipNumber(zip);
    const auto row = number ? firstRow(QStringLiteral("SELECT LKZ FROM RKIPLZ2LKZ WHERE PLZ = ?"), {*number})
                            : std::nullopt;
    // A text that is no number, a postcode without a row and a NULL district all give 0.
    return row ? row->at(0).toInt() : 0;
}

QString GetDistrictName(const QString &zip)
{
    const auto number = zipNumber(zip);
    // The join needs a row in both tables: a postcode whose district has no entry in LKZ gives an
    // empty text. Otherwise the result is number and name with "|" between them.
    const auto row = number ? firstRow(QStringLiteral("SELECT L.LKZ_NUMMER, L.LKZ_BEZEICH FROM RKIPLZ2LKZ P JOIN LKZ L "
                                                      "ON L.LKZ_NUMMER = P.LKZ WHERE P.PLZ = ?"),
                                       {*number})
                            : std::nullopt;
    return row ? row->at(0).toString() + QStringLiteral("|") + textOf(row->at(1)) : QString();
}

const QList<Country> &LoadCountries()
{
    // A NULL in LC_INVALID counts as 0, so only entries marked with another value are left out.
    // The lambda reads the fields by position and has to follow the order of the SELECT, as in the
    // other loaders below.
    return loadOnce(state().countries,
                    QStringLiteral("SELECT LC_ISO2, LC_ISO3, LC_BEZEICH FROM ISO3166 WHERE COALESCE(LC_INVALID, 0) = "
                                   "0 ORDER BY LC_BEZEICH"),
                    [](const QSqlQuery &q) {
                        return Country{textOf(q.value(0)), textOf(q.value(1)), textOf(q.value(2))};
                    });
}

const QList<ExportField> &LoadExportFields()
{
    return loadOnce(state().exportFields,
                    QStringLiteral("SELECT ID, Bezeich, DBID, Feld FROM EXPORTFELDER WHERE COALESCE(INVALID, 0) = 0 "
                                   "ORDER BY DBID, Bezeich"),
                    [](const QSqlQuery &q) {
                        return ExportField{q.value(0).toInt(), textOf(q.value(1)), q.value(2).toInt(),
                                           textOf(q.value(3))};
                    });
}

const QList<UserActivity> &LoadUserActivities()
{
    return loadOnce(state().activities,
                    QStringLiteral("SELECT UAC_RECID, UAC_BEZEICH, UAC_GERMAN, UAC_ENGLISH, UAC_DUTCH FROM "
                                   "USERACTIVITY ORDER BY UAC_RECID"),
                    [](const QSqlQuery &q) {
                        return UserActivity{q.value(0).toInt(), textOf(q.value(1)), textOf(q.value(2)),
                                            textOf(q.value(3)), textOf(q.value(4))};
                    });
}

const QList<Variable> &LoadVariables()
{
    return loadOnce(state().variables,
                    QStringLiteral("SELECT Code, Bezeich, Tabelle, Feld, KeyField FROM VARIABLEN WHERE "
                                   "COALESCE(INVALID, 0) = 0 ORDER BY Code"),
                    [](const QSqlQuery &q) {
                        return Variable{textOf(q.value(0)), textOf(q.value(1)), textOf(q.value(2)),
                                        textOf(q.value(3)), textOf(q.value(4))};
                    });
}

// Searches the cached list, so only the first call can reach the database. An unknown id gives a
// default entry, and so does a field marked invalid, since LoadExportFields leaves it out.
ExportField GetExportField(qint32 id)
{
    for (const ExportField &f : LoadExportFields())
        if (f.id == id)
            return f;
    return ExportField{};
}

QString GetSiteFile(const QString &fileName, int &status)
{
    // Set beforehand so that both failures, no database and a failed statement, report 2 with the
    // reason as the result. A file found gives 0 and its content; an unknown name gives 1 and an
    // empty text.
    status = 2;
    if (!openForRead())
        return QStringLiteral("Die Sprachdatenbank kann nicht geöffnet werden.");
    QString result;
    {
        QSqlQuery query(db());
        if (!select(query, QStringLiteral("SELECT FILECONTENT FROM KOMSRVSITE WHERE FILENAME = ?"), {fileName})) {
            result = query.lastError().text();
        } else if (query.next()) {
            status = 0;
            result = textOf(query.value(0));
        } else {
            status = 1;
        }
    }
    CloseLanguageRecordset();
    return result;
}

void SetLanguageFlag(bool value)
{
    state().flag = value;
}

}  // namespace LanguageBas
