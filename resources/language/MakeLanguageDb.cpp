// Builds the language database ("language.mdb", an SQLite file) from the
// reviewed text sources of this folder.
//
//   make_language_db <output> <source.tsv>...
//
// A source line holds five TAB-separated columns: table, number, text, symbol,
// note. Lines starting with "#" and blank lines are skipped. Every line is
// checked (known table, number in the table's range, no duplicate, symbol 0 to
// 4, only the placeholders <VAR>, <VAR1>, <VAR2>, a note saying where the row
// is used); any fault stops the build with the file and line named. The file
// is written under a temporary name and renamed, so a failed run never leaves
// a half-written database behind.

#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The language whose columns the sources fill.
constexpr const char *kLanguage = "German";

// One source line that has passed the checks in readSource. The text is already unescaped, and
// symbol stays 0 for rows outside the message tables. The note column is checked but not kept.
struct Row {
    std::string table;
    long number = 0;
    std::string text;
    int symbol = 0;
    std::string where;  // file:line, for error messages
};

// Keeps empty columns, so the result has one part more than the line has tabs: "a", tab, tab, "b"
// gives "a", "" and "b". The column count in readSource relies on this.
std::vector<std::string> splitTabs(const std::string &line)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true) {
        const auto tab = line.find('\t', start);
        if (tab == std::string::npos) {
            parts.push_back(line.substr(start));
            return parts;
        }
        parts.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

// \n, \t and \\ become a line break, a tab and a backslash; any other
// backslash stays as it is.
std::string unescape(const std::string &s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Reads the backslash and its follower as a pair and skips both, so two backslashes
        // followed by n give one backslash and the letter n, not a line break. A single backslash
        // at the end of the text has no follower and is kept.
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char c = s[i + 1];
            if (c == 'n' || c == 't' || c == '\\') {
                out += c == 'n' ? '\n' : c == 't' ? '\t' : '\\';
                ++i;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Takes digits alone, so signs, spaces and an empty column give no value; leading zeros pass, and
// "007" is 7.
std::optional<long> parseNumber(const std::string &s)
{
    // Nine digits are at most 999999999, which fits even a 32-bit long, so stol below cannot
    // throw.
    if (s.empty() || s.size() > 9)
        return std::nullopt;
    // The cast matters for bytes above 127, as in UTF-8 text: isdigit is undefined for negative
    // values other than EOF.
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    return std::stol(s);
}

// The range of numbers a table takes; messages are split by number.
bool numberFitsTable(const std::string &table, long n)
{
    if (table == "APPMSG")
        return n >= 1 && n <= 20000;
    if (table == "TOOLSMSG")
        return n >= 20001 && n <= 30000;
    if (table == "USERHELPMSG")
        return n >= 30001;
    if (table == "Language")
        return n >= 0 && n <= 32767;  // the text table is indexed by a 16-bit number
    if (table == "Version")
        return true;
    // Unknown table names end here, which makes this the check for the table column as well. Names
    // are compared with regard to case.
    return false;
}

// These three tables carry a symbol and share one number space; readSource and main both ask here.
// A new message table must also be added to numberFitsTable, schema and insertRows.
bool isMessageTable(const std::string &table)
{
    return table == "APPMSG" || table == "TOOLSMSG" || table == "USERHELPMSG";
}

// Placeholders are written <VAR>, <VAR1> or <VAR2> (the program finds them
// without regard to case); anything else that looks like one is a typo.
bool placeholdersValid(const std::string &text, std::string *bad)
{
    // The loose pattern finds candidates and the strict one judges them. "<var1>", "< VAR>" and
    // "<VAR3>" are all found by the first and refused by the second. Being static, the patterns
    // are compiled once, not for each row.
    static const std::regex any("<\\s*var[^>]*>", std::regex::icase);
    static const std::regex good("<VAR[12]?>");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), any); it != std::sregex_iterator(); ++it) {
        const std::string found = it->str();
        if (!std::regex_match(found, good)) {
            *bad = found;
            return false;
        }
    }
    return true;
}

// Appends the good rows and adds one to errors for each bad line, then goes on, so a single run
// reports the faults of all sources. The result is false only if the file cannot be opened; main
// goes by the error count instead.
bool readSource(const std::string &path, std::vector<Row> &rows, int &errors)
{
    // Binary mode gives the same bytes on every platform, which is why a carriage return at the
    // end of a line is removed by hand below.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << path << ": cannot be read\n";
        ++errors;
        return false;
    }
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The UTF-8 byte order mark has to go before the test for "#", or a comment on the first
        // line would be taken for data.
        if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        // A line holding just spaces is not empty in this sense and fails the column count below.
        if (line.empty() || line[0] == '#')
            continue;
        const std::string where = path + ":" + std::to_string(lineNo);
        auto fail = [&](const std::string &why) {
            std::cerr << where << ": " << why << "\n";
            ++errors;
        };
        // Split before unescaping, so a tab written as \t inside the text does not start a new
        // column.
        const auto cols = splitTabs(line);
        if (cols.size() != 5) {
            fail("expected 5 TAB-separated columns (table, number, text, symbol, note), found " +
                 std::to_string(cols.size()));
            continue;
        }
        Row row;
        row.table = cols[0];
        row.where = where;
        const auto number = parseNumber(cols[1]);
        if (!number) {
            fail("number '" + cols[1] + "' is not a whole number");
            continue;
        }
        row.number = *number;
        if (!numberFitsTable(row.table, row.number)) {
            fail("number " + cols[1] + " does not belong into table '" + row.table + "'");
            continue;
        }
        row.text = unescape(cols[2]);
        if (isMessageTable(row.table)) {
            const auto symbol = parseNumber(cols[3]);
            // An empty symbol column is a fault for messages, since parseNumber gives no value for
            // it. The upper limit is enough because negative numbers are not parsed.
            if (!symbol || *symbol > 4) {
                fail("symbol must be 0 to 4");
                continue;
            }
            row.symbol = int(*symbol);
        } else if (!cols[3].empty() && cols[3] != "0") {
            fail("only messages carry a symbol");
            continue;
        }
        // Messages may have an empty text; insertRows stores it as NULL.
        if (row.table == "Language" && row.text.empty()) {
            fail("text is empty");
            continue;
        }
        if (cols[4].find_first_not_of(' ') == std::string::npos) {
            fail("the note saying where the row is used is empty");
            continue;
        }
        std::string bad;
        if (!placeholdersValid(row.text, &bad)) {
            fail("unknown placeholder " + bad);
            continue;
        }
        rows.push_back(row);
    }
    return true;
}

// Owns the connection and closes it when it goes out of scope. Statements prepared through
// handle() must be finalized before that, because sqlite3_close refuses to close while any are
// left.
class Db {
public:
    // SQLite usually hands out a connection even when opening fails, so the destructor closes it
    // in either case; closing a null pointer does nothing.
    explicit Db(const std::string &path) { m_ok = sqlite3_open(path.c_str(), &m_db) == SQLITE_OK; }
    ~Db() { sqlite3_close(m_db); }
    bool ok() const { return m_ok; }
    // Runs one or more statements separated by semicolons and stops at the first that fails, which
    // lets schema() be passed as one string.
    bool exec(const std::string &sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::cerr << "sqlite: " << (error ? error : "?") << " in: " << sql << "\n";
            // The message was allocated by SQLite and must be released by its own function.
            sqlite3_free(error);
            return false;
        }
        return true;
    }
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
    bool m_ok = false;
};

// The language name is part of the column names, as in GermanSCR and GermanPRN. insertRows builds
// the same names, so change both together. Only Language, the three message tables and Version
// receive rows; the others stay empty, as does the HLP column.
std::string schema()
{
    const std::string L = kLanguage;
    std::ostringstream s;
    s << "CREATE TABLE Language (RECID INTEGER PRIMARY KEY, " << L << "SCR TEXT, " << L << "PRN TEXT, " << L
      << "HLP TEXT, CONST TEXT);\n";
    for (const char *t : {"APPMSG", "TOOLSMSG", "USERHELPMSG"})
        s << "CREATE TABLE " << t << " (RECID INTEGER PRIMARY KEY, " << L << " TEXT, Symbol INTEGER);\n";
    // INDEX is an SQL keyword and works as a column name only in quotes.
    s << "CREATE TABLE MENUTABLE (PROGRAMM INTEGER, CARDNAME TEXT, MENUNAME TEXT, \"INDEX\" INTEGER, " << L
      << " TEXT);\n"
      << "CREATE INDEX MENUTABLE_KEY ON MENUTABLE (PROGRAMM, CARDNAME, MENUNAME, \"INDEX\");\n"
      << "CREATE TABLE Version (Version INTEGER);\n"
      << "CREATE TABLE PRNFIELDS (FIELD TEXT, TYP TEXT, FIRSTUPDATE DATETIME, LASTUPDATE DATETIME, CLASSES TEXT, "
         "APPLICATION TEXT);\n"
      // Tables that only routines without a caller read; they exist so that
      // those routines find what they look for.
      << "CREATE TABLE STDTEXTE (TYP TEXT, RECID INTEGER, STDTEXT TEXT, STDTEXTMEMO TEXT);\n"
      << "CREATE TABLE RKIPLZ2LKZ (PLZ INTEGER, LKZ INTEGER);\n"
      << "CREATE TABLE LKZ (LKZ_NUMMER INTEGER, LKZ_BEZEICH TEXT);\n"
      << "CREATE TABLE ISO3166 (LC_ISO2 TEXT, LC_ISO3 TEXT, LC_BEZEICH TEXT, LC_INVALID INTEGER);\n"
      << "CREATE TABLE EXPORTFELDER (ID INTEGER, Bezeich TEXT, DBID INTEGER, Feld TEXT, INVALID INTEGER);\n"
      << "CREATE TABLE USERACTIVITY (UAC_RECID INTEGER, UAC_BEZEICH TEXT, UAC_GERMAN TEXT, UAC_ENGLISH TEXT, "
         "UAC_DUTCH TEXT);\n"
      << "CREATE TABLE VARIABLEN (Code TEXT, Bezeich TEXT, Tabelle TEXT, Feld TEXT, KeyField TEXT, INVALID "
         "INTEGER);\n"
      << "CREATE TABLE KOMSRVSITE (FILENAME TEXT, FILECONTENT TEXT);\n";
    return s.str();
}

// Splits "screen||print" into its two parts.
std::pair<std::string, std::string> screenAndPrint(const std::string &text)
{
    // The first pair of bars splits the text, and later ones stay in the print part: "a||b||c"
    // gives "a" and "b||c". Without bars the print part is empty and ends up as NULL.
    const auto bars = text.find("||");
    if (bars == std::string::npos)
        return {text, std::string()};
    return {text.substr(0, bars), text.substr(bars + 2)};
}

// Expects the tables to exist and a transaction to be open; main sees to both and commits only if
// this returns true. One statement per table is prepared and used again for all its rows.
bool insertRows(Db &db, const std::vector<Row> &rows)
{
    const std::string L = kLanguage;
    // Starting from null lets the cleanup at the end run even if preparing stopped halfway, since
    // finalizing a null statement does nothing.
    sqlite3_stmt *text = nullptr, *msg[3] = {nullptr, nullptr, nullptr}, *version = nullptr;
    const char *msgTables[3] = {"APPMSG", "TOOLSMSG", "USERHELPMSG"};
    bool ok = sqlite3_prepare_v2(db.handle(),
                                 ("INSERT INTO Language (RECID, " + L + "SCR, " + L + "PRN, CONST) VALUES (?,?,?,?)")
                                     .c_str(),
                                 -1, &text, nullptr) == SQLITE_OK;
    for (int i = 0; i < 3 && ok; ++i)
        ok = sqlite3_prepare_v2(db.handle(),
                                ("INSERT INTO " + std::string(msgTables[i]) + " (RECID, " + L +
                                 ", Symbol) VALUES (?,?,?)")
                                    .c_str(),
                                -1, &msg[i], nullptr) == SQLITE_OK;
    ok = ok && sqlite3_prepare_v2(db.handle(), "INSERT INTO Version (Version) VALUES (?)", -1, &version, nullptr) ==
                   SQLITE_OK;

    // Stores empty text as NULL. SQLITE_TRANSIENT makes SQLite take its own copy, which is needed
    // because the "T" string below is a temporary that is gone before the statement runs.
    auto bindText = [](sqlite3_stmt *st, int i, const std::string &v) {
        if (v.empty())
            sqlite3_bind_null(st, i);
        else
            sqlite3_bind_text(st, i, v.c_str(), int(v.size()), SQLITE_TRANSIENT);
    };
    auto run = [&](sqlite3_stmt *st, const Row &row) {
        if (sqlite3_step(st) != SQLITE_DONE) {
            std::cerr << row.where << ": " << sqlite3_errmsg(db.handle()) << "\n";
            ok = false;
        }
        // A statement must be reset before it can be bound again, and clearing keeps values from
        // carrying over into the next row. The error text is read first, while it still belongs to
        // the failed step.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    };

    for (const Row &row : rows) {
        if (!ok)
            break;
        if (row.table == "Language") {
            const auto [screen, print] = screenAndPrint(row.text);
            sqlite3_bind_int64(text, 1, row.number);
            bindText(text, 2, screen);
            bindText(text, 3, print);
            // CONST is made from the number, so row 12 gets "T12".
            bindText(text, 4, "T" + std::to_string(row.number));
            run(text, row);
        } else if (row.table == "Version") {
            sqlite3_bind_int64(version, 1, row.number);
            run(version, row);
        } else {
            // The last choice can only be USERHELPMSG, because readSource lets no other table name
            // through to this point.
            sqlite3_stmt *st = row.table == "APPMSG" ? msg[0] : row.table == "TOOLSMSG" ? msg[1] : msg[2];
            sqlite3_bind_int64(st, 1, row.number);
            bindText(st, 2, row.text);
            sqlite3_bind_int(st, 3, row.symbol);
            run(st, row);
        }
    }
    sqlite3_finalize(text);
    for (auto *st : msg)
        sqlite3_finalize(st);
    sqlite3_finalize(version);
    return ok;
}

}  // namespace

// Reads and checks all sources before touching the disk, then fills a temporary file and renames
// it. Returns 2 for wrong usage and 1 for any other failure.
int main(int argc, char **argv)
{
    if (argc < 3) {
        std::cerr << "usage: make_language_db <output> <source.tsv>...\n";
        return 2;
    }
    const std::string output = argv[1];
    std::vector<Row> rows;
    int errors = 0;
    for (int i = 2; i < argc; ++i)
        readSource(argv[i], rows, errors);

    std::map<std::pair<std::string, long>, std::string> seen;
    int versions = 0;
    for (const Row &row : rows) {
        // Messages share one number space across their three tables.
        const std::string space = isMessageTable(row.table) ? "message" : row.table;
        // emplace leaves an existing entry alone, so the message names the place of the first
        // definition. The rows of all sources are in one list, so duplicates across files are
        // found too.
        const auto [it, inserted] = seen.emplace(std::make_pair(space, row.number), row.where);
        if (!inserted) {
            std::cerr << row.where << ": " << row.table << " " << row.number << " is already defined at "
                      << it->second << "\n";
            ++errors;
        }
        if (row.table == "Version")
            ++versions;
    }
    // The duplicate check misses two Version rows with different numbers, hence the separate
    // count.
    if (versions != 1) {
        std::cerr << "exactly one Version row is needed, found " << versions << "\n";
        ++errors;
    }
    if (errors > 0) {
        std::cerr << errors << " error(s); language database not written\n";
        return 1;
    }

    const std::string temp = output + ".tmp";
    // Clears a file left by an interrupted run; its tables would make CREATE TABLE fail.
    std::remove(temp.c_str());
    {
        // The inner block closes the database before the rename below.
        Db db(temp);
        // The order matters: the journal mode cannot be switched inside a transaction, and the
        // tables must exist before the inserts are prepared. The chain ends at the first failure,
        // so COMMIT is reached only with all rows in place.
        if (!db.ok() || !db.exec("PRAGMA journal_mode=DELETE;") || !db.exec("BEGIN;") || !db.exec(schema()) ||
            !insertRows(db, rows) || !db.exec("COMMIT;")) {
            std::cerr << "writing " << temp << " failed\n";
            std::remove(temp.c_str());
            return 1;
        }
    }
    // The temporary file sits beside the output, so the rename stays within one folder. If it
    // fails, the new file is removed and the run counts as failed.
    if (std::rename(temp.c_str(), output.c_str()) != 0) {
        std::cerr << "cannot rename " << temp << " to " << output << "\n";
        std::remove(temp.c_str());
        return 1;
    }
    return 0;
}
