// The template editor's table columns and cell formatting: kind boxes,
// width snapping, dragging headings, the context menu, pictures and the
// Delete key.

#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTabBar>

#include "framework/TabTools.h"
#include "html/BildVorschau.h"
#include "html/HTMLLayouter.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/HiddenControls.h"
#include "platform/win/Paths.h"
#include "util/LanguageBas.h"

namespace {

constexpr int SymbolFolder = 9;
constexpr int MsgCopyFailed = 27334;
// The mouse handlers work in twips of the table grid while Qt sizes are in pixels: a heading 30
// pixels high covers 450 twips.
constexpr double TwipsPerPixel = 15.0;
// A strip of 60 twips, 4 pixels, at each side of a heading that does not start a drag, so that
// pulling a column border does not also move the column.
constexpr double DragEdge = 60;
constexpr qint32 White = 16777215;
enum MenuGrid { HeadGrid = 1, TableGrid = 2, FootGrid = 3, BackGrid = 4 };

}  // namespace

// ---- Column kinds ----

void HTMLLayouter::CHKSpalte_Click(int kind)
{
    // Mode 2 is set while a template is written into the form; boxes that change then must not
    // insert or delete columns.
    if (FormShowMode->Value() == 2 || kind < 0 || kind >= CHKSpalte.size())
        return;
    SetFormMode();
    const bool checked = CHKSpalte[kind]->isChecked();
    // The filler takes the free space to the right of the chosen columns. With three columns it is
    // column 4, and a new column is inserted there, so that the filler moves on to 5. Its width
    // has to be read before the insert, because afterwards this index means the new column.
    const int filler = tableColumns() + 1;
    const qint32 fillerWidth = qRound(tableWidthOf(filler));
    const QString caption = HtmlTableLayout::kindCaption(kind);
    if (checked) {
        // The sheet keeps its column count on an insert; it grows first.
        m_settingWidths = true;
        TabListe->setMaxCols(filler + 1);
        TabListe->InsertCols(filler, 1);
        m_settingWidths = false;
        LayoutCell cell;
        cell.kind = qint16(kind);
        cell.text = caption;
        cell.fontName = QStringLiteral("Arial");
        cell.fontSize = 10;
        cell.backColour = White;
        cell.width = m_table.unitsToWidth(HtmlTableLayout::NewColumnUnits);
        showColumn(filler, cell);
    } else {
        // The column to delete is found by its heading in row 0, so the headings have to be the
        // captions that kindCaption gives.
        for (int col = 1; col < filler; ++col) {
            if (TabListe->cellText(col, 0) == caption) {
                m_settingWidths = true;
                TabListe->DeleteCols(col, 1);
                TabListe->setMaxCols(filler - 1);
                m_settingWidths = false;
                break;
            }
        }
    }
    // The grid is stored into m_table first, so that allocateNewColumn works on a line type that
    // already has the new column. The widths are then settled against the filler's former width,
    // and showing the line again brings the result into the grid.
    StoreLineLayout(m_lineType);
    if (checked)
        m_table.allocateNewColumn(m_lineType, fillerWidth);
    ShowLineLayout(m_lineType);
}

// ---- Widths ----

void HTMLLayouter::TabListe_ColWidthChange(int col, double widthTwips)
{
    // Widths set during a template load (mode 2) are no user change, and the filler column is left
    // out because its width follows from the others.
    if (FormShowMode->Value() == 2 || col < 1 || col > tableColumns())
        return;
    TabListe->setRedraw(false);
    // The dragged width goes to layout units and back to twips, so the column ends on a whole step
    // of the layout and not where the mouse let go.
    const qint32 snapped = m_table.unitsToWidth(m_table.snapUnits(widthTwips));
    setTableWidth(col, snapped);
    // A width change also ends a heading drag that may have begun, with its marks and the line at
    // the left edge.
    Line1->hide();
    clearMarks(2);
    m_dragging = false;
    SetFormMode();
    // The fit is worked out from m_table, so the snapped width has to be stored before it. If a
    // column snapped to 3000 leaves an excess of 450, it is shown with 2550 and the filler gets
    // the width the fit gives.
    StoreLineLayout(m_lineType);
    const HtmlTableLayout::FillerFit fit = m_table.fitAfterWidthChange(m_lineType);
    setTableWidth(tableColumns() + 1, fit.fillerWidth);
    // The column gives back what the table has not got; the layout takes it at the next store.
    if (fit.excess > 0)
        setTableWidth(col, snapped - fit.excess);
    TabListe->setRedraw(true);
    TabListe->Refresh();
}

// ---- Dragging headings ----

int HTMLLayouter::columnAt(double x) const
{
    // Adds up the widths until x lies left of a column's right border. With widths of 1000 and
    // 2000, x = 999 gives column 1, x = 1000 gives column 2, and x = 3000 gives the column after
    // that. A negative x gives column 1, and right of the last column the result is MaxCols() + 1,
    // which callers have to check.
    double left = 0;
    for (int col = 1; col <= TabListe->MaxCols(); ++col) {
        left += tableWidthOf(col);
        if (x < left)
            return col;
    }
    return TabListe->MaxCols() + 1;
}

// Removes the drop marks from row 1 down to lastRow over the whole width, the filler included,
// since that can be marked as a target too.
void HTMLLayouter::clearMarks(int lastRow)
{
    if (TabListe->MaxCols() < 1)
        return;
    TabListe->sheet()->changeStyle({1, 1, TabListe->MaxCols(), lastRow},
                                   [](grid::CellStyle &s) { s.borderSides = 0; });
}

// Moves the drop mark to col: the left border of its text and picture rows shows that the dragged
// column would go in before it. Both range checks are needed, as the old mark is 0 at the start of
// a drag and the new one lies past the last column when the pointer is right of the grid. For
// column 1 Line1 is shown as well.
void HTMLLayouter::markColumn(int col)
{
    if (m_dragMarked >= 1 && m_dragMarked <= TabListe->MaxCols())
        TabListe->sheet()->changeStyle({m_dragMarked, 1, m_dragMarked, 2},
                                       [](grid::CellStyle &s) { s.borderSides = 0; });
    m_dragMarked = col;
    if (col >= 1 && col <= TabListe->MaxCols())
        TabListe->setCellBorder({col, 1, col, 2}, grid::BorderLeft, 1, 0);
    Line1->setVisible(col == 1);
}

// Starts a drag when the left button goes down on the heading of a real column, away from its
// borders. For a column from 1000 to 2500 twips, x must lie between 1060 and 2440, both ends
// excluded. Nothing moves until TabListe_MouseUp.
void HTMLLayouter::TabListe_MouseDown(int button, double x, double y)
{
    if (button != 1 || FormShowMode->Value() == 2)
        return;
    // Only on the headings.
    if (y < 0 || y > TabListe->horizontalHeader()->height() * TwipsPerPixel)
        return;
    const int col = columnAt(x);
    if (col < 1 || col > tableColumns())
        return;
    double left = 0;
    for (int c = 1; c < col; ++c)
        left += tableWidthOf(c);
    const double right = left + tableWidthOf(col);
    if (x <= left + DragEdge || x >= right - DragEdge)
        return;
    m_dragging = true;
    m_dragSource = col;
    // No column has the number 0, so the first mouse move sets a mark even over the source column
    // itself.
    m_dragMarked = 0;
    // The hot spot (2, 22) is the pixel of the picture that counts as the pointer's position.
    setCursor(QCursor(Picture2->pixmap(), 2, 22));
}

void HTMLLayouter::TabListe_MouseMove(double x, double)
{
    if (!m_dragging)
        return;
    const int col = columnAt(x);
    // The marks are redrawn when the pointer enters another column, not at each mouse move.
    if (col != m_dragMarked)
        markColumn(col);
}

// The pointer has left the table for the form, so the drag is given up and the columns stay as
// they are.
void HTMLLayouter::Form_MouseMove()
{
    if (!m_dragging)
        return;
    EndDrag();
}

// Takes back everything a drag shows and leaves the layout alone. m_dragSource keeps its old
// value; it has a meaning only while m_dragging is set.
void HTMLLayouter::EndDrag()
{
    Line1->hide();
    clearMarks(2);
    unsetCursor();
    m_dragging = false;
    m_dragMarked = 0;
}

// Drops the dragged column at the column under x. The filler, tableColumns() + 1, is a valid
// target and stands for the end of the table; a drop further right or on the source itself changes
// nothing.
void HTMLLayouter::TabListe_MouseUp(int, double x, double)
{
    unsetCursor();
    int target = columnAt(x);
    if (target == 0)
        target = 1;
    if (!m_dragging)
        return;
    // The source is kept and the drag ended before the layout changes, so that marks and cursor
    // are gone when the columns are shown again.
    const int source = m_dragSource;
    EndDrag();
    if (target >= 1 && target <= tableColumns() + 1 && target != source) {
        SetFormMode();
        // moveColumn works on m_table, so what was edited in the grid is stored first; otherwise
        // ShowLineLayout would bring back the old contents.
        StoreLineLayout(m_lineType);
        m_table.moveColumn(m_lineType, source, target);
        ShowLineLayout(m_lineType);
    }
}

void HTMLLayouter::TableArea_MouseUp(double x, double y)
{
    // A drop to the right of the table, level with it, lands on the filler.
    const double right = (TabListe->width()) * TwipsPerPixel;
    const double bottom = TabListe->height() * TwipsPerPixel;
    if (m_dragging && x > right && y >= 0 && y <= bottom) {
        double fillerLeft = 0;
        for (int c = 1; c <= tableColumns(); ++c)
            fillerLeft += tableWidthOf(c);
        // One twip past the last column's right border is a point in the filler. With columns of
        // 1000 and 2000 twips this passes 3001, which columnAt finds in column 3.
        TabListe_MouseUp(1, fillerLeft + 1, 0);
    }
    // A drop above, below or left of the table reaches this with the drag still on and cancels it.
    if (m_dragging)
        EndDrag();
}

// ---- Context menu ----

void HTMLLayouter::Grid_RightClick(int gridNumber, int col, int row)
{
    if (gridNumber == TableGrid) {
        // A right click ends a running drag even when no menu follows, so that no marks stay
        // behind it.
        EndDrag();
        if (col < 1 || col > tableColumns())
            return;
    }
    grid::SpreadGrid *g = gridOf(gridNumber);
    if (!g || col < 1)
        return;
    // popup() returns at once and the menu handlers run later, so the clicked grid and cell are
    // kept in members for them.
    m_menuGrid = gridNumber;
    m_menuCol = col;
    m_menuRow = row;
    if (gridNumber == BackGrid) {
        // The background has no text: of the menu only its colour and its picture make sense.
        for (QAction *a : {Schrift, GRMenu->menuAction(), TxtAusr->menuAction(), Var->menuAction()})
            a->setVisible(false);
        Bild->setVisible(true);
        trenner3->setVisible(true);
        trenner2->setVisible(false);
    } else {
        for (int n = 1; n <= 7; ++n)
            GR[n]->setChecked(false);
        for (int n = 1; n <= 3; ++n)
            txt[n]->setChecked(false);
        const grid::CellStyle &s = g->cellStyle(col, 1);
        // The reverse of the table in txt_Click: cell alignment 1 (right) ticks item 3, 2
        // (centred) ticks item 2, and everything else counts as left.
        const int alignItem = s.hAlign == 1 ? 3 : (s.hAlign == 2 ? 2 : 1);
        txt[alignItem]->setChecked(true);
        const int size = qRound(s.fontSize);
        // Item n stands for 6 + 2n points, so the items run from 8 to 20. A size of 12 ticks item
        // 3; 11 is odd and 22 would be item 8, so these tick none.
        if ((size - 6) % 2 == 0 && (size - 6) / 2 >= 1 && (size - 6) / 2 <= 7)
            GR[(size - 6) / 2]->setChecked(true);
        Schrift->setVisible(true);
        GRMenu->menuAction()->setVisible(true);
        TxtAusr->menuAction()->setVisible(true);
        // The first head cell takes neither a picture nor variables. Table columns take a picture
        // but no variables; the footer and the other head cells take both.
        const bool picture = !(gridNumber == HeadGrid && col == 1);
        const bool tokens = gridNumber == FootGrid || (gridNumber == HeadGrid && col != 1);
        Bild->setVisible(picture);
        trenner3->setVisible(picture);
        Var->menuAction()->setVisible(tokens);
        trenner2->setVisible(tokens);
    }
    popmenu->popup(QCursor::pos());
}

void HTMLLayouter::Hinter_Click()
{
    grid::SpreadGrid *g = gridOf(m_menuGrid);
    if (!g)
        return;
    // Background and footer are single cells, so the setting goes to column 1 wherever the click
    // was.
    const int col = m_menuGrid == BackGrid || m_menuGrid == FootGrid ? 1 : m_menuCol;
    CD1.Owner = this;
    CD1.Color = colourOf(g->cellStyle(col, 1).backColor, 0xFFFFFF);
    CD1.ShowColor();
    if (CD1.Cancelled())
        return;
    const qint32 back = CD1.Color;
    // The setters below act on the grid's current cell, so column and row have to be set before
    // them.
    g->setCol(col);
    g->setRow(1);
    g->setBackColor(quint32(back));
    g->setLockBackColor(quint32(back));
    if (m_menuGrid == BackGrid) {
        // The background's cell text is the name of its picture. Choosing a colour removes the
        // picture, just as Bild_Click sets white when a picture is chosen.
        g->setCellText(1, 1, QString());
    } else if (m_menuGrid == HeadGrid && col == 1) {
        const qint32 fore = colourOf(g->cellStyle(1, 1).foreColor, 0);
        // Text in the colour of its background could not be read, so the first head cell gets the
        // complement as text colour: on white, 16777215, the text turns 0, black.
        if (fore == back) {
            g->setForeColor(quint32(qAbs(fore - White)));
            g->setLockForeColor(quint32(qAbs(fore - White)));
        }
    }
    SetFormMode();
}

void HTMLLayouter::SETFONTTAB(grid::SpreadGrid *grid)
{
    // Reads the grid's current cell, so the caller has to set column and row first. A cell without
    // font settings of its own starts the dialog with Arial, 10 points, black.
    const grid::CellStyle &s = grid->cellStyle(grid->Col(), grid->Row());
    CD1.FontName = s.fontName.isEmpty() ? QStringLiteral("Arial") : s.fontName;
    CD1.FontBold = s.bold;
    CD1.FontItalic = s.italic;
    CD1.FontUnderline = s.underline;
    CD1.FontStrikethru = s.strikeout;
    CD1.Color = colourOf(s.foreColor, 0);
    CD1.FontSize = s.fontSize > 0 ? s.fontSize : 10;
}

void HTMLLayouter::GETFONTTAB(grid::SpreadGrid *grid)
{
    // The counterpart of SETFONTTAB: writes the dialog's choice to the current cell. The text
    // colour is set a second time as lock colour, so that both colours of the cell agree.
    grid->setFontName(CD1.FontName);
    grid->setFontBold(CD1.FontBold);
    grid->setFontItalic(CD1.FontItalic);
    grid->setFontUnderline(CD1.FontUnderline);
    grid->setFontStrikethru(CD1.FontStrikethru);
    grid->setForeColor(quint32(CD1.Color));
    grid->setLockForeColor(quint32(CD1.Color));
    grid->setFontSize(HtmlTableLayout::cellFontSize(CD1.FontSize));
}

void HTMLLayouter::Schrift_Click()
{
    grid::SpreadGrid *g = gridOf(m_menuGrid);
    if (!g || m_menuGrid == BackGrid)
        return;
    const int col = m_menuGrid == FootGrid ? 1 : m_menuCol;
    g->setCol(col);
    g->setRow(1);
    SETFONTTAB(g);
    CD1.Owner = this;
    CD1.Flags = 262401;
    CD1.ShowFont();
    if (CD1.Cancelled())
        return;
    if (m_menuGrid == HeadGrid && col == 1) {
        const qint32 back = colourOf(g->cellStyle(1, 1).backColor, 0xFFFFFF);
        // The reverse of the rule in Hinter_Click: here the text colour was just chosen, so the
        // background of the first head cell gives way.
        if (CD1.Color == back) {
            g->setBackColor(quint32(qAbs(CD1.Color - White)));
            g->setLockBackColor(quint32(qAbs(CD1.Color - White)));
        }
    }
    g->setCol(col);
    g->setRow(1);
    GETFONTTAB(g);
    SetFormMode();
}

void HTMLLayouter::GR_Click(int index)
{
    grid::SpreadGrid *g = gridOf(m_menuGrid);
    if (!g || m_menuGrid == BackGrid || index < 1 || index > 7)
        return;
    g->setCol(m_menuGrid == FootGrid ? 1 : m_menuCol);
    g->setRow(1);
    // The same rule by which Grid_RightClick ticks the items: item 1 gives 8 points, item 7 gives
    // 20.
    g->setFontSize(6 + 2 * index);
    SetFormMode();
}

void HTMLLayouter::txt_Click(int index)
{
    grid::SpreadGrid *g = gridOf(m_menuGrid);
    if (!g || m_menuGrid == BackGrid || index < 1 || index > 3)
        return;
    g->setCol(m_menuGrid == FootGrid ? 1 : m_menuCol);
    g->setRow(1);
    // Items: left, centred, right; cells: 0 left, 1 right, 2 centred.
    const int alignments[] = {0, 0, 2, 1};
    g->setTypeHAlign(alignments[index]);
    SetFormMode();
}

QString HTMLLayouter::CopyPic(const QString &path)
{
    // Gives the name under which the picture lies in the symbol folder, or an empty string. Apart
    // from an empty path, each failure is reported here, so callers just stop.
    if (path.isEmpty())
        return QString();
    const QString name = QFileInfo(path).fileName();
    const QString dir = folderOf(SymbolFolder);
    if (dir.isEmpty() || name.isEmpty()) {
        LanguageBas::ShowMsgVar(MsgCopyFailed, name);
        return QString();
    }
    const QString existing = win::findPathNoCase(dir + name);
    // A picture of that name already in the folder, in any letter case, is used under its own
    // spelling and not overwritten. This also covers a file picked from the symbol folder itself,
    // which would otherwise be copied onto itself.
    if (QFileInfo::exists(existing))
        return QFileInfo(existing).fileName();
    if (!QFile::copy(path, dir + name)) {
        LanguageBas::ShowMsgVar(MsgCopyFailed, name);
        return QString();
    }
    return name;
}

void HTMLLayouter::Bild_Click()
{
    grid::SpreadGrid *g = gridOf(m_menuGrid);
    if (!g || (m_menuGrid == HeadGrid && m_menuCol == 1))
        return;
    CD1.Owner = this;
    CD1.InitDir = folderOf(SymbolFolder);
    CD1.FileName.clear();
    CD1.Filter = QStringLiteral("Bilddateien (*.JPG/*.GIF) | *.jpg;*.gif");
    CD1.Flags = ui::OfnHideReadOnly;
    CD1.ShowOpen();
    if (CD1.Cancelled() || CD1.FileName.isEmpty())
        return;
    QString file = CD1.FileName;
    // A name typed without an extension is taken as a JPG.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".jpg");
    const QString name = CopyPic(file);
    if (name.isEmpty())
        return;
    if (m_menuGrid == BackGrid) {
        // The template keeps the bare file name, not the path. For the background it is the text
        // of its single cell, elsewhere the text of row 2.
        g->setCellText(1, 1, name);
        g->setCol(1);
        g->setRow(1);
        g->setBackColor(White);
        g->setLockBackColor(White);
    } else {
        g->setCellText(m_menuGrid == FootGrid ? 1 : m_menuCol, 2, name);
    }
    SetFormMode();
}

void HTMLLayouter::Variable_Click(int index)
{
    if (index < 0 || index >= Variable.size() || (m_menuGrid != HeadGrid && m_menuGrid != FootGrid))
        return;
    grid::SpreadGrid *g = gridOf(m_menuGrid);
    const QString token = Variable[index]->text();
    const int col = m_menuGrid == FootGrid ? 1 : m_menuCol;
    // While the cell is being edited the token goes in at the cursor or replaces the selection;
    // otherwise it is added to the end of the text.
    if (g->EditMode() && g->ActiveCol() == col && g->ActiveRow() == 1)
        g->setSelText(token);
    else
        g->setCellText(col, 1, g->cellText(col, 1) + token);
    SetFormMode();
}

// ---- Pictures ----

void HTMLLayouter::showThumbnail(const QString &file)
{
    // At each early return the thumbnail shown before stays, for instance when the cell is empty
    // or the file cannot be read as a picture.
    if (file.isEmpty())
        return;
    const QString path = win::findPathNoCase(folderOf(SymbolFolder) + file);
    if (folderOf(SymbolFolder).isEmpty() || !QFileInfo::exists(path))
        return;
    const QPixmap picture(path);
    if (picture.isNull())
        return;
    // The picture is kept in full size for the double click; the label gets a scaled copy.
    m_thumb = picture;
    Picture1->setPixmap(picture.scaled(Picture1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void HTMLLayouter::Grid_Click(int gridNumber, int col, int row)
{
    grid::SpreadGrid *g = gridOf(gridNumber);
    if (!g || col < 1)
        return;
    if (gridNumber == BackGrid)
        showThumbnail(g->cellText(1, 1));
    else if (row == 2)
        showThumbnail(g->cellText(col, 2));
}

void HTMLLayouter::Grid_DeleteKey(int gridNumber)
{
    grid::SpreadGrid *g = gridOf(gridNumber);
    // The key clears the picture name in row 2. In other rows, on the background and on the filler
    // it does nothing here.
    if (!g || gridNumber == BackGrid || g->ActiveRow() != 2)
        return;
    if (gridNumber == TableGrid && g->ActiveCol() > tableColumns())
        return;
    g->setCellText(g->ActiveCol(), 2, QString());
    SetFormMode();
}

void HTMLLayouter::Picture1_DblClick()
{
    // The label's size is handed over in twips: 100 pixels become 1500.
    BildVorschau::showPicture(this, m_thumb, qRound(Picture1->width() * TwipsPerPixel),
                              qRound(Picture1->height() * TwipsPerPixel));
}
