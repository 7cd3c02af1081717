/*
 * Shows search results in a window of their own or in a grid embedded in the calling form, and
 * hands the chosen row back. SeekTabShow binds the caller, fills the list and lets arrange()
 * decide where it appears; a modal list blocks there until it ends. A choice goes through
 * SeekTabSetCurrItem, which keeps the row as tab-separated text and triggers the caller's option
 * button or fills the caller's grid. For an embedded list, setSeekErgTable must come before
 * SeekTabShow. Handlers may destroy this object during a choice, hence the QPointer tests.
 */
#include "framework/SeekCls.h"

#include <QGuiApplication>
#include <QFontMetrics>
#include <QStyle>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>

#include <algorithm>

#include "framework/EditConversions.h"
#include "framework/HandlerWait.h"
#include "framework/SeekTab.h"
#include "framework/TabTools.h"
#include "platform/grid/KeyCodes.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/HiddenControls.h"
#include "platform/vb/Strings.h"
#include "util/CollectionCLS.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/ShellServices.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsIni.h"
#include "util/VBToolsProfile.h"

namespace {

constexpr QChar Tab = QLatin1Char('\t');
constexpr QChar Cr = QLatin1Char('\r');
constexpr int MinGridRows = 18;
constexpr int MinWindowTwips = 2350;
constexpr int MaxItemColumns = 50;
constexpr int ListCellLimit = 500;
constexpr int ResultCellLimit = 5000;
constexpr qint32 GreyText = 0xC0C0C0;
constexpr qint32 BlackText = 0x000000;

// Window sizes are kept in twips, 1440 to the inch. At 96 dots per inch a pixel is 15 twips, which
// is also the value taken when no screen is known.
double twipsPerPixelX()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen && screen->logicalDotsPerInchX() > 0 ? VBTools::TwipsPerInch / screen->logicalDotsPerInchX() : 15.0;
}

double twipsPerPixelY()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen && screen->logicalDotsPerInchY() > 0 ? VBTools::TwipsPerInch / screen->logicalDotsPerInchY() : 15.0;
}

int pixelsX(double twips) { return qRound(twips / twipsPerPixelX()); }
int pixelsY(double twips) { return qRound(twips / twipsPerPixelY()); }
double twipsX(int pixels) { return pixels * twipsPerPixelX(); }
double twipsY(int pixels) { return pixels * twipsPerPixelY(); }

QString formTag(const QWidget *form)
{
    return vb::Trim(form->property("Tag").toString());
}

}  // namespace

// "0|20*|15|" gives three items, because one empty item after the last bar is dropped. An empty
// item in the middle stays and becomes a hidden column of width 0. An empty definition gives no
// columns.
QStringList SeekCls::columnItems(const QString &definition)
{
    QStringList items = definition.split(QLatin1Char('|'));
    if (items.size() > 1 && items.last().isEmpty())
        items.removeLast();
    if (items.size() == 1 && items.first().isEmpty())
        items.clear();
    return items;
}

namespace {

// A number in sign-padded form: a blank in front unless negative.
QString signPadded(qint32 n)
{
    return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n);
}

// True for an empty text too. SeekTabSetCurrItem stores an empty choice as tabs only, and this
// test keeps such a choice out of the caller's grid.
bool isBlankItem(const QString &item)
{
    for (const QChar c : item) {
        if (c != QLatin1Char(' ') && c != Tab)
            return false;
    }
    return true;
}

// Whether the INI file (or the profile text) holds a place for the key.
bool hasStoredPosition(const QString &key)
{
    const ProjektDefaultsCLS &defaults = GLOBAL::ProjektDefaults();
    const QString entry = defaults.APIsActiv
                              ? VBTools::GetProfileValue(defaults.PositionSetting, QStringLiteral("Position"), key)
                              : VBTools::ReadIni(QStringLiteral("Position"), key, vb::Variant(QString())).toString();
    return !vb::Trim(entry).isEmpty();
}

}  // namespace

SeekCls::SeekCls(QObject *parent) : QObject(parent), m_colLists(std::make_unique<CollectionCLS>())
{
    // These defaults are copied once, so a later change reaches only new objects. The other
    // settings of this class are read when they are needed.
    const ProjektDefaultsCLS &defaults = GLOBAL::ProjektDefaults();
    m_maxShow = defaults.SCMaxRecords;
    DisplayNotFound = defaults.SCDisplayNotFound;
    m_countSuffix = QLatin1Char(' ') + LanguageBas::GetMsgText(1611);
}

SeekCls::~SeekCls()
{
    // A handler of the window may be what ends this object: the window goes later.
    if (m_window) {
        // The window is detached before it is hidden, so that it no longer points to this object.
        // deleteLater leaves the deletion to the event loop, since one of the window's own
        // handlers may still be running.
        m_window->SeekObject(nullptr);
        m_window->hide();
        m_window->deleteLater();
    }
}

// Reading the flag uses it up: a second call returns false until SeekTabShow or SeekTabForceClick
// sets it again.
bool SeekCls::SeekTabFirstClick()
{
    const bool pending = m_firstClick;
    m_firstClick = false;
    return pending;
}

QString SeekCls::CheckRTF(const QString &rtf)
{
    if (rtf.startsWith(QLatin1String("{\\rtf")))
        return Edit::RTFToText(rtf);
    return rtf;
}

grid::SpreadGrid *SeekCls::listGrid() const
{
    return m_window ? m_window->Table : nullptr;
}

void SeekCls::runPendingEvents()
{
    framework::RunEvents();
}

// ---- Binding ----

void SeekCls::bindCaller(QWidget *callBack, int columns, int firstCol, qint32 maxRowCount)
{
    // Only the first call binds. Later shows of the same object keep the first caller and go on at
    // the row reached in its grid, even if another widget is passed.
    if (m_boundOnce)
        return;
    m_boundOnce = true;
    m_callBack = callBack;
    if (auto *grid = qobject_cast<grid::SpreadGrid *>(callBack)) {
        m_callerGrid = grid;
        m_callerName = grid->objectName();
        m_gridCols = columns;
        m_firstCol = firstCol;
        m_nextRow = grid->ActiveRow() < 0 ? 1 : grid->ActiveRow();
        // Starting at row 3 with 5 rows allowed, the last row is 3 + 5 - 1 = 7. A count of 0 or
        // less allows choices down to the end of the grid.
        m_lastRow = maxRowCount <= 0 ? grid->MaxRows() : m_nextRow + maxRowCount - 1;
    } else {
        m_callerName = callBack ? callBack->objectName() : QString();
        m_firstCol = 0;
        m_nextRow = 0;
    }
    m_callerKey = m_callerName;
}

bool SeekCls::SeekTabCallBackAllowed() const
{
    return qobject_cast<QRadioButton *>(m_callBack.data()) != nullptr;
}

// ---- Showing ----

void SeekCls::SeekTabShow(QWidget *Card, QWidget *CallBack, const QString &ColDefinition, bool StartModal,
                          const QString &FillText, qint32 LastRow, bool ProcessClick,
                          std::optional<bool> MultiChoice, int Col)
{
    // Fills the list and shows it. A modal call returns only after the list has ended, and this
    // object may be gone by then. Without an explicit MultiChoice, several choices are allowed
    // exactly when clicks are processed.
    m_loaded = true;
    QStringList items = columnItems(ColDefinition);
    m_columns = int(items.size());
    ProcessClicks = ProcessClick;
    MultiChoise = MultiChoice.value_or(ProcessClick);
    CallForm = Card;
    bindCaller(CallBack, m_columns, Col, 0);
    SeekIsModal = StartModal;
    m_fillText = FillText;

    // A single hit in a modal search needs no window: its text becomes the current item at once
    // and, with multiple choice, goes into the caller's grid. One trailing CR is cut off because
    // it ends the row and does not belong to the last column. The option button is not triggered
    // on this path.
    if (LastRow == 1 && StartModal && SeekFastReturn) {
        m_loaded = false;
        m_fieldTitles.clear();
        m_currItem = FillText.endsWith(Cr) ? FillText.chopped(1) : FillText;
        SeekMultiChoiceSet();
        return;
    }

    // The key is rebuilt on every show, so a second show does not prefix twice.
    m_callerKey = Card ? formTag(Card) + QLatin1Char('.') + m_callerName : m_callerName;

    if (m_window) {
        // A list shown again by the same object replaces its window.
        SeekTab *old = m_window;
        old->SeekObject(nullptr);
        m_window = nullptr;
        old->hide();
        old->deleteLater();
    }
    loadWindow(Card);
    grid::SpreadGrid *table = listGrid();
    grid::SpreadGrid *erg = embedded() ? m_ergTable.data() : nullptr;

    // Redrawing stays off while columns and cells are filled and is switched on again once the
    // list is complete.
    table->setRedraw(false);
    table->setMaxCols(m_columns);
    m_sortCol = 0;
    for (int i = 1; i <= m_columns; ++i) {
        QString item = items.at(i - 1);
        if (erg) {
            erg->setCol(i);
            erg->setRow(-1);
            erg->setTypeMaxEditLen(ResultCellLimit);
        }
        // An asterisk marks the column to sort by and has to go before the width is read. With
        // several marked columns the last one wins. "0|20*|15" hides column 1 and sorts by column
        // 2.
        if (item.contains(QLatin1Char('*'))) {
            m_sortCol = i;
            item.remove(QLatin1Char('*'));
        }
        // Titles say what each column holds; a hidden column needs none.
        const double width = vb::Val(item);
        TabTools::SetColumn(table, i, width, width > 0 ? columnTitle(i) : QString(), grid::CellTypeStaticText, false,
                            ListCellLimit);
    }
    // Field titles serve one show only, whereas titles set through setSeekColTitle stay for later
    // shows.
    m_fieldTitles.clear();

    // At least MinGridRows rows and otherwise no more than m_maxShow: 7 hits give 18 rows, and 500
    // hits with a limit of 200 give 200. The count in the caption still tells all hits.
    const qint32 rows = std::max<qint32>(MinGridRows, std::min<qint32>(LastRow, m_maxShow));
    table->setMaxRows(rows);
    int firstVisible = 0;
    for (int i = 1; i <= m_columns && !firstVisible; ++i) {
        if (table->ColWidth(i) != 0)
            firstVisible = i;
    }
    // The columns up to the one after the first visible column stay in place when scrolling. With
    // "0|20|15|30" the first visible column is 2, so three columns are frozen, the hidden one
    // included.
    table->setColsFrozen(firstVisible ? std::min(firstVisible + 1, m_columns) : 0);
    TabTools::SetBlockClip(table, 1, 1, m_columns, rows, FillText);
    // The cursor starts on a cell the user can see, so that the arrow keys move it.
    table->SetActiveCell(std::max(firstVisible, 1), 1);

    if (erg) {
        erg->setRedraw(false);
        erg->setMaxRows(rows);
        TabTools::SetSeekTabColors(erg);
        TabTools::SetBlockClip(erg, 1, 1, erg->MaxCols(), rows, FillText);
        erg->SetActiveCell(1, 1);
        m_ergRow = 0;
    }

    const ProjektDefaultsCLS &defaults = GLOBAL::ProjektDefaults();
    // Word wrap has to be set before the heights are measured, and the cells must already be
    // filled.
    if (defaults.SCAutoRowHeight) {
        for (grid::SpreadGrid *g : {table, erg}) {
            if (!g)
                continue;
            g->setCol(-1);
            g->setRow(-1);
            g->setTypeEditMultiLine(true);
            g->setTypeTextWordWrap(true);
            for (int r = 1; r <= g->MaxRows(); ++r)
                g->setRowHeightUnits(r, g->MaxTextRowHeight(r));
        }
    }

    m_window->NoOfItems->setText(signPadded(LastRow));
    setCaption();

    for (grid::SpreadGrid *g : {table, erg}) {
        if (!g)
            continue;
        TabTools::SetBlockLockForeColor(g, 1, 1, g->MaxCols(), g->MaxRows(), BlackText);
        if (defaults.SCAutoRowHeight)
            TabTools::LockBlock(g, 1, 1, g->MaxCols(), g->MaxRows());
    }
    if (erg) {
        erg->setRedraw(true);
        erg->Refresh();
    }
    table->setRedraw(true);

    m_firstClick = false;
    // A caller that is no grid is owed a first choice when clicks are processed and several
    // choices are allowed. An embedded list delivers it at once by clicking row 1; otherwise the
    // flag waits for SeekForceClick or SeekTabForceClick.
    if (!qobject_cast<grid::SpreadGrid *>(m_callBack.data()) && ProcessClicks && MultiChoise)
        m_firstClick = true;
    QPointer<SeekCls> self(this);
    if (erg && m_firstClick) {
        m_firstClick = false;
        SeekTableClick(1, 1);
        if (!self)
            return;
    }
    // Pending events can close the window or destroy this object, so both are tested before
    // anything else is touched.
    runPendingEvents();
    if (!self || !m_window)
        return;
    if (m_sortCol > 0)
        TabTools::TabSort(listGrid(), m_sortCol, grid::SortAscending, grid::SortByRow);
    fitHeightToEntries(LastRow);
    arrange();
}

QString SeekCls::columnTitle(int col) const
{
    // Titles set for a column go before field titles. Columns count from 1 and the title list from
    // 0, hence col - 1.
    if (m_colTitles.contains(col))
        return m_colTitles.value(col);
    return col >= 1 && col <= m_fieldTitles.size() ? m_fieldTitles.at(col - 1) : QString();
}

void SeekCls::fitHeightToEntries(qint32 entries)
{
    SeekTab *w = m_window;
    grid::SpreadGrid *table = listGrid();
    if (!w || !table)
        return;
    // The columns take their widths first: they decide whether a scroll bar
    // runs along the bottom.
    SeekTabResize();
    // An empty list still gets the height of one row, and a list longer than the grid counts only
    // the grid's rows.
    const int rows = std::clamp<qint32>(entries, 1, table->MaxRows());
    int wanted = table->heightForRows(rows);
    double columns = 0;
    for (int c = 1; c <= table->MaxCols(); ++c)
        columns += grid::SpreadGrid::ColWidthToTwips(table->ColWidth(c));
    if (columns > table->InnerWidth() + 1)
        wanted += table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
    // At most the height the window is placed with, or a stored larger one:
    // a height fitted to a short list earlier does not cut a longer one.
    double placed = 6500;
    // These heights repeat the ones placeWindow uses and have to be changed together with them.
    if (!SeekIsModal && CallForm) {
        placed = GLOBAL::ProjektDefaults().SCDefaultPosBottom ? 1000
                                                              : std::min(7000.0, twipsY(CallForm->frameGeometry().height()));
    }
    const int lowest = pixelsY(MinWindowTwips);
    // For a modal window 6500 twips high, a list that needs 3000 shrinks it to 3000, one that
    // needs 9000 leaves it at 6500, and one that needs 1000 stops at MinWindowTwips.
    const int height = std::max(lowest, std::min(wanted, std::max(w->height(), pixelsY(placed))));
    if (height != w->height())
        w->resize(w->width(), height);
}

void SeekCls::setCaption()
{
    if (m_window)
        m_window->setWindowTitle(m_window->NoOfItems->text() + m_countSuffix);
}

void SeekCls::loadWindow(QWidget *owner)
{
    m_window = new SeekTab(owner);
    m_windowCreated = true;
    m_window->SeekObject(this);
    m_window->setProperty("Tag", m_callerKey);
    // The list keeps at least MinGridRows rows; the blank ones are no Tab stops.
    m_window->Table->setTabDataRowsOnly(true);
    placeWindow();
}

void SeekCls::placeWindow()
{
    SeekTab *w = m_window;
    // This size remains when there is neither a stored position nor a calling form.
    w->resize(pixelsX(4000), pixelsY(6500));
    const QString key = VBTools::FormPositionKey(w);
    // A modal list or a stored place goes through RestoreFormPosition. Otherwise the window is put
    // below or beside the calling form, depending on SCDefaultPosBottom.
    if (SeekIsModal || hasStoredPosition(key)) {
        VBTools::RestoreFormPosition(w, false);
        return;
    }
    QWidget *caller = CallForm;
    if (!caller)
        return;
    const QRect c = caller->frameGeometry();
    const QScreen *screen = caller->screen() ? caller->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const double top = twipsY(c.top()), left = twipsX(c.left());
    const double height = twipsY(c.height()), width = twipsX(c.width());
    if (GLOBAL::ProjektDefaults().SCDefaultPosBottom) {
        const double y = top + height + 60 > twipsY(area.bottom()) ? top + height - 400 : top + height + 10;
        w->setGeometry(pixelsX(left), pixelsY(y), pixelsX(width), pixelsY(1000));
    } else {
        // Normally the window starts 10 twips right of the caller: left 1000 and width 9000 give
        // 10010. If fewer than 60 twips remain to the screen's edge, it starts 400 twips inside
        // the caller's right edge instead.
        const double x = left + width + 60 > twipsX(area.right()) ? left + width - 400 : left + width + 10;
        w->setGeometry(pixelsX(x), pixelsY(top), pixelsX(4000), pixelsY(std::min(7000.0, height)));
    }
}

// Shows the list in the place ShowWindow asks for: its own window with the calling form shrunk to
// its minimum height, or the embedded grid with the form enlarged and the window hidden. Without
// an embedded grid the window is used regardless of ShowWindow.
void SeekCls::arrange()
{
    QPointer<SeekCls> self(this);
    QWidget *form = CallForm;
    const bool windowMode = ShowWindow || !m_ergTable;
    if (windowMode) {
        if (NewSeek && m_ergTable && form) {
            // The present height is remembered so that the form can be enlarged to it again when
            // the list returns to the embedded grid.
            m_cardHeight = qint32(twipsY(form->height()));
            form->resize(form->width(), pixelsY(m_cardMinHeight));
        }
        if (!m_window)
            return;
        // Only the first modal show waits. Later calls, such as from SeekToggleShowWindow, just
        // show the window and must not start a second wait.
        if (!m_shownOnce && SeekIsModal) {
            m_shownOnce = true;
            QPointer<SeekTab> window = m_window;
            window->setWindowModality(Qt::ApplicationModal);
            window->show();
            window->activateWindow();
            // The list ends by unloading or, with an embedded grid, by hiding.
            bool hidden = false;
            // The lambda writes to a local variable, so the connection must be cut before this
            // block is left. If this object is destroyed during the wait, Qt drops the connection
            // along with it.
            const QMetaObject::Connection ended =
                connect(window, &SeekTab::hidden, this, [&hidden] { hidden = true; });
            framework::WaitUntil([&] { return !self || !window || hidden || !window->isVisible(); }, window);
            if (self)
                disconnect(ended);
            if (!self)
                return;
        } else {
            m_shownOnce = true;
            m_window->show();
        }
    } else if (form) {
        if (m_window)
            m_window->hide();
        // A remembered height that leaves the list less than 500 twips is replaced. With a minimum
        // of 3000 and a height of 3400, only 400 remain, so the form becomes 3000 +
        // EmbeddedListTwips high.
        if (m_cardHeight - m_cardMinHeight < 500)
            m_cardHeight = m_cardMinHeight + EmbeddedListTwips;
        form->resize(form->width(), pixelsY(m_cardHeight));
    }
    runPendingEvents();
}

void SeekCls::SeekToggleShowWindow()
{
    ShowWindow = !ShowWindow;
    if (m_ergTable && !ShowWindow && m_loaded) {
        // Back to the embedded grid: it shows the rows of the list.
        grid::SpreadGrid *table = listGrid();
        if (table) {
            // The rows are copied from the window's list because it may have been sorted or
            // changed while the embedded grid was out of use.
            m_ergTable->setMaxRows(table->MaxRows());
            TabTools::SetSeekTabColors(m_ergTable);
            TabTools::SetBlockClip(m_ergTable, 1, 1, m_ergTable->MaxCols(), table->MaxRows(),
                                   TabTools::GetBlockClip(table, 1, 1, m_columns, table->MaxRows()));
        }
    }
    arrange();
}

// ---- Choosing ----

QString SeekCls::rowText(qint32 row) const
{
    grid::SpreadGrid *table = listGrid();
    if (!table)
        return QString();
    // Hidden columns are included, so item numbers in SeekTabGetItem match the column definition
    // and not what the user sees.
    QStringList cells;
    for (int c = 1; c <= m_columns; ++c)
        cells << vb::Trim(table->cellText(c, row));
    return cells.join(Tab);
}

void SeekCls::SeekTableClick(int Col, qint32 Row)
{
    Q_UNUSED(Col);
    if (!m_loaded || !ProcessClicks)
        return;
    grid::SpreadGrid *table = listGrid();
    if (!table || Row < 1 || Row > table->MaxRows())
        return;
    if (embedded()) {
        const int cols = m_ergTable->MaxCols();
        // The former row gets its normal colour before the new one is marked. In this order a
        // second click on the same row leaves it marked.
        if (m_ergRow >= 1)
            TabTools::SetBlockBackColor(m_ergTable, 1, m_ergRow, cols, m_ergRow, TabTools::SeekTabRowColor());
        TabTools::SetBlockBackColor(m_ergTable, 1, Row, cols, Row, TabTools::SeekTabSelColor());
        m_ergRow = Row;
    }
    m_currRow = Row;
    // Blank filler rows are marked and remembered as the current row but do not count as a choice.
    if (vb::Trim(table->cellText(1, Row)).isEmpty())
        return;
    SeekTabSetCurrItem(rowText(Row), Row);
}

void SeekCls::SeekTableDblClick(int Col, qint32 Row)
{
    Q_UNUSED(Col);
    if (!m_loaded)
        return;
    // When clicks are processed, the single click has already made the choice, so a double click
    // only moves the focus back to the calling form.
    if (ProcessClicks) {
        GetCardFocus();
        return;
    }
    grid::SpreadGrid *table = listGrid();
    if (!table || Row < 1 || Row > table->MaxRows())
        return;
    const QString item = vb::Trim(table->cellText(1, Row)).isEmpty() ? QString() : rowText(Row);
    QPointer<SeekCls> self(this);
    SeekTabSetCurrItem(item, Row);
    if (!self)
        return;
    // A single choice closes the list. With multiple choice a window that is not modal stays open,
    // while a modal one closes unless the choice was made with the space bar.
    if (!MultiChoise || (SeekIsModal && !m_spaceKey))
        unloadWindow();
}

void SeekCls::SeekTabSetCurrItem(const QString &ItemKey, qint32 Row)
{
    m_currRow = Row;
    // An empty choice keeps the column count: three columns give two tabs, which split into three
    // empty items. The caller is not notified.
    if (ItemKey.isEmpty()) {
        m_currItem = QString(std::max(0, m_columns - 1), Tab);
        return;
    }
    m_currItem = vb::Trim(ItemKey);
    QPointer<SeekCls> self(this);
    if (auto *hidden = qobject_cast<ui::HiddenOptionButton *>(m_callBack.data())) {
        hidden->pulse();
    } else if (auto *option = qobject_cast<QRadioButton *>(m_callBack.data())) {
        // Unchecking first makes the button signal a change even when it was checked already, so
        // choosing the same row twice is noticed. Qt does not let the checked button of an
        // exclusive group be unchecked, hence the short switch-off.
        const bool exclusive = option->autoExclusive();
        option->setAutoExclusive(false);
        option->setChecked(false);
        option->setAutoExclusive(exclusive);
        option->setChecked(true);
    }
    if (self)
        SeekMultiChoiceSet();
}

// Writes the current item into the next free row of the caller's grid and moves on by one row, so
// successive choices stand below each other. Nothing happens without a caller's grid, without
// multiple choice, after the last allowed row or for a blank item.
void SeekCls::SeekMultiChoiceSet()
{
    grid::SpreadGrid *target = m_callerGrid;
    if (!target || !MultiChoise)
        return;
    if (m_nextRow > m_lastRow || isBlankItem(m_currItem))
        return;
    const int first = m_firstCol;
    // First column 2 with three columns fills columns 2 to 4.
    const int last = m_firstCol + m_gridCols - 1;
    target->setRedraw(false);
    TabTools::TabClearRange(target, first, m_nextRow, last, m_nextRow);
    TabTools::SetBlockClip(target, first, m_nextRow, last, m_nextRow, m_currItem);
    target->Refresh();
    if (m_changeEvent)
        emit TabChangeSeek(first, last, m_nextRow, m_nextRow, m_currItem);
    if (!target)
        return;
    target->SetActiveCell(first + 1, m_nextRow);
    ++m_nextRow;
}

vb::Variant SeekCls::SeekTabGetItem(int Item) const
{
    // -1 asks for the whole item, 0 for the row number, and 1 onwards for a column. From "12",
    // "Soap", "ml" joined by tabs, item 2 is "Soap". A column beyond the last gives an empty text.
    if (Item == -1)
        return vb::Variant(vb::Trim(m_currItem));
    if (Item == 0)
        return vb::Variant(m_currRow);
    if (Item > MaxItemColumns)
        return vb::Variant(QString());
    const QStringList cols = m_currItem.split(Tab);
    return vb::Variant(Item <= cols.size() ? vb::Trim(cols.at(Item - 1)) : QString());
}

void SeekCls::GetCardFocus()
{
    QWidget *form = CallForm;
    // If the calling form is gone or disabled, the focus has nowhere to go and the list is closed
    // instead.
    if (form && form->isEnabled()) {
        form->activateWindow();
        form->setFocus();
    } else if (m_loaded) {
        unloadWindow();
    }
}

void SeekCls::SeekForceClick(qint32 Row)
{
    if (SeekTabFirstClick())
        SeekTableClick(1, Row);
}

void SeekCls::SeekTabFocus()
{
    if (m_loaded && m_window && m_window->isEnabled()) {
        m_window->activateWindow();
        m_window->Table->setFocus();
    }
}

void SeekCls::SeekTabForceClick(std::optional<bool> NoFirst)
{
    if (!m_loaded || !m_window || !m_window->isEnabled())
        return;
    // Only the presence of NoFirst counts, not its value. Without it a pending first click is
    // delivered on row 1, if there is one; with it the active row is clicked in any case.
    if (!NoFirst) {
        if (SeekTabFirstClick())
            SeekTableClick(1, 1);
        return;
    }
    m_firstClick = true;
    grid::SpreadGrid *table = listGrid();
    SeekForceClick(table->ActiveRow());
}

// ---- Keys ----

void SeekCls::keyChoice(grid::SpreadGrid *grid, int keyCode)
{
    // Turns keys into the same calls the mouse makes, for the window's list and the embedded grid
    // alike.
    if (!m_loaded || !grid)
        return;
    const int col = grid->ActiveCol(), row = grid->ActiveRow();
    switch (keyCode) {
    case grid::vk::Space: {
        // A modal multi-choice list stays open for choices made with the space bar.
        QPointer<SeekCls> self(this);
        m_spaceKey = true;
        SeekTableDblClick(col, row);
        if (self)
            m_spaceKey = false;
        break;
    }
    case grid::vk::Down:
        // The active row is still the old one here, so the row the arrow leads to is named
        // explicitly. SeekTableClick turns away rows outside the list.
        SeekTableClick(col, row + 1);
        break;
    case grid::vk::Up:
        SeekTableClick(col, row - 1);
        break;
    case grid::vk::Return:
        SeekTableDblClick(col, row);
        break;
    default:
        break;
    }
}

void SeekCls::SeekTableKeyDown(int &KeyCode, int Shift)
{
    Q_UNUSED(Shift);
    keyChoice(listGrid(), KeyCode);
}

void SeekCls::SeekErgTableKeyDown(int &KeyCode, int Shift)
{
    Q_UNUSED(Shift);
    keyChoice(m_ergTable, KeyCode);
}

void SeekCls::SeekTableKeyPress(int &KeyAscii)
{
    grid::SpreadGrid *table = listGrid();
    // m_jumping keeps a key that arrives during a jump from starting another one.
    if (!m_loaded || !table || m_jumping || KeyAscii <= 0)
        return;
    static const QString jumpKeys = QStringLiteral("1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ@#!§$%&/()=?\\'");
    const QString key = vb::UCase(QString(QChar(KeyAscii)));
    if (!jumpKeys.contains(key))
        return;
    m_jumping = true;
    table->setEnabled(false);
    const int col = std::max(1, table->ActiveCol());
    const qint32 active = table->ActiveRow();
    const qint32 last = table->MaxRows();
    qint32 found = 0;
    auto matches = [&](qint32 r) { return vb::UCase(table->cellText(col, r).left(1)) == key; };
    // The search starts below the active row and wraps round: from row 5 of 20 it looks at rows 6
    // to 20, then 1 to 4. Pressing a key repeatedly thus steps through the rows that begin with
    // it.
    for (qint32 r = active + 1; r <= last && !found; ++r) {
        if (matches(r))
            found = r;
    }
    for (qint32 r = 1; r < active && !found; ++r) {
        if (matches(r))
            found = r;
    }
    if (found)
        table->SetActiveCell(col, found);
    table->setEnabled(true);
    table->setFocus();
    // Zero marks the key as used up.
    KeyAscii = 0;
    m_jumping = false;
    // The click comes last because its handlers may destroy this object; no member is touched
    // after it.
    if (found)
        SeekTableClick(col, found);
}

// ---- Keeping a shown list in step ----

qint32 SeekCls::keyRow(qint32 key) const
{
    grid::SpreadGrid *table = listGrid();
    if (!table)
        return 0;
    const qint32 last = table->DataRowCnt();
    for (qint32 r = 1; r <= last; ++r) {
        const QString text = vb::Trim(table->cellText(1, r));
        // Keys are compared as numbers, so " 12" and "12" both match 12. Blank cells are left out
        // because they would count as key 0.
        if (!text.isEmpty() && vb::Val(text) == key)
            return r;
    }
    return 0;
}

void SeekCls::fillBlock(grid::SpreadGrid *grid, qint32 row, const QString &text)
{
    TabTools::SetBlockClip(grid, 1, row, grid->MaxCols(), row, text);
}

void SeekCls::lockAutoHeight(grid::SpreadGrid *grid)
{
    if (grid && GLOBAL::ProjektDefaults().SCAutoRowHeight)
        TabTools::LockBlock(grid, 1, 1, grid->MaxCols(), grid->MaxRows());
}

void SeekCls::SeekTabAdd(qint32 Key, const QString &FillText)
{
    grid::SpreadGrid *table = listGrid();
    if (!m_loaded || !table)
        return;
    table->setRedraw(false);
    qint32 pos = table->MaxRows();
    // If the last row is filled, the grid grows by one: 20 full rows give row 21. Otherwise the
    // entry goes below the last filled row: 5 entries in 18 rows give row 6.
    if (!vb::Trim(table->cellText(1, pos)).isEmpty()) {
        table->setMaxRows(pos + 1);
    } else {
        while (pos > 0 && vb::Trim(table->cellText(1, pos)).isEmpty())
            --pos;
    }
    const QString text = signPadded(Key) + Tab + FillText;
    fillBlock(table, pos + 1, text);
    if (m_ergTable && NewSeek) {
        if (m_ergTable->MaxRows() < pos + 1)
            m_ergTable->setMaxRows(pos + 1);
        fillBlock(m_ergTable, pos + 1, text);
        lockAutoHeight(m_ergTable);
    }
    lockAutoHeight(table);
    table->setRedraw(true);
    SeekTabResize();
}

void SeekCls::SeekTabModify(qint32 Key, const QString &FillText)
{
    grid::SpreadGrid *table = listGrid();
    if (!m_loaded || !table)
        return;
    const qint32 row = keyRow(Key);
    if (row == 0)
        return;
    table->setRedraw(false);
    // The key fills column 1, so FillText starts with the text of column 2, unlike in SeekTabShow,
    // where it holds all columns.
    const QString text = signPadded(Key) + Tab + FillText;
    fillBlock(table, row, text);
    if (m_ergTable && NewSeek && row <= m_ergTable->MaxRows())
        fillBlock(m_ergTable, row, text);
    table->setRedraw(true);
    SeekTabResize();
}

void SeekCls::SeekTabModifyKey(qint32 oldKey, const vb::Variant &NewKey)
{
    grid::SpreadGrid *table = listGrid();
    if (!m_loaded || !table)
        return;
    const qint32 row = keyRow(oldKey);
    if (row == 0)
        return;
    table->setRedraw(false);
    // The new key is written without the leading blank; keyRow still finds it because it compares
    // numbers.
    const QString key = vb::Trim(NewKey.toString());
    table->setCellText(1, row, key);
    if (m_ergTable && NewSeek && row <= m_ergTable->MaxRows())
        m_ergTable->setCellText(1, row, key);
    table->setRedraw(true);
    SeekTabResize();
}

void SeekCls::SeekTabDel(qint32 Key)
{
    grid::SpreadGrid *table = listGrid();
    if (!m_loaded || !table)
        return;
    const qint32 row = keyRow(Key);
    // A key that is not in the list closes the list.
    if (row == 0) {
        unloadWindow();
        return;
    }
    table->setRedraw(false);
    TabTools::DeleteRows(table, row, 1);
    if (embedded() && row <= m_ergTable->MaxRows()) {
        TabTools::DeleteRows(m_ergTable, row, 1);
        const qint32 last = m_ergTable->MaxRows();
        TabTools::SetBlockBackColor(m_ergTable, 1, last, m_ergTable->MaxCols(), last, TabTools::SeekTabRowColor());
        if (m_ergRow == row)
            m_ergRow = 0;
    }
    table->setRedraw(true);
    // The choice moves to the row that took the deleted one's place or, if that is blank, to the
    // nearest filled row above. Deleting the last of 5 entries leads to row 4. When no entry is
    // left, the list closes.
    qint32 r = std::min(row, table->MaxRows());
    while (r > 0 && vb::Trim(table->cellText(1, r)).isEmpty())
        --r;
    if (r == 0) {
        unloadWindow();
        return;
    }
    table->SetActiveCell(1, r);
    QPointer<SeekCls> self(this);
    // This is a full click: the caller is told of the new choice and may destroy this object in
    // response.
    SeekTableClick(1, r);
    if (!self || !m_window)
        return;
    // The count lives only in the label's text and is read back from there, so the label must go
    // on holding a plain number.
    m_window->NoOfItems->setText(signPadded(qint32(vb::Val(m_window->NoOfItems->text())) - 1));
    setCaption();
}

// ---- Fitting ----

void SeekCls::SeekTabResize()
{
    grid::SpreadGrid *table = listGrid();
    // Resizing the window below can lead back into this method; the flag stops such a nested call.
    if (!table || m_fitting)
        return;
    m_fitting = true;
    SeekTab *w = m_window;
    int lastVisible = table->MaxCols();
    while (lastVisible > 0 && table->ColWidth(lastVisible) == 0)
        --lastVisible;
    const QFontMetrics metrics(table->font());
    const double pixelsPerUnit = grid::SpreadGrid::TwipsPerColUnit / twipsPerPixelX();
    const qint32 rows = table->DataRowCnt();
    // The room a cell keeps around its text, so that the widest text shows whole.
    const int textMargin = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1) + 2;
    for (int c = 1; c <= lastVisible; ++c) {
        // Width 0 means hidden, and fitting must not bring such a column back.
        if (table->ColWidth(c) == 0)
            continue;
        int widest = 0;
        for (qint32 r = 1; r <= rows; ++r)
            widest = std::max(widest, metrics.horizontalAdvance(table->cellText(c, r)));
        // Never narrower than its title, which the grid would keep whole anyway.
        table->setColWidth(c, std::max((widest + textMargin) / pixelsPerUnit + 0.8,
                                       double(table->minimumColumnPixels(c)) / pixelsPerUnit));
    }
    if (twipsY(w->height()) < MinWindowTwips || twipsX(w->width()) < 2500)
        w->resize(std::max(w->width(), pixelsX(2500)), std::max(w->height(), pixelsY(MinWindowTwips)));
    // The window's size counts without its frame and caption here, so the
    // list fills the whole window, and the last column the room the others
    // leave inside the list's frame and scroll bar.
    table->setGeometry(0, 0, w->width(), w->height());
    table->setWidth(twipsX(w->width()));
    table->setHeight(twipsY(w->height()));
    if (lastVisible > 0) {
        double before = 0;
        for (int c = 1; c < lastVisible; ++c)
            before += grid::SpreadGrid::ColWidthToTwips(table->ColWidth(c));
        // The width measured above for the last visible column is replaced by the remaining room.
        // If the other columns leave too little, it keeps 3 units and the list scrolls sideways.
        table->setColWidth(lastVisible, std::max(3.0, grid::SpreadGrid::TwipsToColWidth(table->InnerWidth() - before)));
    }
    // Wrapped text depends on the column widths, so the heights are set after them.
    if (GLOBAL::ProjektDefaults().SCAutoRowHeight) {
        for (int r = 1; r <= table->MaxRows(); ++r)
            table->setRowHeightUnits(r, table->MaxTextRowHeight(r));
    }
    m_fitting = false;
}

// ---- Window ----

void SeekCls::SeekTabVisible()
{
    if (m_loaded && m_window)
        m_window->show();
}

void SeekCls::SeekTabUnVisible()
{
    if (m_loaded && m_window)
        m_window->hide();
}

bool SeekCls::GetSeekTabVisible() const
{
    if (!m_windowCreated || !m_window)
        return false;
    return m_window->isVisible();
}

void SeekCls::unloadWindow()
{
    if (m_window)
        m_window->Unload();
    else
        m_loaded = false;
}

void SeekCls::SeekUnload(bool JustHide)
{
    if (!m_loaded)
        return;
    // A hidden list stays loaded and can be shown again by SeekTabVisible; an unloaded one needs a
    // new SeekTabShow.
    if (JustHide) {
        if (m_window)
            m_window->hide();
    } else {
        unloadWindow();
    }
}

void SeekCls::windowUnloaded(SeekTab *window)
{
    // A window that has already been replaced must not mark the present list as unloaded.
    if (window != m_window && m_window)
        return;
    m_loaded = false;
    CallForm.clear();
    VBTools::SaveFormPosition(window);
}

bool SeekCls::keepWindowOnClose()
{
    // With an embedded grid, closing the window does not end the list: the window is hidden and
    // the display toggled. True tells the caller that the window was kept.
    if (!NewSeek || !m_ergTable)
        return false;
    m_window->hide();
    SeekToggleShowWindow();
    return true;
}

// ---- Editing state of the calling form ----

void SeekCls::SeekTabDisable()
{
    if (NewSeek && m_loaded && !ShowWindow && m_ergTable) {
        m_ergTable->setEnabled(false);
        TabTools::SetBlockForeColor(m_ergTable, 1, 1, m_ergTable->MaxCols(), m_ergTable->MaxRows(), GreyText);
    }
    if (!m_loaded || !m_window)
        return;
    // Depending on the setting the window disappears or stays visible with grey, locked rows.
    // SeekTabEnable has to follow the same setting to undo it.
    if (GLOBAL::ProjektDefaults().SCHideSeektab) {
        m_window->hide();
    } else {
        grid::SpreadGrid *table = listGrid();
        table->setEnabled(false);
        TabTools::SetBlockForeColor(table, 1, 1, table->MaxCols(), table->MaxRows(), GreyText);
    }
}

void SeekCls::SeekTabEnable()
{
    if (NewSeek && m_loaded && !ShowWindow && m_ergTable) {
        m_ergTable->setEnabled(true);
        TabTools::SetBlockForeColor(m_ergTable, 1, 1, m_ergTable->MaxCols(), m_ergTable->MaxRows(), BlackText);
    }
    if (!m_loaded || !m_window)
        return;
    if (!GLOBAL::ProjektDefaults().SCHideSeektab) {
        grid::SpreadGrid *table = listGrid();
        // Colours are reset only if the list was really disabled, which spares repainting the
        // whole block.
        if (!table->isEnabled()) {
            table->setEnabled(true);
            TabTools::SetBlockForeColor(table, 1, 1, table->MaxCols(), table->MaxRows(), BlackText);
        }
    } else if (ShowWindow || !m_ergTable) {
        m_window->show();
    }
}

// ---- Registration ----

void SeekCls::setSeekColTypList(int Col, const vb::Variant &ItemList)
{
    // A plain number is taken as the id of a program text, anything else as the list itself. An
    // earlier list for the column is removed first, so the last call counts.
    const QString list = ItemList.isPlainNumber() ? LanguageBas::GetText(int(ItemList.toDouble()))
                                                  : ItemList.toString();
    if (m_colLists->Exist(Col))
        m_colLists->Remove(Col);
    m_colLists->Add(Col, vb::Variant(list));
}

void SeekCls::setSeekColTitle(int Col, const QString &Title)
{
    m_colTitles.insert(Col, Title);
}

void SeekCls::setSeekErgTable(grid::SpreadGrid *Table, qint32 FORMHEIGHT, qint32 MinFormHeight, bool ShowSeekWindow)
{
    // Both heights are in twips. The minimum is the form's height without the list, the other its
    // height with it.
    m_ergTable = Table;
    m_cardHeight = FORMHEIGHT;
    m_cardMinHeight = MinFormHeight;
    ShowWindow = ShowSeekWindow;
    if (Table) {
        TabTools::TabClearAll({Table});
        Table->setTabDataRowsOnly(true);
    }
    NewSeek = true;
}

SeekTab *SeekCls::window() const
{
    return m_window;
}
