#pragma once

// The search list: the one way the user picks database rows. A form gives it
// rows (a table to search, a statement or ready text); the list shows them in
// its own window (SeekTab) or in a result grid embedded in the form, and the
// picked row flows back by one of three routes: the form's hidden option
// button is pulsed, the row is written into a grid of the form, or the form
// reads the choice (SeekTabGetItem) after a modal list has closed.
//
// One object serves one list: the caller binding and the first showing of the
// window happen once per object. Forms are held weakly and checked after every
// wait for window events, since the user may close them meanwhile.
//
// Rows as text: columns separated by TAB, rows by CR. Column 1 is the key.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <optional>

#include "platform/grid/SpreadGrid.h"
#include "platform/vb/Variant.h"

class QWidget;
class SQLDefinition;
class SeekTab;
class CollectionCLS;

// What a look-up from a grid cell searches: a registered table (by number),
// an SQL text, or a ready statement (used unchanged).
class SeekSource {
public:
    SeekSource(int tableNumber) : m_table(tableNumber) {}
    SeekSource(const QString &sqlText) : m_text(sqlText), m_isText(true) {}
    SeekSource(const char *sqlText) : m_text(QString::fromUtf8(sqlText)), m_isText(true) {}
    SeekSource(SQLDefinition &statement) : m_statement(&statement) {}

    bool isTable() const { return !m_isText && m_statement == nullptr; }
    bool isText() const { return m_isText; }
    int tableNumber() const { return m_table; }
    const QString &text() const { return m_text; }
    SQLDefinition *statement() const { return m_statement; }

private:
    int m_table = 0;
    QString m_text;
    bool m_isText = false;
    SQLDefinition *m_statement = nullptr;
};

class SeekCls : public QObject {
    Q_OBJECT
public:
    explicit SeekCls(QObject *parent = nullptr);
    ~SeekCls() override;

    // The height a catalogue form adds below its card for the embedded
    // result grid: its title and eight rows.
    static constexpr qint32 EmbeddedListTwips = 2880;

    // ---- Public variables ----

    // The caller registered an embedded result grid; the list lives there
    // unless ShowWindow is set.
    bool NewSeek = false;
    bool ShowWindow = false;
    // The calling form; released when the list window unloads.
    QPointer<QWidget> CallForm;
    bool MultiChoise = false;
    // A single click (or Up/Down) already chooses a row.
    bool ProcessClicks = false;
    bool SeekIsModal = false;
    // An empty result is reported (message 540).
    bool DisplayNotFound = false;
    // A modal search with exactly one row returns it without a window.
    bool SeekFastReturn = true;

    // ---- Properties ----

    bool SeekTabChangeEvent() const { return m_changeEvent; }
    void SeekTabChangeEvent(bool flag) { m_changeEvent = flag; }
    bool SeekFound() const { return m_seekFound; }
    qint16 SeekMaxShow() const { return m_maxShow; }
    void SeekMaxShow(qint16 Anzahl) { m_maxShow = Anzahl; }
    qint32 CardMinHeight() const { return m_cardMinHeight; }
    void CardMinHeight(qint32 twips) { m_cardMinHeight = twips; }
    qint32 CardHeight() const { return m_cardHeight; }
    void CardHeight(qint32 twips) { m_cardHeight = twips; }
    // Reading clears the pending first click.
    bool SeekTabFirstClick();
    void SeekTabFirstClick(bool FClick) { m_firstClick = FClick; }

    // ---- Members ----

    // Display text of a field value: RTF becomes plain text ("~~~" an apostrophe).
    static QString CheckRTF(const QString &rtf);
    // Tells that a search list could not be read (the engine's error `number`):
    // another workstation's write, or another fault; never the statement.
    static void TellListUnread(int number);
    void SeekShowWindow(bool ShowWindowFlag) { ShowWindow = ShowWindowFlag; }
    void SeekToggleShowWindow();
    void SeekTableKeyDown(int &KeyCode, int Shift);
    void SeekErgTableKeyDown(int &KeyCode, int Shift);
    void SeekTableKeyPress(int &KeyAscii);
    void GetCardFocus();
    void SeekMultiChoiceSet();
    void SeekForceClick(qint32 Row);
    void SeekTabFocus();
    // Without argument: chooses row 1 when a first click is pending; with an
    // argument: arms the first click and chooses the active row.
    void SeekTabForceClick(std::optional<bool> NoFirst = std::nullopt);
    void SeekTabResize();
    void SeekTabVisible();
    void SeekTabUnVisible();
    bool SeekTabCallBackAllowed() const;
    void SeekTabDel(qint32 Key);
    void SeekTabDisable();
    void SeekTabEnable();
    QString SeekTabGetCaller() const { return m_callerKey; }
    // -1: the current item; 0: the current row number; n: the n-th column.
    vb::Variant SeekTabGetItem(int Item = -1) const;
    void SeekTabItem(QWidget *Card, grid::SpreadGrid *Tabelle, int Col, qint32 Row, const SeekSource &SQL,
                     bool SeekByCode, bool ProcessClick, std::optional<bool> MultiChoice = std::nullopt,
                     const QString &WHERE = QString(), const QString &ExtField = QString(), bool AddStern = false,
                     const QString &AddField = QString(), bool NoFocus = false, int MaxField = 3,
                     qint32 MaxRowCount = 0);
    void SeekTabItemExt(QWidget *Card, grid::SpreadGrid *Tabelle, int Col, qint32 Row, const SeekSource &SQL,
                        bool SeekByCode, bool ProcessClick, std::optional<bool> MultiChoice = std::nullopt,
                        const QString &WHERE = QString(), const QString &ExtField = QString(),
                        bool AddStern = false, const QString &AddField = QString(), bool NoFocus = false,
                        int MaxField = 3, qint32 MaxRowCount = 0, std::optional<int> ChangedCol = std::nullopt);
    bool SeekTabLoaded() const { return m_loaded; }
    void SeekTabModify(qint32 Key, const QString &FillText);
    void SeekTabModifyKey(qint32 oldKey, const vb::Variant &NewKey);
    void SeekTabAdd(qint32 Key, const QString &FillText);
    void SeekTabSetCurrItem(const QString &ItemKey, qint32 Row);
    QString SeekTabGetCurrItem() const { return m_currItem; }
    void SeekTabSetLoadedFlag(bool flag) { m_loaded = flag; }
    // CallBack: the form's hidden option button, a grid that receives the
    // rows, or any other control (only its name is used).
    void SeekTabShow(QWidget *Card, QWidget *CallBack, const QString &ColDefinition, bool StartModal,
                     const QString &FillText, qint32 LastRow, bool ProcessClick,
                     std::optional<bool> MultiChoice = std::nullopt, int Col = 1);
    void SeekTableClick(int Col, qint32 Row);
    void SeekTableDblClick(int Col, qint32 Row);
    void SeekTabShowSQL(QWidget *Card, QWidget *CallBack, const QString &ColDefinition, bool StartModal,
                        SQLDefinition &ObjectSQL, bool ProcessClick, std::optional<bool> MultiChoice = std::nullopt,
                        int Col = 1);
    void SetCardNothing() { CallForm.clear(); }
    // ItemList: a "|"-separated list, or the number of a language text holding one.
    void setSeekColTypList(int Col, const vb::Variant &ItemList);
    // The title of a list column. A statement's list titles its columns by
    // their field names (code, designation, text, group and name by their
    // catalogue captions); a title set here wins.
    void setSeekColTitle(int Col, const QString &Title);
    void setSeekErgTable(grid::SpreadGrid *Table, qint32 FORMHEIGHT, qint32 MinFormHeight, bool ShowSeekWindow);
    void SeekUnload(bool JustHide);
    bool GetSeekTabVisible() const;

    // The list window while one exists (for the window's own handlers and tests).
    SeekTab *window() const;

signals:
    void TabChangeSeek(int Col, int Col2, qint32 Row, qint32 Row2, const QString &ClipText);

private:
    friend class SeekTab;

    // Items of a column definition; a trailing "|" adds no column.
    static QStringList columnItems(const QString &definition);
    void keyChoice(grid::SpreadGrid *grid, int keyCode);
    bool embedded() const { return NewSeek && !ShowWindow && m_ergTable; }
    grid::SpreadGrid *listGrid() const;
    void bindCaller(QWidget *callBack, int columns, int firstCol, qint32 maxRowCount);
    // Columns 1 to the column count of a list row, each trimmed, joined by TAB.
    QString rowText(qint32 row) const;
    QString fieldText(int col, const vb::Variant &value) const;
    void loadWindow(QWidget *owner);
    void placeWindow();
    void arrange();
    void setCaption();
    // The first data row whose column 1, read as a number, is the key; 0 when none.
    qint32 keyRow(qint32 key) const;
    void fillBlock(grid::SpreadGrid *grid, qint32 row, const QString &text);
    void lockAutoHeight(grid::SpreadGrid *grid);
    void unloadWindow();
    // From the window: its unload, and the user's close box (true: keep it).
    void windowUnloaded(SeekTab *window);
    bool keepWindowOnClose();
    void runPendingEvents();
    // The window no taller than its entries need (never below the fitted minimum).
    void fitHeightToEntries(qint32 entries);
    QString columnTitle(int col) const;

    bool m_changeEvent = false;
    bool m_seekFound = false;
    qint16 m_maxShow = 300;
    qint32 m_cardMinHeight = 0;
    qint32 m_cardHeight = 0;
    QString m_countSuffix;
    int m_columns = 0;
    int m_sortCol = 0;
    QString m_currItem;
    qint32 m_currRow = 0;
    QString m_fillText;
    QPointer<QWidget> m_callBack;
    QString m_callerName;
    QString m_callerKey;
    bool m_loaded = false;
    bool m_boundOnce = false;
    bool m_shownOnce = false;
    QPointer<grid::SpreadGrid> m_callerGrid;
    int m_gridCols = 0;
    int m_firstCol = 0;
    qint32 m_nextRow = 0;
    qint32 m_lastRow = 0;
    QPointer<SeekTab> m_window;
    bool m_windowCreated = false;
    QPointer<grid::SpreadGrid> m_ergTable;
    qint32 m_ergRow = 0;
    bool m_spaceKey = false;
    bool m_firstClick = false;
    std::unique_ptr<CollectionCLS> m_colLists;
    QHash<int, QString> m_colTitles;
    // Titles taken from the fields of the statement of the list being shown.
    QStringList m_fieldTitles;
    bool m_fitting = false;
    bool m_jumping = false;
};
