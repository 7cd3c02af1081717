#pragma once

// Binding of form controls to record fields by their Tag, the program's flat
// control look, and small helpers for trees and date and time entry controls.
//
// A control is bound when its "Tag" property (blanks trimmed) is neither
// empty nor "NOSTYLE"; the Tag is its field name. "NOSTYLE" also keeps a
// control out of the flat look. Several check boxes with one Tag form a bit
// field: the box with control-array index i (property "Index") stands for
// the bit 2^i; a check box outside an array stands for bit 1. Option buttons
// with one Tag store the index of the button that is on.
//
// Control kinds, by type: text box (QLineEdit, QPlainTextEdit, QTextEdit),
// rich-text box (richtext::RichTextBox), option button (QRadioButton), check
// box (QCheckBox), combo box (QComboBox) and list box (QListWidget) with the
// record number of an entry as its item data (platform/ui/ListItemData.h),
// the entry controls of platform/ui/EntryControls.h, and labels (QLabel).
// Controls inside composite widgets (the editor of a combo box, a grid or a
// spin box) are not controls of the form.
//
// Failing controls (a Tag that names no field, a value of the wrong kind):
// outside developer mode they are skipped and the loop goes on; in developer
// mode (util::ShellServices::developerMode) the operation stops there.

#include <QList>
#include <QString>
#include <QtGlobal>

#include "platform/vb/Variant.h"

class QObject;
class QTreeWidget;
class QWidget;
class SQLDefinition;

namespace db {
class Recordset;
}
namespace ui {
class DateTimeEntry;
}

namespace OCXTools {

// The role of a tree node's key (column 0).
inline constexpr int TreeKeyRole = Qt::UserRole;

// ---- Binding ----

// Fills every bound control from the current record: field = prefix + Tag
// (without regard to case). indexFilter other than -1 fills only the
// controls with that control-array index. False when a control failed (see
// LastBindingError); in developer mode the remaining controls stay unfilled.
bool RecordToCard(QWidget *form, const db::Recordset &rs, const QString &prefix = QString(), int indexFilter = -1);
// Adds one SET entry per bound control, field name = Tag (the statement adds
// the table's prefix). A check-box bit field starts from the value that
// RecordToCard loaded into the boxes, so bits that no box shows are kept; a
// cleared form starts from 0.
void CardToSQL(QWidget *form, SQLDefinition &statement);
// Writes every bound control into the current record (which the caller put
// into Edit or AddNew): field = prefix + Tag. Blank texts and empty lists
// write Null; check boxes change only their own bits of the field's value.
// False when a field could not be written.
bool CardToRecord(QWidget *form, db::Recordset &rs, const QString &prefix = QString());
// Clears every bound control.
void ClearCard(QWidget *form);
// Clears each control, bound or not: combo boxes and grid combo boxes
// (ComboBoxCls) no entry; option buttons, check boxes and Boolean entries
// off; labels the empty caption; number entries "0"; text controls the empty
// text. Controls without a value (buttons, frames, grids) stay as they are.
void ClearControls(const QList<QObject *> &controls);
// The reason of the last failing control of RecordToCard or CardToRecord
// (its objectName and what failed); "" when none failed.
QString LastBindingError();

// ---- Look ----

// The program's flat look for every control whose Tag is not "NOSTYLE"; only
// while the project default NewStyle is on.
void SetNewStyle(QWidget *form);
// Installs SetNewStyle as the look that restored forms get.
void InstallFormStyler();
// Grey form (&HC0C0C0); grids get it as grey area, check boxes as back colour.
void SetGreyStyle(QWidget *form);
// Every enabled grid of the form gets the focus once and is repainted.
void RefreshAllGrids(QWidget *form);

// ---- Single controls ----

// The control's index in its control array (property "Index", else "index");
// -1 for a control outside an array.
int GetControlIndex(const QObject *control);
// The value of one control for a query: text box: its text as a number,
// Null when 0; number entries: the text as a double, Null when 0; option
// button: True when on, else Null; check box: its value, Null when 0. Any
// other kind: message 2392 and Empty.
vb::Variant GetControlValue(QWidget *control);

// Every node's expanded state set to `expanded`, drawn once at the end.
void TreeExpandAll(QTreeWidget *tree, bool expanded);
// Whether a node has that key (TreeKeyRole).
bool TreeNodeExists(const QTreeWidget *tree, const QString &key);

void SelectAllText(QWidget *control);
void SelectAllDateText(QWidget *control);

// Key codes are Windows key codes (37 Left, 38 Up, 39 Right, 40 Down). A key
// the routine handles is swallowed (set to 0).
// A date entry of format 5 ("DD.MM.YYYY"): Left and Right move the selection
// between day, month and year; Up and Down add +1/-1 to the selected part.
void DateEntryKeyDown(ui::DateTimeEntry *control, int &keyCode);
// A time entry with the pattern "HH:NN" or "HH:NN:SS": the same for hour,
// minute and second; the text is written in the program's time format.
void TimeEntryKeyDown(ui::DateTimeEntry *control, int &keyCode);
// Completes a typed time of an entry with the pattern "HH:NN" or "HH:NN:SS",
// every part with two digits. Bare digits: one or two are minutes, three or
// four H(H)MM, five or six H(H)MMSS; with the project default TimeCalcOff one
// or two digits are hours instead. Minutes or seconds above 59 carry over, so
// "90" gives "01:30"; parts separated by ":" carry the same way. Missing parts
// are "00"; a result past 23:59:59 or any other text stays as typed.
void CompleteTimeEntry(ui::DateTimeEntry *control);
// Completes typed digits of a date entry of format 5 to "DD.MM.YYYY": d m,
// dd m and dd mm take the current year; dd mm y the current decade, dd mm yy
// and "dd.mm.yy" the current century; dd mm yyyy and 10 characters stay. A
// shorter text with separators is read as typed; any other text empties the
// entry and ends unless goOnAfterClearing. Unless skipFutureCheck, a date more than
// MaxFutureDays (or one day) ahead is moved back 100 years. The result stays
// within 01.01.1800 and 07.03.2519.
void CompleteDateEntry(ui::DateTimeEntry *control, bool goOnAfterClearing = false, bool oneDayLimit = false,
                       bool skipFutureCheck = false);

}  // namespace OCXTools
