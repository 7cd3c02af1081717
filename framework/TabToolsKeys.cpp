// Grid toolkit: focus and active cell, keys, editing state, locking, clearing
// and rows.

#include <QApplication>
#include <QClipboard>
#include <QPushButton>

#include "framework/HandlerWait.h"
#include "framework/TabTools.h"
#include "framework/TabToolsDetail.h"
#include "platform/grid/KeyCodes.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/HiddenControls.h"
#include "platform/vb/Dates.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"
#include "platform/win/Environment.h"
#include "util/VBTools.h"

namespace TabTools {

using namespace grid;

namespace {

// Re-entry guard of JumpToFirstLetter.
qint16 g_jumping = 0;

// The grid a widget belongs to (the grid itself or one of its cell editors).
Grid *gridOf(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *g = qobject_cast<Grid *>(w))
            return g;
    }
    return nullptr;
}

// Grids need a cell as well as the focus, so they go through SetActiveCellVisible, which moves on
// from column 1 if that column is hidden.
void focusControl(QWidget *control)
{
    if (auto *g = qobject_cast<Grid *>(control))
        SetActiveCellVisible(g, 1, 1);
    else
        VBTools::SafeSetFocus(control);
}

int firstVisibleColumn(Grid *grid)
{
    // Width 0 marks a hidden column. With widths 0, 0, 8 the result is 3; if all columns are
    // hidden it is MaxCols + 1, which is not a real column.
    int c = 1;
    while (c <= grid->MaxCols() && grid->ColWidth(c) == 0)
        ++c;
    return c;
}

// How a key may change a cell's content.
enum class KeyKind { None, Digit, Character, Erase, Space, Clipboard };

// The order of the tests counts: clipboard combinations come first, because the Ctrl/Alt test
// after them would sort Ctrl+V and Ctrl+X out as None.
KeyKind kindOf(int keyCode, int shift)
{
    const bool withShift = shift & ShiftMask, ctrl = shift & CtrlMask, alt = shift & AltMask;
    const bool altGr = ctrl && alt;  // AltGr arrives as Ctrl+Alt
    // The shift state is compared as a whole, so Ctrl+Shift+V is no clipboard key and ends as None
    // below.
    if ((keyCode == vk::KeyV && shift == CtrlMask) || (keyCode == vk::Insert && shift == ShiftMask) ||
        (keyCode == vk::KeyX && shift == CtrlMask) || (keyCode == vk::Delete && shift == ShiftMask))
        return KeyKind::Clipboard;
    if ((ctrl || alt) && !altGr)
        return KeyKind::None;
    // Shift+Delete has already returned as a clipboard key, so the shift test here is left with
    // Shift+Back.
    if (keyCode == vk::Back || keyCode == vk::Delete)
        return withShift || altGr ? KeyKind::None : KeyKind::Erase;
    if (keyCode == vk::Space)
        return KeyKind::Space;
    // Shift or AltGr with a key of the top row types a sign, not a digit; such a key falls through
    // to Character below. The numeric pad keys count as digits with or without Shift.
    if ((keyCode >= vk::Key0 && keyCode <= vk::Key9 && !withShift && !altGr) ||
        (keyCode >= vk::Numpad0 && keyCode <= vk::Numpad9))
        return KeyKind::Digit;
    if ((keyCode >= vk::Key0 && keyCode <= vk::Key9) || (keyCode >= vk::KeyA && keyCode <= vk::KeyZ) ||
        (keyCode >= vk::Multiply && keyCode <= vk::Divide) || (keyCode >= vk::Oem1 && keyCode <= vk::Oem102))
        return KeyKind::Character;
    return KeyKind::None;
}

// Whether a key of that kind changes a cell of that type.
bool changesCell(KeyKind kind, int type)
{
    // A check box reacts to Space alone. Date, time and number cells count digits and clipboard
    // keys, so a letter typed there does not mark the record as changed. Other types accept each
    // kind except None.
    switch (type) {
    case CellTypeCheckBox:
        return kind == KeyKind::Space;
    case CellTypeDate:
    case CellTypeTime:
    case CellTypeFloat:
    case CellTypeInteger:
        return kind == KeyKind::Digit || kind == KeyKind::Clipboard;
    default:
        return kind != KeyKind::None;
    }
}

// Sets the grid's change flag and the form's edit state together. Without an editState neither is
// touched, and a state of 2 is kept instead of being lowered to 1.
void markChanged(Grid *grid, ui::HiddenCheckBox *editState)
{
    if (!editState)
        return;
    grid->setChangeMade(true);
    if (editState->Value() != 2)
        editState->setValue(1);
}

}  // namespace

// ---- Focus and active cell ----

void TabAdvance(Grid *grid, int column, int row, bool forward, QWidget *nextControl, QWidget *previousControl)
{
    // Only the forward direction resets the active cell of the grid being left; going back keeps
    // the cell where it was.
    if (forward) {
        SetActiveCellVisible(grid, column, row);
        focusControl(nextControl);
    } else {
        focusControl(previousControl);
    }
}

void AdvanceAlongChain(Grid *grid, const QList<QWidget *> &chain)
{
    // The lambda holds copies of the chain and the grid pointer because it runs long after this
    // function has returned. It searches at the moment of the signal, so controls enabled or
    // hidden in the meantime are taken into account.
    const auto neighbour = [chain, grid](bool forward) -> QWidget * {
        const qsizetype count = chain.size(), at = chain.indexOf(grid);
        for (qsizetype step = 1; step < count; ++step) {
            // The remainder of a negative number is negative in C++, hence the second addition.
            // With 4 controls and the grid at index 0, one step back gives (-1 % 4 + 4) % 4 = 3,
            // the last control.
            QWidget *w = chain.at(((at + (forward ? step : -step)) % count + count) % count);
            if (w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus))
                return w;
        }
        return nullptr;
    };
    // The grid is also the context object, so the connection ends when the grid is destroyed.
    QObject::connect(grid, &Grid::advance, grid, [grid, neighbour](bool forward) {
        TabAdvance(grid, 1, 1, forward, neighbour(true), neighbour(false));
    });
}

void LeaveByCtrlTab(Grid *grid)
{
    // The key arrives by reference; setting it to 0 is how a handler keeps the grid from acting on
    // it.
    QObject::connect(grid, &Grid::keyDown, grid, [grid](int &key, int shift) {
        if (key != vk::Tab || !(shift & CtrlMask))
            return;
        // Cleared before the edit is ended, so the key is used up even when the entry is refused
        // and the focus stays here.
        key = 0;
        // The edit ends first, as for Tab; a refused code keeps the grid.
        if (!grid->EndEditTaken())
            return;
        // Ctrl+Tab gives true (forward), Ctrl+Shift+Tab gives false (back). AdvanceAlongChain or
        // another receiver of the signal does the actual move.
        emit grid->advance(!(shift & ShiftMask));
    });
}

void SetActiveCellVisible(Grid *grid, int column, int row, bool giveFocus)
{
    if (giveFocus)
        VBTools::SafeSetFocus(grid);
    // Hidden columns are skipped to the right only. With column 2 hidden, a call for column 2
    // lands on column 3.
    while (column <= grid->MaxCols() && grid->ColWidth(column) == 0)
        ++column;
    // No visible column from here to the right: the active cell stays, though the focus may
    // already have moved to the grid.
    if (column > grid->MaxCols())
        return;
    {
        // The inner scope ends before RunEvents, so screen updates are on again when waiting
        // events are handled.
        const detail::RedrawOff quiet(grid);
        grid->SetActiveCell(column, row);
    }
    framework::RunEvents();
}

void SetActiveCell(Grid *grid, int column, int row)
{
    grid->SetActiveCell(column, row);
}

// ---- Keys ----

bool TabKeyDown(Grid *grid, int &keyCode, int shift, int deleteMode, ui::HiddenCheckBox *editState)
{
    // A locked active cell ends the call at once; the key keeps its value, so the caller can still
    // pass it on.
    const int col = grid->ActiveCol(), row = grid->ActiveRow();
    if (grid->isCellLocked(col, row))
        return false;
    bool handled = false;
    if (keyCode == vk::Insert && shift == ShiftMask) {
        // The key is swallowed below, so the grid pastes nothing; the user's
        // clipboard stays as it is.
        InsertRows(grid, row, 1);
        handled = true;
    } else if (keyCode == vk::Delete && shift == ShiftMask) {
        DeleteRows(grid, row, 1);
        handled = true;
    } else if (keyCode == vk::Delete && !grid->EditMode()) {
        // Written over a block of at most three cells, these empty fields clear the cells in one
        // step.
        const QString threeCells(3, QLatin1Char('\t'));
        switch (deleteMode) {
        case -1:
            // Mode -1 empties the whole row but keeps the row itself, unlike Shift+Delete, which
            // removes it.
            detail::withBlock(grid, 1, row, grid->MaxCols(), row,
                              [&] { grid->setClip(QString(grid->MaxCols(), QLatin1Char('\t'))); });
            break;
        case 1:
            // Never the row header left of column 1.
            detail::withBlock(grid, std::max(1, col - 1), row, col + 1, row, [&] { grid->setClip(threeCells); });
            break;
        case 2:
            // Clears the active cell and the two to its left: active column 5 gives columns 3 to
            // 5, active column 1 gives just column 1.
            detail::withBlock(grid, std::max(1, col - 2), row, col, row, [&] { grid->setClip(threeCells); });
            break;
        default:
            // Any other mode clears the active cell alone.
            grid->setCol(col);
            grid->setRow(row);
            grid->setText(QString());
            break;
        }
        handled = true;
    } else if (keyCode == vk::F3 || keyCode == vk::F2) {
        const int type = grid->cellType(col, row);
        // F2 and F3 act on date and time cells only; elsewhere they stay unhandled and reach the
        // grid.
        if (type == CellTypeDate || type == CellTypeTime) {
            QString value;
            // F3 enters the current date or time, F2 leaves the value empty and so clears the
            // cell. The formats have no separators: five past nine becomes 0905.
            if (keyCode == vk::F3) {
                const double now = vb::fromDateTime(win::Clock::instance().now());
                value = vb::Format(vb::Variant::date(now), type == CellTypeDate ? QStringLiteral("MMDDYYYY")
                                                                                : QStringLiteral("hhnn"));
            }
            grid->setCol(col);
            grid->setRow(row);
            grid->setValue(value);
            handled = true;
        }
    }
    if (!handled)
        return false;
    // Reached only when the key did something: it is used up here, and the change is recorded.
    keyCode = 0;
    markChanged(grid, editState);
    return true;
}

void TabKeyDownChanged(int keyCode, int shift, Grid *grid, ui::HiddenCheckBox *editState)
{
    // Only a state of 0 can still turn into "changed", so later keys cost nothing more.
    if (!editState || editState->Value() != 0)
        return;
    const KeyKind kind = kindOf(keyCode, shift);
    if (kind == KeyKind::None)
        return;
    // The tag serves as a short-lived mark to find out whether the focus lies in this grid. A grid
    // that already has a tag keeps it, and then a focused grid with the same tag counts as well.
    const QString marker = QStringLiteral("AKTUELLCONTROL");
    const bool tagged = grid->Tag().isEmpty();
    if (tagged)
        grid->setTag(marker);
    const QString compare = grid->Tag();
    // While a cell is being edited the focus is on its editor, so the search climbs from there to
    // the grid.
    Grid *focused = gridOf(QApplication::focusWidget());
    if (focused) {
        // An active position of -1 means there is none to take over; the grid's current cell is
        // then tested instead. The focused grid keeps the new current cell afterwards.
        if (focused->ActiveCol() > -1 && focused->ActiveRow() > -1) {
            focused->setCol(focused->ActiveCol());
            focused->setRow(focused->ActiveRow());
        }
        const int col = focused->Col(), row = focused->Row();
        if (focused->Tag() == compare && !focused->isCellLocked(col, row) &&
            changesCell(kind, focused->cellType(col, row)))
            editState->setValue(1);
    }
    // Only a mark set by this call is removed; a tag of the caller's own stays.
    if (tagged)
        grid->setTag(QString());
}

// The result tells what was done: 0 nothing, 1 text pasted into the cell, 2 cut, 3 copy, 4 block
// pasted. While AutoClipboard is on, the call does nothing and returns 0.
int TabClipboardKeys(Grid *grid, int column, int row, int keyCode, int shift)
{
    if (grid->AutoClipboard())
        return 0;
    const int savedCol = grid->Col(), savedRow = grid->Row();
    grid->setCol(column);
    grid->setRow(row);
    QClipboard *clipboard = QGuiApplication::clipboard();
    int result = 0;
    const bool copy = (keyCode == vk::KeyC || keyCode == vk::Insert) && shift == CtrlMask;
    const bool cut = (keyCode == vk::KeyX && shift == CtrlMask) || (keyCode == vk::Delete && shift == ShiftMask);
    const bool paste = (keyCode == vk::KeyV && shift == CtrlMask) || (keyCode == vk::Insert && shift == ShiftMask);
    if (copy || cut) {
        // A selection inside the cell goes first. Without one the whole cell is taken, but not
        // during an edit; the clipboard then stays as it is, and the result is still 2 or 3.
        if (grid->SelLength() > 0) {
            clipboard->setText(grid->SelText());
            if (cut)
                grid->setSelText(QString());
        } else if (!grid->EditMode()) {
            clipboard->setText(GetCellValue(grid, column, row, true).toString());
            if (cut)
                grid->setText(QString());
        }
        result = cut ? 2 : 3;
    } else if (paste) {
        const QString text = clipboard->text();
        // One TAB or line break makes the text a block of cells, even a single break at its end.
        // Other text goes into the selection or the open edit, or else replaces the cell.
        if (!text.contains(QLatin1Char('\t')) && !text.contains(QLatin1String("\r\n"))) {
            if (grid->SelLength() > 0 || grid->EditMode())
                grid->setSelText(text);
            else
                grid->setText(text);
            result = 1;
        } else {
            // The block reaches from the given cell to the end of the grid, so cells to the left
            // and above cannot be hit.
            detail::withBlock(grid, column, row, grid->MaxCols(), grid->MaxRows(), [&] { grid->setClip(text); });
            result = 4;
        }
    }
    // The caller's current cell is put back last, since both the paste and the block calls address
    // cells of their own.
    grid->setCol(savedCol);
    grid->setRow(savedRow);
    return result;
}

void JumpToFirstLetter(Grid *grid, int &key)
{
    // SetActiveCellVisible runs waiting events, so another key press could come in here before the
    // first jump has finished.
    if (g_jumping)
        return;
    static const QString jumpKeys = QStringLiteral("1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ@#!§$%&/()=?\\'");
    const QString ch = vb::UCase(QString(QChar(key)));
    if (key <= 0 || !jumpKeys.contains(ch))
        return;
    g_jumping = 1;
    grid->setEnabled(false);
    const int col = grid->ActiveCol(), active = grid->ActiveRow();
    auto matches = [&](int r) { return vb::UCase(grid->cellText(col, r)).startsWith(ch); };
    int found = 0;
    // The search starts below the active row and wraps round: with row 5 of 8 active it tests 6,
    // 7, 8, then 1 to 4. The active row is left out, so pressing the same key again moves on to
    // the next match.
    for (int r = active + 1; r <= grid->MaxRows() && !found; ++r)
        found = matches(r) ? r : 0;
    for (int r = 1; r < active && !found; ++r)
        found = matches(r) ? r : 0;
    if (found)
        SetActiveCellVisible(grid, col, found);
    // Qt takes the focus from a widget that is disabled, so it has to be given back explicitly.
    grid->setEnabled(true);
    grid->setFocus();
    // The key is used up even without a match, so it does not start an edit in the cell.
    key = 0;
    g_jumping = 0;
}

void CompleteDateCell(Grid *grid, int column, int row, bool force, bool allowFuture)
{
    if (grid->cellType(column, row) != CellTypeDate)
        return;
    const QString text = grid->cellText(column, row);
    // A blank cell stays blank unless force is set; with force the empty text goes to
    // CompleteDateInput as well.
    if (vb::Trim(text).isEmpty() && !force)
        return;
    grid->setCol(column);
    grid->setRow(row);
    // Dates from 1 January 1800 to 31 December 2500 are passed as the limits.
    grid->setText(VBTools::CompleteDateInput(text, vb::Variant::date(vb::DateSerial(1800, 1, 1)),
                                             vb::Variant::date(vb::DateSerial(2500, 12, 31)), allowFuture));
}

void CompleteTimeCell(Grid *grid, int column, int row)
{
    if (grid->cellType(column, row) != CellTypeTime)
        return;
    QString text = grid->cellText(column, row);
    // The length alone decides how the entry is completed. Five characters or more go on
    // unchanged, as does an empty text.
    switch (text.size()) {
    case 1:
    case 2:
        // One or two characters stand for the current time; what was typed is dropped.
        text = vb::Format(vb::Variant::date(vb::fromDateTime(win::Clock::instance().now())), QStringLiteral("hh:nn"));
        break;
    case 3:
        // Hour and separator without minutes: "12:" becomes "12:00".
        text = text.left(2) + QStringLiteral(":00");
        break;
    case 4:
        // The single minute digit is read as tens: "12:3" becomes "12:30".
        text = text.left(2) + QLatin1Char(':') + text.right(1) + QLatin1Char('0');
        break;
    default:
        break;
    }
    grid->setCol(column);
    grid->setRow(row);
    grid->setText(VBTools::FormatTimeOrEmpty(VBTools::TimeOrNull(vb::Variant(text))));
}

// ---- Editing state ----

void TabEditOn(Grid *grid, bool goToFirstCell, QPushButton *button)
{
    // Without rows there is no first cell to go to. Hidden leading columns are passed over.
    if (goToFirstCell && grid->MaxRows() > 0) {
        const detail::RedrawOff quiet(grid);
        grid->SetActiveCell(firstVisibleColumn(grid), 1);
    }
    const int options = grid->SelectBlockOptions();
    // This call switches permanent edit mode off and closes a running edit; TabEditOff is the one
    // that switches it on. The block options are read before the switch and written back after it,
    // so they survive the change.
    if (grid->EditModePermanent() || grid->EditMode()) {
        grid->setEditModePermanent(false);
        grid->setEditMode(false);
        grid->setSelectBlockOptions(options);
        grid->Refresh();
    }
    if (button)
        button->setDefault(false);
}

void TabEditOff(Grid *grid, std::optional<int> column, int row, QPushButton *button)
{
    const int options = grid->SelectBlockOptions();
    // Skipped if permanent edit mode is already on and no edit is open; only the button is then
    // updated.
    if (grid->EditMode() || !grid->EditModePermanent()) {
        grid->setEditModePermanent(true);
        grid->setEditMode(false);
        grid->setSelectBlockOptions(options);
        // The focus is deliberately not requested here, so the cell can be set while another
        // control is in use.
        if (column)
            SetActiveCellVisible(grid, *column, row, false);
        grid->Refresh();
    }
    if (button)
        button->setDefault(true);
}

void EditModePermanentOn(Grid *grid)
{
    grid->setEditModePermanent(true);
}

void EditModePermanentOff(Grid *grid)
{
    grid->setEditModePermanent(false);
}

// ---- Locking ----

namespace {
void lockSheet(Grid *grid, bool lock, bool force)
{
    const int options = grid->SelectBlockOptions();
    // Cell 1, 1 stands for the whole sheet in the test below. If it already has the wanted state
    // nothing is done, so a sheet whose other cells differ needs force.
    grid->setCol(1);
    grid->setRow(1);
    if (grid->Lock() == lock && !force)
        return;
    const detail::RedrawOff quiet(grid);
    const bool permanent = grid->EditModePermanent();
    // Permanent edit mode is on while the lock is written and goes back to its former value
    // afterwards. Unlocking leaves the mode alone.
    if (lock && !permanent)
        grid->setEditModePermanent(true);
    // Column -1 and row -1 address all cells, so a single setLock covers the sheet.
    grid->setCol(-1);
    grid->setRow(-1);
    grid->setLock(lock);
    if (lock)
        grid->setEditModePermanent(permanent);
    grid->setSelectBlockOptions(options);
    grid->Refresh();
}
}  // namespace

void TabLock(Grid *grid, bool force)
{
    lockSheet(grid, true, force);
}

void TabUnlock(Grid *grid, bool force)
{
    lockSheet(grid, false, force);
}

void LockBlock(Grid *grid, int column, int row, int lastColumn, int lastRow, std::optional<qint32> lockTextColor)
{
    detail::withBlock(grid, column, row, lastColumn, lastRow, [&] {
        grid->setLock(true);
        // Without a colour the block keeps the lock colour it has.
        if (lockTextColor)
            grid->setLockForeColor(detail::colorRef(*lockTextColor));
    });
}

void UnlockBlock(Grid *grid, int column, int row, int lastColumn, int lastRow)
{
    detail::withBlock(grid, column, row, lastColumn, lastRow, [&] { grid->setLock(false); });
}

void LockProtectBlock(Grid *grid, int column, int row, int lastColumn, int lastRow,
                      std::optional<qint32> lockTextColor, std::optional<qint32> lockBackColor)
{
    detail::withBlock(grid, column, row, lastColumn, lastRow, [&] {
        // Lock and protection are separate settings; LockBlock and ProtectBlock each set just one
        // of them.
        grid->setLock(true);
        grid->setProtect(true);
        if (lockTextColor)
            grid->setLockForeColor(detail::colorRef(*lockTextColor));
        if (lockBackColor)
            grid->setLockBackColor(detail::colorRef(*lockBackColor));
    });
}

void ProtectBlock(Grid *grid, int column, int row, int lastColumn, int lastRow)
{
    detail::withBlock(grid, column, row, lastColumn, lastRow, [&] { grid->setProtect(true); });
}

bool IsCellLocked(Grid *grid, int column, int row)
{
    // The query moves the grid's current cell and does not put it back. Callers that rely on Col
    // and Row must save them first.
    grid->setCol(column);
    grid->setRow(row);
    return grid->Lock();
}

bool IsBlockLocked(Grid *grid, int column, int row, int lastColumn, int lastRow)
{
    grid->setCol(column);
    grid->setRow(row);
    grid->setCol2(lastColumn);
    grid->setRow2(lastRow);
    return grid->Lock();
}

// ---- Clearing and rows ----

void TabClearAll(const QList<Grid *> &grids)
{
    for (Grid *grid : grids) {
        // Null entries and grids without rows are skipped, so callers may pass a mixed list.
        if (!grid || grid->MaxRows() < 1)
            continue;
        const detail::RedrawOff quiet(grid);
        grid->ClearRange({1, 1, grid->MaxCols(), grid->MaxRows()}, true);
        // Clearing counts as a fresh start, not as an edit by the user.
        grid->setChangeMade(false);
        if (grid->MaxCols() > 0)
            grid->setCol(firstVisibleColumn(grid));
        grid->setRow(1);
    }
}

void InsertRows(Grid *grid, int startRow, int count)
{
    // The grid grows first, so there is room for the rows that move down: inserting 2 rows into 10
    // makes it 12 before anything shifts.
    grid->setMaxRows(grid->MaxRows() + count);
    // At the end growing is enough: adding 1 row at position 11 of a 10-row grid gives 11 rows,
    // and nothing has to move.
    if (startRow < grid->MaxRows())
        grid->InsertRows(startRow, count);
}

void DeleteRows(Grid *grid, int startRow, int count)
{
    // A start row past the end is ignored. MaxRows is not lowered here.
    if (startRow <= grid->MaxRows())
        grid->DeleteRows(startRow, count);
    framework::RunEvents();
}

bool SetNewRowMark(Grid *grid, int column, int row, int firstRow, int lastRow, bool force)
{
    // A last row of 0 means up to the end of the grid.
    if (lastRow == 0)
        lastRow = grid->MaxRows();
    if (!force && grid->isCellLocked(grid->Col(), grid->Row()))
        return false;
    // A given row is used directly, without testing whether it is empty, visible or unlocked;
    // otherwise the loop looks for one.
    int target = row > 0 ? row : 0;
    for (int r = firstRow; target == 0 && r <= lastRow; ++r) {
        // Rows of height 0 are hidden, and a mark there would not be seen. With force, locked
        // cells are accepted too.
        if (vb::Trim(grid->cellText(column, r)).isEmpty() && grid->RowHeight(r) > 0 &&
            (force || !grid->isCellLocked(column, r)))
            target = r;
    }
    // No free row was found; the grid is unchanged and the caller learns it from the result.
    if (target == 0)
        return false;
    grid->setCol(column);
    grid->setRow(target);
    grid->setText(QStringLiteral("*"));
    return true;
}

}  // namespace TabTools
