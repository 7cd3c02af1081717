#pragma once

// The main module's small operations that several forms share: the next free
// catalogue code, symbol picture names, record numbers of list entries as
// stored lists, designation capitalisation, paging through a recordset, the
// clinic's address block, HTML colours, a free-space check and a file copy
// for the HTML export, and an area's frequency grid filled from an id list.
// Start-up (Main) joins the module in the application shell.
//
// A number in sign-padded form is its decimal text with a blank in front when
// it is not negative (" 7").

#include <QString>
#include <QtGlobal>

#include "platform/vb/Variant.h"

class QListWidget;
class QLineEdit;
class QWidget;
class SQLDefinition;

namespace db {
class Recordset;
}
namespace grid {
class SpreadGrid;
}

namespace MeravoBAS {

// ---- Codes and names ----

// The first numeric CODE from 1 to 10000 that no row of the table uses (a
// code that is no number counts as 0), sign-padded; "1" for an empty table.
// All used: an information box and "0". "0" also when the table cannot be
// read (after the database's error report).
QString GetFreienCode(qint16 tableNr);
// The symbol folder (folder table entry 17) + name + ".jpg", and name +
// ".jpg". Only the name's last path part counts, so that a name never leads
// out of the symbol folder.
QString GetSymbolDateiname(const QString &pictureName);
QString GetSymbolName(const QString &pictureName);
// The project folder of the multi-project edition: folder table entry 18 +
// "PLAN" + the number as "0000" + "/".
QString GetProjektPfad(qint32 projectNr);

// ---- List entries as stored lists ----
// The item data of the entries in list order, each in the member's form and
// followed by its end mark. More entries than max: the list ends before the
// first entry too many, after one message (max 1: an OK box of its own,
// otherwise message 22002 with the sign-padded maximum).

QString GetListeItemDataAlle(QListWidget *list, qint32 max);       // all, "000000|"
QString GetListeItemDataAuswahl(QListWidget *list, qint32 max);    // selected, "0000|"
QString GetListeItemDataText(QListWidget *list, qint32 max);       // all, sign-padded + "|"
QString GetListeItemData4(QListWidget *list, qint32 max);          // all, "0000|"
QString GetListeItemDataBackslash(QListWidget *list, qint32 max);  // selected, sign-padded + "\"

// ---- Forms ----

// While settings cell 5 is set: the box's text trimmed with its first letter
// upper-cased; unless keep, also the letters after the first blank and after
// the first "-".
void FormatBezeichnung(QLineEdit *textBox, bool keep);
// Page Up (33) moves to the previous record, Page Down (34) to the next; both
// set keyCode to 0. No end check. An empty or missing recordset and other
// keys are left alone.
void BlaetternRecordset(db::Recordset *rs, int &keyCode);
// BEZEICH, LF, NAME2, CR, STRASSE, CR, PLZ, " ", ORT of the current clinic.
QString GetKlinikAnschrift();

// A whole number in Roman numerals (4 is "IV"); 0 and less give "".
QString ToRoemisch(qint32 number);

// ---- HTML export ----

// A colour number (red in the low byte) as six hexadecimal digits with red
// first: 255 gives "FF0000".
QString FarbeToHex(const QString &colorNumber);
// False when the path does not exist. When its file system has less than
// bytesNeeded free, asks (Yes/No) whether to go on; True when there is room
// or the answer is Yes.
bool PruefeFreienPlatz(qint32 bytesNeeded, const QString &path);
// Copies the file into the existing folder under its own name in lower case,
// replacing a file of that name. False when the source or the folder is
// missing or the copy fails.
bool KopiereDatei(const QString &sourceFile, const QString &targetFolder);
// Why a copy failed: the system's error number, and whether it failed at
// the target (the folder, a write, the space, the rename) or at the source.
struct CopyFailure {
    int error = 0;
    bool atTarget = false;
};
// The same into a folder held open as `folderFd`. The copy is written to a
// temporary file there and renamed over the name, so a link at the name is
// replaced, never written through. In a group's shared folder (set-group-ID,
// writable by the group) the copy is the group's to read and write.
// `failure`, when given, says why it failed.
bool KopiereDatei(const QString &sourceFile, int folderFd, CopyFailure *failure = nullptr);
// Opens the folder `name` of the folder held open as `parentFd` without
// following a link; a link at the name is removed first and the folder made.
// -1 when another file stands there or the folder cannot be made. In a
// group's shared folder the folder is the group's (read, write, search and
// set-group-ID), whatever the umask; elsewhere it has what the umask leaves.
int MakeFolderAt(int parentFd, const QByteArray &name);

// A folder of the HTML site is opened once and reached through its
// descriptor from then on. Tests install a probe that is called between the
// opening and the use, at the moment a folder could be swapped for a link.
enum class FolderUse { Made, Emptied, CopiedInto };
using FolderProbe = void (*)(FolderUse use, const QString &folder);
void InstallFolderProbe(FolderProbe probe);  // nullptr: none
void ProbeFolder(FolderUse use, const QString &folder);

// ---- Grids ----

// Fills RECID, CODE and designation ("~" removed) of the listed records of
// the table (ids separated by "\") into three columns from firstCol on, one
// row per id from firstRow on; an id without a record leaves its row empty.
// "0", blank or Null only clears the four columns from firstCol on.
void FillBereichTab(grid::SpreadGrid *grid, const vb::Variant &idList, qint16 tableNr, int firstCol = 1,
                    bool unused = false, int firstRow = 1);
// Clears the texts of four columns from firstCol on in all rows.
void LoescheTabSpalten(grid::SpreadGrid *grid, int firstCol);
// Reads width, header and the cell of the row (row 1 for 0) of every column
// and returns Empty.
vb::Variant ReadTabColumns(grid::SpreadGrid *grid, int row);

// ---- Standard-text hand-over ----

void SetStdTextKey(qint32 key);
qint32 GetStdTextKey();
void SetStdTextModus(qint16 mode);
qint16 GetStdTextModus();

// ---- Table lists and grid texts ----

// Fills a QListWidget or QComboBox with BEZEICH (a combo box: BEZEICH, three
// blanks and "(CODE)" when CODE is not Null) and the RECID as item data,
// ordered by BEZEICH. A statement without select list gets DISTINCT BEZEICH,
// RECID, CODE of the table. A text that is empty or begins with "ALL" selects
// those of the whole table, one beginning with "WHERE" with the rest as
// condition; any other text is the statement. prefix "" means the table's.
void FillListFromTable(qint16 tableNr, QWidget *list, SQLDefinition &statement, const QString &prefix = QString());
void FillListFromTable(qint16 tableNr, QWidget *list, const QString &statement, const QString &prefix = QString());
// Whether the table's usage mask has position 14 (a GRUPPE column), 52 or 56.
bool TabHasFlag14(qint16 tableNr);
bool TabHasFlag52(qint16 tableNr);
bool TabHasFlag56(qint16 tableNr);
// Grid text of an area recordset: per record BA_RECID, TAB, BA_CODE, TAB,
// BA_BEZEICH, TAB, CR; count = the rows.
QString AreaRowsToFillText(db::Recordset &rs, qint32 &count);
// Grid text of plan rows: per record PLA_RECID, TAB, CHE_RECID, TAB,
// CHE_CODE, TAB, CHE_BEZEICH (followed by " (" + the designations of the
// objects in PLA_OBJEKTEXT joined by ", " + ")" when it lists any), TAB, CR.
QString PlanRowsToFillText(db::Recordset &rs, qint32 &count);

// ---- Plan-line lists on grids ----
// Grids of record number (column 1, hidden), code (2) and designation (3);
// disinfectant grids go on with the information button (4) and the
// concentration's record number, code and designation (5 to 7). Lists are
// the id and product list texts of framework/PlanListFields.h.

// The in-memory id list ("0012|0105|") of the rows that have a code and a
// record number above 0; a one-row grid gives that row's record number (0
// when blank). Beyond the maximum: message 22002 with the maximum, and the
// list built so far. Without allowDuplicates a repeated id is left out but
// still counts toward the maximum.
vb::Variant GetTabIDListe(grid::SpreadGrid *grid, qint32 maximum = 1, int idColumn = 1, bool allowDuplicates = false);
// The product list ("0012~0003\") of the rows with a code, the same way.
vb::Variant GetDesTabProductList(grid::SpreadGrid *grid, qint32 maximum = 1, bool allowDuplicates = false);
// Clears the grid and fills row n from item n: disinfectant and, when there
// is one, its concentration. A disinfectant that no longer exists keeps its
// record number only; an item without disinfectant leaves its row empty.
void FillDesTabFromList(grid::SpreadGrid *grid, const vb::Variant &productList);
// Row 1: record number, code and designation of the table's record; an
// unknown record number leaves row 1 empty.
void FillTabFromRecid(grid::SpreadGrid *grid, qint32 recordNumber, qint16 tableNr);
// Hidden record number, "Code" (30 % of the width), the header (70 %).
void InitPlanungsTab(grid::SpreadGrid *grid, const QString &header);
// Rows whose column 1 is not empty; the grid's current cell stays.
qint32 ZaehleGefuellteZeilen(grid::SpreadGrid *grid);
// Umlauts and accented vowels to plain letters, "~" to ".", and the
// characters _ \ [ ] ^ ` { } to blanks; the length stays.
QString ReplaceUmlaute(const QString &text);

}  // namespace MeravoBAS
