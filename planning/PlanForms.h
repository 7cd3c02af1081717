#pragma once

// Small pieces that the plan editors share: control making and placing in
// twips, the editor default font, message boxes with the program title, the
// refusal without the edit right, and the print hand-over.

#include <QIcon>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "data/DBTOOLSExec.h"
#include "planning/PlanData.h"
#include "planning/PlanTrees.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QObject;
class QPlainTextEdit;
class QToolBar;
class SeekCls;
class QPushButton;
class QWidget;
namespace richtext {
class RichTextBox;
}
using richtext::RichTextBox;

namespace grid {
class SpreadGrid;
}

namespace PlanForms {

// Twips at the screen's 15 twips per pixel.
int twips(int value);
void place(QWidget *control, int left, int top, int width, int height);

grid::SpreadGrid *makeGrid(QWidget *parent, const QString &name);
QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption);
QLabel *makeLabel(QWidget *parent, const QString &name, const QString &caption);
QCheckBox *makeCheck(QWidget *parent, const QString &name, const QString &caption);

// The print and HTML toolbar (entries 1 and 3; 0 is unused, 2 a separator)
// and the accept, delete and close buttons of a plan editor.
void makeEditorButtons(QWidget *form, QToolBar *&toolbar, QAction **toolbarButton, QPushButton *&accept,
                       QPushButton *&del, QPushButton *&end);

// Whether a grid cell holds nothing but blanks.
bool blank(grid::SpreadGrid *g, int col, int row);
// The first row whose cell in column col is blank; 0 when none is.
int firstBlankRow(grid::SpreadGrid *g, int col);
// A column header with the count of filled rows: "header    [n]".
QString counted(const QString &header, grid::SpreadGrid *g);

// After an edit of an object grid's code or name cell (column 2 or 3): a
// blank cell clears its row; any other is trimmed and looked up, with a
// fresh look-up, among the objects that `filter` selects (a hand-back, mode
// 3, takes one choice).
void lookUpObject(QWidget *form, grid::SpreadGrid *objects, std::unique_ptr<SeekCls> &lookup, int column, int row,
                  int mode, const QString &filter);

// Looks up the typed code (column 2) or name (column 3) of an area grid's
// row, trimmed and with a fresh look-up, among the areas of kind areaType
// (with printedOnly, those left out of printing left out; a hand-back, mode
// 3, takes one choice).
void lookUpAreaCell(QWidget *form, grid::SpreadGrid *areas, std::unique_ptr<SeekCls> &lookup, int column, int row,
                    int mode, int areaType, bool printedOnly);
// The areas listed in an area grid (id in column 1, name in column 3), in
// grid order.
QList<QPair<qint32, QString>> areasOf(const grid::SpreadGrid *areas);

// The line type's label and box, the box filled with the line types.
void makeLineType(QWidget *parent, QLabel *&label, QComboBox *&box);
// An area frame's count label, its all and none buttons and its area grid.
void makeAreaControls(QWidget *frame, QLabel *&count, QPushButton *&all, QPushButton *&none,
                      grid::SpreadGrid *&areas);

// Twips of a grid's width that its columns can use (row headers and the
// vertical scroll bar taken off).
double usableTwips(grid::SpreadGrid *grid);

// Pictures "Print" and "HTML" of an editor's toolbar.
QIcon ImageList1(const QWidget *form, const QString &name);
// The numbered text as caption; the built-in caption stays when the text is missing.
void setCaptionText(QPushButton *button, int n);

// The eleven line types of a plan line, in list order.
void fillLineTypes(QComboBox *box);

// The editor default font and size of the project defaults.
void applyDefaultFont(RichTextBox *box);

int message(const QString &text, int style);
// False, after "Sie haben keine Berechtigung Daten zu ändern." (error icon),
// without settings cell 11.
bool canEdit();

// Opens the print dialog (with Shift the layout designer) for a plan editor:
// cells 38 and 109, the first topic and the folder of the layouts. Modal for
// printing; modeless for HTML (mode 3), with the main window disabled. The
// flag IstHygieneplan is restored afterwards.
void openPrint(QWidget *owner, int formMode, int caller, int firstTopic);

// The delete button and the print and HTML buttons (toolbar entries 1 and
// 3): usable while a line is viewed (delete only with a line shown), not
// while one is edited.
void setPlanButtons(QPushButton *del, QAction *const *toolbar, bool viewing, bool lineShown);
// A remark box kept to 100 characters; `changed` runs after every change.
void connectRemark(QObject *context, QPlainTextEdit *remark, const std::function<void()> &changed);
// `changed` runs when the user picks another line type than the one shown;
// the box's "Tag" keeps the one shown.
void connectLineType(QObject *context, QComboBox *lineType, const std::function<void()> &changed);

// A column of a read row: its text ("" for Null), its number (0 for Null
// or empty).
QString fieldText(db::Recordset &rs, const char *column);
qint32 fieldNumber(db::Recordset &rs, const char *column);
// The row of plan line recordNumber of the plan kind `ablauf`. Null when it
// cannot be read, and after "Zu dieser Planungsnummer existiert kein
// Planungssatz." when there is no such line.
DBTOOLS::RecordsetPtr openLine(qint32 recordNumber, int ablauf);

// Shows a read line's type (stored from 1; an unknown one as the first) and
// its areas, sorted by name; returns the stored area list.
QString showTypeAndAreas(db::Recordset &rs, QComboBox *lineType, grid::SpreadGrid *areas);

// The delete of plan line recid, with the edit right and after the user's
// confirmation; a failure shows its message.
bool deleteLine(QWidget *form, qint32 recid);

// The tree entry of a saved line: the first object's designation, those of
// the further objects named in the object grid in brackets, and its areas.
PlanTrees::SavedPlan savedPlanOf(qint32 plan, qint32 firstObject, const grid::SpreadGrid *objects,
                                 const QList<QPair<qint32, QString>> &areas);
// The search list row of a saved line: the first object's number and code,
// and the entry's designations.
QString seekRowOf(const grid::SpreadGrid *objects, const PlanTrees::SavedPlan &saved);

// The accept's save of a plan line (recordNumber 0: a new line) in one
// transaction. A failure shows its message and leaves both arguments as
// they were; on success the loaded areas are consumed, the first object is
// the line's, and the line's key is returned.
// A line saved over what `read` holds that another workstation changed or
// deleted meanwhile is refused with its message and sets *changedElsewhere.
std::optional<qint32> saveLine(qint32 recordNumber, const PlanData::LineValues &values, QString &loadedAreas,
                               qint32 &firstObject, const PlanData::ReadLine &read = PlanData::ReadLine(),
                               bool *changedElsewhere = nullptr);
// Brings the relation rows in step with the listed areas (each id once, in
// list order); a failure shows its message.
bool savePlanRela(qint32 recordNumber, qint32 firstObject, const QList<QPair<qint32, QString>> &listedAreas,
                  QString &loadedAreas);

}  // namespace PlanForms
