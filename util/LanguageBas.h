#pragma once

// Numbered captions, print texts and messages from the language database
// "language.mdb" (an SQLite file beside the program, built from the reviewed
// text sources in resources/language).
//
// At start-up the screen and print texts below a count are loaded into memory;
// messages are read from the database each time one is shown, together with
// their symbol. The database is reached through its own connection, separate
// from the data database.
//
// Identifiers are never taken from outside unchecked: the configured language
// name becomes a column only after it was found among the table's columns, and
// every value goes into a statement as a bound parameter.

#include <QList>
#include <QString>
#include <QtGlobal>

#include "platform/vb/Variant.h"

class QLabel;
class QWidget;

namespace grid {
class SpreadGrid;
}

namespace LanguageBas {

// The database file's name inside its folder.
inline constexpr const char *kLanguageDBName = "language.mdb";

// ---- Opening and loading ----

// Locates the database (the given folder, else the program folder; when the
// file is not there, INI section "Directory" key "Language", default the
// database folder), reads the language (section "System", keys "Language",
// default "German", and "LanguageShowConst") and, for count > 0, loads the
// texts numbered 0 to count. A database that cannot be opened or read ends
// the program after a message. User and password are not used.
void InitLanguage(qint16 count, const QString &user = QString(), const QString &password = QString(),
                  const QString &folder = QString(), bool closeAfterUse = false);

// True when the database is open afterwards. An open database is kept as it
// is; a missing file gives False without a message; other failures show
// "Error=<number>, <description>" when showError is set.
bool OpenLanguageDB(bool readOnly, bool showError);
// Ends the current read and, with the close-after-use switch, closes the
// database.
void CloseLanguageRecordset();
// Closes the database in any case; errors are ignored.
void CloseLanguageDB();
bool IsLanguageDBOpen();

// 0 the language name; 1 "CONST" when the constant switch is on, else the
// language + "SCR"; 2 "CONST" or the language + "PRN"; 3 the language + "HLP";
// anything else "".
QString GetLanguageColumn(qint16 kind);
QString GetLanguageName();
// The folder (ending in "/") followed by "language.mdb".
QString GetLanguageDBPath();

// ---- Screen and print texts (loaded at start-up) ----

// The screen text of entry n; "" for a number outside the loaded table.
QString GetText(int n);
// GetText without its first "&"; "&&" becomes "&".
QString GetTextNoAccel(int n);
// The print text (after "||"); without one, the entry with every "&", every
// "- " and every blank removed, so that it can name a report variable.
QString GetPrintText(int n);
QString GetTextPlus(int n, const QString &text);
QString GetPrintTextPlus(int n, const QString &text);
// For a number its print or screen text; for a text "".
QString GetTextOf(const vb::Variant &value, bool print);
// GetText without its first "&" and its first "- ".
QString GetTextPlain(int n);

// ---- Messages (read when shown) ----

// The message's text, blanks at both ends removed; "MSG Status : <n>" when the
// database or the row is missing. Remembers the message's symbol (0 to 4;
// 0 for a missing message).
QString GetMsgText(int n);
// GetMsgText with "<VAR>" replaced by text, "<VAR1>" by text1 and "<VAR2>" by
// text2 (the last two only when not empty); placeholders are found without
// regard to case, and inserted texts are not scanned again.
QString GetMsgTextVar(int n, const QString &text, const QString &text1 = QString(),
                      const QString &text2 = QString());
// Symbol of the message read last (1 critical, 2 question, 3 exclamation,
// 4 information, 0 none).
int LastMessageSymbol();
// The box style: symbol x 16 + buttons; a symbol that the caller puts into
// buttons itself takes the place of the message's.
int MessageStyle(int symbol, int buttons);
// Shows the message in a box with the program's title and returns the answer
// (1 OK, 2 Cancel, 6 Yes, 7 No, ...).
int ShowMsg(int n, int buttons = 0);
int ShowMsgVar(int n, const QString &text, const QString &text1 = QString(), const QString &text2 = QString(),
               int buttons = 0);
// ShowMsg with a detail below the message, such as the file and the reason of
// a failure, where the message's text has no place for it.
int ShowMsgDetail(int n, const QString &detail, int buttons = 0);
// The title of every message box of the program.
QString ProgramTitle();

// ---- Texts as "|" lists (a number stands for that text) ----

// Item n (1 to 50) of the list; for a text number its print text when
// printText is set. "" when there is no such item.
QString GetListItem(const vb::Variant &list, int n, bool printText = false);
// As GetListItem; the list of a number is taken from GetTextPlain.
QString GetPlainListItem(const vb::Variant &list, int n);
// The items (at most 50; print texts for a number) whose bit 2^(i-1) is set in
// mask, each followed by CR LF.
QString GetFlaggedItems(const vb::Variant &list, qint32 mask);
// Fills a QListWidget or QComboBox: cleared first; max 0 means 50; emptyFirst
// adds an empty item that counts toward max; selectFirst selects entry 0.
void FillListFromText(QWidget *listBox, const vb::Variant &list, qint32 max, bool emptyFirst, bool selectFirst);
// The combo list of a grid cell: "|" becomes a tab; with max > 0 the text is
// cut after the max-th tab; every item equal to removeItem but the first is
// removed.
QString CellComboListText(const vb::Variant &list, const QString &removeItem, qint16 max);
// Makes the grid cell at col, row a combo-box cell with that list.
void SetCellComboList(grid::SpreadGrid *grid, int col, int row, const vb::Variant &list, const QString &removeItem,
                      qint16 max);

// ---- Menus ----

// Gives every visible named action or menu of the form the caption stored for
// it (program = settings cell 66, the form's objectName, the item's objectName
// and its control-array index from the dynamic property "index", 0 when
// unset); "MENUTOP" gets three blanks appended. Captions without a stored text
// stay.
void TranslateMenus(QWidget *form);
// The caption stored for the menu (names compared upper-cased) followed by
// suffix; "" when there is none.
QString GetMenuText(qint16 program, const QString &formName, const QString &menuName, int index,
                    const QString &suffix = QString());

// ---- Version display and print-field record ----

// Appends the language database's version lines to the two labels of the
// program information window; nothing when the database cannot be opened.
void ShowLanguageVersion(QLabel *description, QLabel *value);
// Developer aid: records which print fields a class uses. Acts only in
// developer mode with a program identifier above 0.
void LogPrintField(qint16 classNumber, const QString &field, const QString &type);

// ---- Further tables of the database (no caller in the program) ----

// The help column of the first row of a SELECT statement; "" otherwise.
QString GetHelpText(const QString &statement);
// Writes the text as the message of USERHELPMSG row n (the row is added when
// missing). True on success.
bool SetUserHelpText(int n, const QString &text);
// Reads the texts first to first + count - 1 and returns how many there are;
// ReadTextRange then gives column 1 (screen) or 2 (print) of text n, or with
// n = 0 of the next one.
int OpenTextRange(int first, int count);
QString ReadTextRange(int n, int which);
QString GetStdText(int n, const QString &type);
QString GetStdTextMemo(int n, const QString &type);
// District number of a postcode; 0 when not found or not a number.
qint32 GetDistrict(const QString &zip);
// District number + "|" + its name; "" when not found.
QString GetDistrictName(const QString &zip);

struct Country {
    QString iso2, iso3, name;
};
struct ExportField {
    qint32 id = -1;
    QString name;
    qint32 tableNumber = 0;
    QString field;
};
struct UserActivity {
    qint32 id = 0;
    QString name, german, english, dutch;
};
struct Variable {
    QString code, name, table, field, keyField;
};
// Load the valid rows (sorted as the tables are read) once; a second call
// keeps what is loaded. Each returns the rows.
const QList<Country> &LoadCountries();
const QList<ExportField> &LoadExportFields();
const QList<UserActivity> &LoadUserActivities();
const QList<Variable> &LoadVariables();
// The loaded export field with that id; id -1 and empty texts when none.
ExportField GetExportField(qint32 id);
// FILECONTENT of the site file; status 0 found, 1 not found, 2 error (the
// result is then the error text).
QString GetSiteFile(const QString &fileName, int &status);
// A flag that nothing reads.
void SetLanguageFlag(bool value);

}  // namespace LanguageBas
