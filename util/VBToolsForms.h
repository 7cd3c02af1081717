#pragma once

// Form and control helpers of the helper module: window positions kept in
// the INI file, centring, the wait cursor, the buttons of editing forms,
// groups of controls, list boxes with record numbers, the user's rights, held
// keys, system colours and pictures.
//
// A form's key is its "Tag" property (blanks trimmed), or its objectName when
// the Tag is empty. Controls are found by objectName without regard to case.
// A list entry's record number is its ItemData (platform/ui/ListItemData.h).

#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>

#include "platform/vb/Variant.h"

class QEvent;
class QLabel;
class QObject;
class QLineEdit;
class QListWidget;
class QWidget;

namespace VBTools {

// ---- Windows ----

// Positions live in twips: 1440 per logical inch of the screen.
inline constexpr double TwipsPerInch = 1440.0;

// Applies the program's control look to a form before its position is
// restored; the form framework installs it (none until then).
using FormStyler = std::function<void(QWidget *form)>;
void SetFormStyler(FormStyler styler);

// The INI key of a form's position: context (default: the main window's Tag)
// + "." + the form's key, upper-cased.
QString FormPositionKey(const QWidget *form, const QString &context = QString());
// Stores top, left, height, width (twips), window state (0 normal, 2
// maximised), max(extra1, 1) and extra2, each followed by ",", in section
// "Position". The place is the corner of the form's frame; a form put clear
// of another window stores the place it would have opened at alone, unless
// the user moved it since. A minimised form stores nothing.
void SaveFormPosition(QWidget *form, const QString &context = QString(), qint32 extra1 = 0, qint32 extra2 = 0);
// Applies the stored position; a resizable form also gets its size back (at
// least 100 × 50 twips). Without an entry the form is centred, or placed 800
// twips below and 600 right of the main window. Every place is the frame's:
// before the form is framed, the window manager is asked to put the frame's
// corner there. The form is placed when it has its size (a form not yet shown
// again when it is first shown): its frame lies inside its screen's available
// area (the frame the window manager reported, else the one around another
// window of the program), moved in where the place asks otherwise, and the
// form is shrunk to that area down to its least size; once framed, a frame
// that still sticks out is moved in. A form whose frame's corner would lie
// within a title bar of another shown window's opens offset from it by a
// title bar. Returns extra1 × extra2 as stored (0 when extra2 is 0). Unless
// noStyle, the program's control look is applied first.
qint32 RestoreFormPosition(QWidget *form, bool nearMainWindow, const QString &context = QString(),
                           bool noStyle = false);
// Centres the form on its screen unless it is minimised or maximised; a form
// not yet shown is centred again with the size it shows at.
void CenterForm(QWidget *form);
// A look-up window opened from an editor: where no place is stored for it,
// or its place covers the editor's buttons or lies within a title bar of
// another shown window's (then offset from that window where it can),
// it opens beside the editor where the screen has room, else where the
// editor's buttons stay visible; a further look-up of the same editor is
// offset from the last. Applied when the look-up is shown.
void PlaceAsLookUp(QWidget *lookUp, QWidget *editor);

// The hourglass with one program-wide nesting count: it shows while the count
// is above 0. On disables, Off enables the given control.
void WaitCursorOn(QWidget *control = nullptr);
void WaitCursorOff(QWidget *control = nullptr);
int WaitCursorLevel();

// ---- Buttons of editing forms (BMAccept, BMDel, BMEnd, BMCancel) ----

// Captions and states for the edit state of the form's FormShowMode box
// (0 clean, 1 changed, 2 loading: nothing changes).
void SetEditModeButtons(QWidget *form, int state, bool noDefault = false);
void SetEditModeButtonsNoDel(QWidget *form, int state, bool keepAcceptCaption = false, bool noDefault = false);
// Buttons not given are looked up by name.
void SetOkCancelButtons(QWidget *form, int state, QWidget *acceptButton = nullptr, QWidget *cancelButton = nullptr);

// ---- Control groups; each stops at the first control not given ----

void EnableControls(QWidget *c1, QWidget *c2 = nullptr, QWidget *c3 = nullptr, QWidget *c4 = nullptr,
                    QWidget *c5 = nullptr);
void DisableControls(QWidget *c1, QWidget *c2 = nullptr, QWidget *c3 = nullptr, QWidget *c4 = nullptr,
                     QWidget *c5 = nullptr);
void ShowControls(QWidget *c1, QWidget *c2 = nullptr, QWidget *c3 = nullptr, QWidget *c4 = nullptr,
                  QWidget *c5 = nullptr);
void HideControls(QWidget *c1, QWidget *c2 = nullptr, QWidget *c3 = nullptr, QWidget *c4 = nullptr,
                  QWidget *c5 = nullptr);

// ---- Single controls ----

// Every text box of the form loses its surrounding blanks.
void TrimTextBoxes(QWidget *form);
// Focus only for an enabled control; nullptr is ignored. When the control's
// window is not active, the focus that comes with its activation still
// counts as entering the control (EnteredControl).
void SafeSetFocus(QWidget *control);
// Tab walks the controls in the order given (the window's other controls
// come after the last and before the first).
void SetTabChain(const QList<QWidget *> &controls);
void SelectAllText(QWidget *textBox);
// A focus-in of a control reached by the user or the code (a click, Tab, a
// shortcut, setFocus, SafeSetFocus also when the focus arrives with the
// window's activation), not the window coming back to the front after a box
// or another window: what a field does on entry (select its text) must not
// undo what was typed before the box.
bool EnteredControl(const QEvent *event);
// True when the caption (of a label) or the text, blanks trimmed, is empty.
bool IsControlEmpty(const QWidget *control);
// Caption = screen text n.
void SetCaptionText(QWidget *control, int n);
// Loads the file's picture into the label and shows it; a missing file hides
// the label; a picture that cannot be read shows message 22150 and keeps the
// previous one.
void ShowPicture(QLabel *picture, const QString &file);

// ---- List boxes ----

// With Ctrl held every item is selected, otherwise none.
void SelectAllListItems(QListWidget *list);
void DeselectAllListItems(QListWidget *list);
// Selects exactly the items whose ItemData is one of the list's numbers
// ("000012|000345|"); a blank list selects none.
void SelectListItemsByData(QListWidget *list, const QString &numberList);
// The label shows the number of selected items ("#,##0").
void ShowSelectedCount(QListWidget *list, QLabel *label);
// The ItemData of the selected items, "000000|" each, in list order. More than
// max selected: message 2544 (max 1) or 22002, and the first max numbers.
QString GetSelectedItemData(QListWidget *list, qint16 max);
// The ItemData of the current entry; 0 when there is none.
qint32 GetListItemData(QListWidget *list);
// Moves the selection to the first entry with that ItemData (kept when the
// selected entry has it already); 0 or no such entry clears it.
void SelectListItemByData(qint32 number, QListWidget *list);
// Target cleared, then every entry of the source copied with its ItemData.
void CopyListItems(QListWidget *source, QListWidget *target);
// Upper-cases the code in the box and selects the first entry ending in
// "(CODE)"; none: box emptied, selection cleared, message 22070.
void SelectListItemByCode(QLineEdit *textBox, QListWidget *list);

// ---- Rights ----

// With the delete right (and allowed): True, after message 22020 (Yes/No)
// when settings cell 6 asks for confirmation. Without: BMDel disabled,
// message 22040, False.
bool CheckUserCanDelete(QWidget *form, bool allowed);
bool CheckUserCanModify();  // else message 22030
bool CheckUserCanNew();     // else message 22050

// ---- Keys, colours, screen ----

bool IsCtrlPressed();
bool IsShiftPressed();
bool IsAltPressed();
bool IsEscPressed();
bool IsEKeyPressed();

// The colour that stands for the window background when a system colour is unknown.
inline constexpr qint32 WindowBackgroundColorRef = qint32(0x80000005u);
// The system colour of the index as 0x00BBGGRR; WindowBackgroundColorRef when
// the index names no colour.
qint32 GetSysColorSafe(qint32 index);
// The primary screen's horizontal logical pixels per inch.
int GetScreenPixelsPerInch();
// Whether the form is one of the program's windows.
bool IsFormLoaded(const QWidget *form);
// Repaints every frame of the form, or the form when it has none.
void RefreshFrames(QWidget *form);
// An outline moving over the screen (pixels): mode 1 from the mouse pointer
// to the form, then the form is shown; any other mode from the form to the
// whole screen (toScreen) or to where the previous animation ended. The
// form's geometry stays as it is, and no mode hides it.
void AnimateForm(int mode, QWidget *form, bool toScreen = false);
// The window message of a help request (F1).
inline constexpr int HelpRequestMessage = 83;
// A window hook for forms without help: a help request shows "Es ist keine
// Hilfe verfügbar"; every message is handed back as it came.
int NoHelpHook(QWidget *window, int message, qint64 wParam, qint64 lParam);
// Sends F1 of the form and its children to NoHelpHook; the filter is a child
// of the form and goes with it.
QObject *InstallNoHelpHook(QWidget *form);

// Heights in points of the system's caption, small-caption, menu, status,
// message and icon-title fonts.
struct SystemFontSizes {
    double caption = 0;
    double smallCaption = 0;
    double menu = 0;
    double status = 0;
    double message = 0;
    double iconTitle = 0;
};
// Reads the system fonts; the program keeps nothing of them.
SystemFontSizes ReadSystemFonts();

// The trimmed text without its first and last character when it has at least
// 3 characters and begins and ends with the same quote (' or ").
QString StripQuotes(const vb::Variant &value);
// The trimmed text cut into pieces of `width` characters, each followed by
// `gap` blanks.
QString SplitIntoBlocks(const QString &text, int width, int gap);

}  // namespace VBTools
