#pragma once

// The table-driven engine behind every catalogue form. A form keeps its
// table number and controls; the engine turns the number into name, prefix
// and caption through the table registry and does what is the same for every
// catalogue: the caption with the entry count, the recordset of the shown
// record, the save fields with the defaults of a new record, the check for
// an entry with the same code or designation, and the searches.
//
// The engine reads the form's text boxes "Code" and "Bezeich" by name.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>

#include "data/DBTOOLSExec.h"
#include "data/DBTOOLSRecords.h"
#include "framework/KatalogSeek.h"

class QLabel;
class QWidget;
class SQLDefinition;
class SeekCls;

namespace grid {
class SpreadGrid;
}

namespace Katalog {

using RecordsetPtr = DBTOOLS::RecordsetPtr;

// ---- Records and save fields ----

// Caption, or the registry caption when empty, with the entry count:
// " (text 1153 suffix)", " (1 text 216 suffix)" or " (n text 217 suffix)".
QString KatalogCaptionText(qint16 tabNr, qint32 count, const QString &caption = QString(),
                           const QString &suffix = QString());
void SetKatalogCaption(QWidget *form, qint16 tabNr, qint32 count, const QString &caption = QString(),
                       const QString &suffix = QString());
// Closes rs and opens "SELECT * FROM <table> WHERE <condition>" as a snapshot;
// True when it has a row. The condition uses physical, prefixed names.
bool OpenStammRecord(RecordsetPtr &rs, qint16 tabNr, const QString &condition, bool silent = false);
void CloseStammRecordset(RecordsetPtr &rs);
// The form's bound fields into the started INSERT or UPDATE; for a new
// record (recid 0) the new-record defaults. Returns the code to be stored.
QString SetStammSQLFields(QWidget *form, qint32 recid, qint16 tabNr, SQLDefinition &statement);
// The nine-digit code of a moment (a day number): the second to tenth
// decimal of its fraction of the day.
QString TimeCode(double dayNumber);
QString SetNewRecordDefaults(SQLDefinition &statement, qint16 tabNr, qint32 recid, const QString &code,
                             const QString &designation, const QString &importCode = QString(),
                             const QString &exportCode = QString(), const QString &clientCode = QString());
// True when the entry must not be saved: other rows have the same code or a
// matching designation (message 8000 lists them), or the check could not
// read (message 8005 when another workstation's lock refused it, else the
// database's error).
bool CheckDoubleEntry(QWidget *form, qint16 tabNr, qint32 recid, bool noImportCodes = true, qint32 group = 0);
// The same check without a message: Found with the lines of the other rows in
// `list`, ReadFailed with the database's error kept (and the statement in
// `sql` when given).
enum class DoubleEntry { None, Found, ReadFailed };
DoubleEntry FindDoubleEntries(QWidget *form, qint16 tabNr, qint32 recid, QString &list, QString *sql = nullptr);
// Message 8000 with the lines FindDoubleEntries gave.
void ShowDoubleEntries(const QString &list);

bool HasGruppeField(qint16 tabNr);
bool HasGruppe2Field(qint16 tabNr);
bool HasGruppeFieldN(qint16 tabNr, int n);

// ---- Searches ----

// The group switch: written by every InitSeekTabColumns.
bool GroupsSwitchedOn();
// Sets the group switch as InitSeekTabColumns does: a form sets its own
// before each search, so one form's switch never governs another's search.
void InitSeekGroupSwitch(bool noGroups);
void InitSeekTabColumns(grid::SpreadGrid *grid, qint16 tabNr, bool noImportCodes, bool noGroups, int colourSwitch,
                        bool resultGrid);
// The search statement of a catalogue search for the edited criteria column
// (what SeekKatalog runs); false when the criterion is blank. `groups` says
// whether the group table is joined.
bool BuildSeekStatement(SQLDefinition &statement, qint16 tabNr, grid::SpreadGrid *criteria, int column,
                        const QString &extraCondition, bool groups, bool forCard);
bool BuildSeekStatementFor(SQLDefinition &statement, qint16 tabNr, grid::SpreadGrid *criteria, int column,
                           const QString &extraCondition, bool groups, bool forCard, int planungsArt);
// SeekKatalog with the area kind of the given plan kind instead of the
// current one.
void SeekKatalogMode(QWidget *form, std::unique_ptr<SeekCls> &seek, qint16 tabNr, grid::SpreadGrid *criteria,
                     int column, const QString &extraCondition, grid::SpreadGrid *resultGrid, qint32 cardHeight,
                     bool showWindow, bool singleChoice, int planungsArt);
void SeekKatalog(QWidget *form, std::unique_ptr<SeekCls> &seek, qint16 tabNr, grid::SpreadGrid *criteria, int column,
                 bool startModal = false, const QString &extraCondition = QString(), bool noGroups = false,
                 grid::SpreadGrid *resultGrid = nullptr, qint32 cardHeight = 0, bool showWindow = false,
                 bool singleChoice = false);
void SeekKatalogCard(QWidget *form, std::unique_ptr<SeekCls> &seek, qint16 tabNr, grid::SpreadGrid *criteria,
                     int column, bool startModal = false, const QString &extraCondition = QString(),
                     bool noGroups = false, bool singleChoice = true);
void SeekKatalogItem(qint16 tabNr, std::unique_ptr<SeekCls> &seek, grid::SpreadGrid *grid, int column, qint32 row,
                     const QString &extraCondition = QString(), bool multiChoice = false, int codeColumn = 0,
                     int filterSwitch = 0, SQLDefinition *ready = nullptr, qint32 maxRowCount = 0,
                     bool noOwner = false);
void FillGruppeCombo(qint16 listTable, grid::SpreadGrid *grid, int column, qint32 owner, qint32 client = 0);

// ---- Form helpers ----

// Keeps the form at least at its card size and fits the search area in.
void ResizeKatalogForm(QWidget *form, qint32 minHeight, qint32 minWidth, SeekCls *seek);
void ToggleSeekWindow(QWidget *form, qint32 cardHeight, SeekCls *seek);
bool CheckUserCanNewOrModify(QWidget *form, bool isNew);
void SetPropertyIfChanged(QWidget *control, const char *property, int value);

// ---- Operations for catalogue kinds and columns this system does not have ----
// They give their no-use, empty or zero result; the generic ones work on any
// registered table.

bool CheckDeleteAllowed(qint16 tabNr, qint32 recid, qint32 further = 0, bool showMessages = true,
                        bool skipProtection = false);
bool CheckUseInTables(qint32 recid, bool showMessages, const QList<QPair<qint16, QString>> &uses);
bool CheckLinkListUse(qint32 key, qint16 tabNr, bool typedOnly = false, bool showMessages = true);
bool CheckFieldUse(qint32 recid, bool showMessages, qint16 tabNr, const QString &column,
                   const QString &extraCondition = QString());
bool CheckParameterUse(qint16 tabNr, qint32 recid, bool showMessages = true);
bool CheckRuleUse(qint32 recid, qint16 tabNr);
bool ReplaceReferences(QLabel *progress, qint32 oldNr, qint32 newNr, const QList<QPair<qint16, QString>> &uses);
bool ReplaceReferencesWhere(QLabel *progress, qint32 oldNr, qint32 newNr, const QString &extraCondition,
                            const QList<QPair<qint16, QString>> &uses);
QString SetStammSQLFieldsExt(QWidget *form, qint32 recid, qint16 tabNr, SQLDefinition &statement);
DBTOOLS::RowCount CountKatalog(qint16 tabNr, const QString &condition = QString(), bool silent = true);
QString GetCodeTexts(const QString &recidList, const QString &field, const QString &separator = QString());
bool UpdateRecordFields(qint16 tabNr, qint32 recid, const QStringList &fields, const QList<vb::Variant> &values);
bool OpenStammRecordDynaset(RecordsetPtr &rs, qint16 tabNr, const QString &condition);
void InitKatalogToolbar(QWidget *toolbar, bool fastEdit, const QList<QWidget *> &controls);
void FillRegelCombo(qint16 tabNr, grid::SpreadGrid *grid, int column);
void SetImportCodeCaptions(QWidget *form);
void FillImportCodesFromCode(QWidget *form);
QString GetValidityWhere(qint16 tabNr);
QString CombineValidityWhere(qint16 tabNr, const QString &condition);
void AddValidityFilter(qint16 tabNr, SQLDefinition &statement, const QString &condition = QString(),
                       bool noImportLink = false);
bool HasFeature87(qint16 tabNr);
void SetSeekFlag(int value = -1);
int GetSeekFlag();
QString GetLastSeekWhere();
void ClearLastSeekWhere();

// The look-up of one grid cell for the framework's grids.
class SeekKatalogItemService : public KatalogSeek {
public:
    void SeekKatalogItem(qint16 DBID, std::unique_ptr<SeekCls> &seek, grid::SpreadGrid *grid, int column, qint32 row,
                         const QString &where = QString(), bool multiChoice = false, int codeColumn = 0,
                         int filterSwitch = 0, SQLDefinition *statement = nullptr, qint32 maxRowCount = 0,
                         bool flag = false) override;
    void SeekKatalogCard(QWidget *form, std::unique_ptr<SeekCls> &seek, qint16 DBID, grid::SpreadGrid *criteria,
                         int column, bool startModal = false, const QString &where = QString(), bool noGroups = false,
                         bool singleChoice = true) override;
    void InitSeekTabColumns(grid::SpreadGrid *grid, qint16 DBID, bool noImportCodes, bool noGroups, int colourSwitch,
                            bool resultGrid) override;
    void CloseStammRecordset(DBTOOLS::RecordsetPtr &rs) override;
};

}  // namespace Katalog
