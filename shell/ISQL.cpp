/*
 * Runs SQL typed into a window against the connected database and lets the user browse its tables.
 * Execute checks the user, refuses a second statement and picks runQuery, which fills the result
 * grid, or runStatement, which only reports; both log to the history page. Execute keeps the last
 * text and runQuery the record id column, and ShowCellValue needs both to fetch one value again.
 * ReadStructure builds the tree, a click there lets ShowTable fill the column and index grids, and
 * DumpStructure walks the same tree and reads those grids back into a text file.
 */
#include "shell/ISQL.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTime>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "data/DBTOOLS.h"
#include "data/ServerDefinition.h"
#include "framework/TabTools.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/grid/SpreadTypes.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Strings.h"
#include "platform/win/Environment.h"
#include "platform/win/Paths.h"
#include "platform/win/WholeFile.h"
#include "util/LanguageBas.h"
#include "util/VBTools.h"

namespace {

// Each number must match an entry that LanguageBas knows. GetMsgText is used where the text goes
// into a message box of this window's own, ShowMsg and ShowMsgVar where LanguageBas shows it.
constexpr int MsgDropRefused = 1506;
constexpr int MsgTextAfterStatement = 1507;
constexpr int MsgNoRecid = 1508;
constexpr int MsgNoColumns = 1509;
constexpr int MsgDump = 1510;
constexpr int MsgSupervisorOnly = 9403;
constexpr int MsgDumpNotWritten = 9428;

// Tree texts that stand for no table: the root, the branches and the placeholders of empty
// branches. treeClicked and tableNodes compare the shown text with this list, so a heading added
// in ReadStructure must be added here too, or it would be taken for a table name.
const QStringList kHeaderTexts = {QStringLiteral("Database"),        QStringLiteral("Tables"),
                                  QStringLiteral("Views"),           QStringLiteral("System Tables"),
                                  QStringLiteral("No Views Found"),  QStringLiteral("No Tables Found"),
                                  QStringLiteral("No System-Tables Found")};

// The result brings its own quotes, which is why the queries below write the place for it bare but
// put quotes around the fixed kind, as in '%2'.
QString literal(const QString &text)
{
    return DBTOOLS::detail::quotedLiteral(text);
}

// Letters that begin a name for PostgreSQL: every character past ASCII
// counts, as its bytes do in the server's reading.
bool nameStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_' || u >= 0x80;
}

// Only 0 to 9. QChar::isDigit would also accept digits of other scripts, which nameStart already
// counts as letters of a name.
bool asciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Just past the block comment that opens at `at`; block comments nest.
qsizetype pastBlockComment(const QString &text, qsizetype at)
{
    const qsizetype n = text.size();
    // The caller has seen the opening pair, so the depth starts at 1 and the scan behind it. With
    // one comment nested in another the depth runs 1, 2, 1, 0. An unclosed comment ends at the end
    // of the text.
    int depth = 1;
    at += 2;
    while (at < n && depth > 0) {
        const QChar here = text.at(at);
        // Past the end a null character stands in, which matches none of the pairs tested below.
        const QChar after = at + 1 < n ? text.at(at + 1) : QChar();
        if (here == u'/' && after == u'*') {
            ++depth;
            at += 2;
        } else if (here == u'*' && after == u'/') {
            --depth;
            at += 2;
        } else {
            ++at;
        }
    }
    return at;
}

// Where a quoted string that closed just before `at` goes on: the index of
// the quote that continues it, or -1. PostgreSQL joins a string, blanks and
// line comments that hold a line break, and a following '...' into one.
// A vertical tab is a blank there from PostgreSQL 17 on; older servers
// refuse a text that holds one outside a string, so reading it as a blank
// fits every server.
qsizetype continuation(const QString &text, qsizetype at)
{
    const qsizetype n = text.size();
    // Without a line break there is no continuation: 'a' and 'b' on two lines are one string, on
    // the same line they are two.
    bool lineBreak = false;
    while (at < n) {
        const QChar c = text.at(at);
        if (c == u'\n' || c == u'\r') {
            lineBreak = true;
            ++at;
        } else if (c == u' ' || c == u'\t' || c == u'\f' || c == u'\v') {
            ++at;
        } else if (c == u'-' && at + 1 < n && text.at(at + 1) == u'-') {
            // Stops in front of the line end, not behind it, so that the next round sees the break
            // and sets lineBreak.
            while (at < n && text.at(at) != u'\n' && text.at(at) != u'\r')
                ++at;
        } else {
            break;
        }
    }
    return lineBreak && at < n && text.at(at) == u'\'' ? at : -1;
}

// Past the blanks, ";" and comments at `at`; false when anything else follows.
bool onlyCommentsFrom(const QString &text, qsizetype at)
{
    const qsizetype n = text.size();
    while (at < n) {
        const QChar c = text.at(at);
        const QChar next = at + 1 < n ? text.at(at + 1) : QChar();
        // Further semicolons count as nothing, so "select 1;;" is still one statement.
        if (c == u';' || c.isSpace()) {
            ++at;
        } else if (c == u'-' && next == u'-') {
            while (at < n && text.at(at) != u'\n' && text.at(at) != u'\r')
                ++at;
        } else if (c == u'/' && next == u'*') {
            // An unclosed comment reaches the end of the text, and the loop then ends with true.
            at = pastBlockComment(text, at);
        } else {
            return false;
        }
    }
    return true;
}

// Whether a statement follows the first ";" that ends one, reading the text
// as PostgreSQL's scanner does. A "$" inside a name belongs to the name, so
// only a "$" that stands where a token begins opens a dollar quote; "$1" is a
// parameter. `plainEscapes`: '...' takes backslash escapes too.
bool secondStatement(const QString &text, bool plainEscapes)
{
    const qsizetype n = text.size();
    // From the opening quote at `at` to just past its closing one; a doubled
    // quote stays inside unless the kind of string ends at every quote.
    auto pastQuoted = [&](qsizetype at, bool escapes, bool doubled = true) {
        // The closing quote is whatever character opened the text, so this serves '...' strings
        // and "..." names alike.
        const QChar quote = text.at(at);
        qsizetype j = at + 1;
        while (j < n) {
            if (escapes && text.at(j) == u'\\') {
                // A backslash takes the next character with it, so an escaped quote does not close
                // the string. If the backslash is the last character, j passes n, the loop ends
                // and n is returned.
                j += 2;
            } else if (text.at(j) == quote) {
                // In 'it''s' the two quotes in the middle are skipped together and the string ends
                // at the last one.
                if (doubled && j + 1 < n && text.at(j + 1) == quote)
                    j += 2;
                else
                    return j + 1;
            } else {
                ++j;
            }
        }
        // An unclosed string swallows the rest of the text, so a ";" in it does not count.
        return n;
    };
    // A '...' string with its continuations, which are read as the string
    // they continue.
    auto pastString = [&](qsizetype at, bool escapes, bool doubled) {
        // Each continuing piece is read with the same flags as the first: what continues an E'...'
        // string takes backslash escapes as well, though it has no E of its own.
        for (;;) {
            const qsizetype end = pastQuoted(at, escapes, doubled);
            at = continuation(text, end);
            if (at < 0)
                return end;
        }
    };
    qsizetype i = 0;
    // Each round starts where a token begins and moves i past the whole token. A ";" met at this
    // level is therefore outside strings, quoted names and comments.
    while (i < n) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < n ? text.at(i + 1) : QChar();
        if (nameStart(c)) {
            // Where a token begins, E'...' takes backslash escapes, U&'...'
            // none, and B'...' and X'...' none and end at every quote; N'...'
            // is a name and a plain string.
            const char16_t lower = c.unicode() < 0x80 ? char16_t(c.unicode() | 0x20) : u'\0';
            if (lower == u'e' && next == u'\'') {
                i = pastString(i + 1, true, true);
                continue;
            }
            if ((lower == u'b' || lower == u'x') && next == u'\'') {
                i = pastString(i + 1, false, false);
                continue;
            }
            if (lower == u'u' && next == u'&' && i + 2 < n && text.at(i + 2) == u'\'') {
                i = pastString(i + 2, false, true);
                continue;
            }
            // The name is taken whole, so an e, b, x or u at its end is not read as a string
            // prefix: in type'a' the string is a plain one.
            for (++i; i < n && (nameStart(text.at(i)) || asciiDigit(text.at(i)) || text.at(i) == u'$');)
                ++i;
        } else if (asciiDigit(c)) {
            // A number; a name or a dollar quote may follow right after it.
            while (i < n && asciiDigit(text.at(i)))
                ++i;
        } else if (c == u'\'') {
            i = pastString(i, plainEscapes, true);
        } else if (c == u'"') {
            // Quoted names take no backslash escapes and are not continued on a later line, hence
            // pastQuoted and not pastString.
            i = pastQuoted(i, false);
        } else if (c == u'-' && next == u'-') {
            while (i < n && text.at(i) != u'\n' && text.at(i) != u'\r')
                ++i;
        } else if (c == u'/' && next == u'*') {
            i = pastBlockComment(text, i);
        } else if (c == u'$' && asciiDigit(next)) {
            for (++i; i < n && asciiDigit(text.at(i));)
                ++i;
        } else if (c == u'$') {
            // $$ or $tag$, the tag a name without "$"; the text runs to the
            // same delimiter.
            qsizetype j = i + 1;
            if (j < n && nameStart(text.at(j))) {
                while (j < n && (nameStart(text.at(j)) || asciiDigit(text.at(j))))
                    ++j;
            }
            if (j < n && text.at(j) == u'$') {
                // For "$fn$ a; b $fn$" i is 0 and j is 3, so the delimiter is "$fn$" and the
                // search for its twin starts at 4. The ";" between them is skipped. Without a twin
                // the quote runs to the end of the text.
                const QString delimiter = text.mid(i, j - i + 1);
                const qsizetype close = text.indexOf(delimiter, j + 1);
                i = close < 0 ? n : close + delimiter.size();
            } else {
                // A "$" that opens no quote is passed alone; what follows it is read as a token of
                // its own.
                ++i;
            }
        } else if (c == u';') {
            // Comments may follow the last statement, as the server allows.
            return !onlyCommentsFrom(text, i + 1);
        } else {
            ++i;
        }
    }
    return false;
}

// The text txtDBType shows at rest. ReadStructure and DumpStructure overwrite that field while
// they work and call this to put it back.
QString serverKind()
{
    switch (DBTOOLS::GetServerType()) {
    case ServerType::Jet:
        return QStringLiteral("Microsoft Access");
    case ServerType::MSSQL:
        return QStringLiteral("Microsoft SQL Server 7");
    case ServerType::Oracle:
        return QStringLiteral("Oracle Server");
    default:
        return QStringLiteral("Sybase Anywhere Server");
    }
}

// A number not listed gives an empty text. ShowTable turns the counter type into dbLong before it
// asks, as there is no case for it here.
QString jetTypeName(int type)
{
    switch (type) {
    case 3:
        return QStringLiteral("small integer");
    case 4:
        return QStringLiteral("integer");
    case 5:
        return QStringLiteral("float");
    case 8:
        return QStringLiteral("datetime");
    case 10:
        return QStringLiteral("varchar");
    case 12:
        return QStringLiteral("text");
    default:
        return QString();
    }
}

// Makes a null distinguishable from an empty text in the grids and on the content page.
QString shown(const vb::Variant &v)
{
    return v.isNull() ? QStringLiteral("(null)") : v.toString();
}

// Grid columns count from 1, and the grid starts with no rows. A centred column passes 2 as the
// last argument of SetColumn, the others pass no value.
void setupGrid(grid::SpreadGrid *grid, const QList<std::tuple<QString, double, int, bool>> &columns)
{
    grid->setMaxCols(int(columns.size()));
    grid->setMaxRows(0);
    int c = 1;
    for (const auto &[header, width, length, centred] : columns) {
        TabTools::SetColumn(grid, c, width, vb::Variant(header), grid::CellTypeStaticText, false, length,
                            centred ? std::optional<int>(2) : std::nullopt);
        ++c;
    }
}

}  // namespace

ISQL::ISQL(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("ISQL"));
    setWindowTitle(QStringLiteral("Interactive SQL"));
    // The window deletes itself when closed, so it has to be created with new, and a pointer to it
    // is dead after closing.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *upper = new QWidget(this);
    txtSQL = new QPlainTextEdit(upper);
    txtSQL->setObjectName(QStringLiteral("txtSQL"));
    // The filter sees the key presses before the editor does, which lets eventFilter take
    // Shift+Enter away from it.
    txtSQL->installEventFilter(this);
    labelMaxRow = new QLabel(QStringLiteral("max.Zeilen"), upper);
    labelMaxRow->setObjectName(QStringLiteral("labelMaxRow"));
    txtMax = new QLineEdit(QStringLiteral("1000"), upper);
    txtMax->setObjectName(QStringLiteral("txtMax"));
    txtMax->setMaximumWidth(80);
    // An empty text, letters or 0 convert to less than 1 and are replaced by "1". Setting the text
    // raises this signal once more, but "1" passes the test, so it ends there.
    connect(txtMax, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.trimmed().toLong() < 1)
            txtMax->setText(QStringLiteral("1"));
    });
    BMExecute = new QPushButton(QStringLiteral("Execute Statement"), upper);
    BMExecute->setObjectName(QStringLiteral("BMExecute"));
    BMDumpDB = new QPushButton(QStringLiteral("Structure Dump"), upper);
    BMDumpDB->setObjectName(QStringLiteral("BMDumpDB"));
    BMDumpDB->setToolTip(QStringLiteral("Erstellt einen Struktur-Dump der Datenbank in ") + DumpFile());
    chkFullDump = new QCheckBox(QStringLiteral("Full Structure Dmp"), upper);
    chkFullDump->setObjectName(QStringLiteral("chkFullDump"));
    chkFullDump->setChecked(true);
    chkFullDump->hide();
    chkClip = new QCheckBox(QStringLiteral("Clip"), upper);
    chkClip->setObjectName(QStringLiteral("chkClip"));
    chkClip->hide();
    auto *side = new QVBoxLayout;
    side->addWidget(BMExecute);
    side->addWidget(BMDumpDB);
    side->addWidget(labelMaxRow);
    side->addWidget(txtMax);
    side->addStretch(1);
    auto *upperLayout = new QHBoxLayout(upper);
    upperLayout->addWidget(txtSQL, 1);
    upperLayout->addLayout(side);

    MainTab = new QTabWidget(this);
    MainTab->setObjectName(QStringLiteral("MainTab"));
    tblSQL = new grid::SpreadGrid(MainTab);
    tblSQL->setObjectName(QStringLiteral("tblSQL"));
    txtHistory = new QPlainTextEdit(MainTab);
    txtHistory->setObjectName(QStringLiteral("txtHistory"));
    auto *structure = new QWidget(MainTab);
    DBTree = new QTreeWidget(structure);
    DBTree->setObjectName(QStringLiteral("DBTree"));
    DBTree->setHeaderHidden(true);
    // With this policy the tree raises customContextMenuRequested, connected further down, and
    // shows no menu by itself.
    DBTree->setContextMenuPolicy(Qt::CustomContextMenu);
    tblCol = new grid::SpreadGrid(structure);
    tblCol->setObjectName(QStringLiteral("tblCol"));
    tblIndex = new grid::SpreadGrid(structure);
    tblIndex->setObjectName(QStringLiteral("tblIndex"));
    txtDBType = new QLineEdit(structure);
    txtDBType->setObjectName(QStringLiteral("txtDBType"));
    txtDBType->setEnabled(false);
    chkSystemTables = new QCheckBox(QStringLiteral("Show System Tables"), structure);
    chkSystemTables->setObjectName(QStringLiteral("chkSystemTables"));
    auto *tables = new QVBoxLayout;
    tables->addWidget(tblCol, 2);
    tables->addWidget(tblIndex, 1);
    auto *treeSide = new QVBoxLayout;
    treeSide->addWidget(txtDBType);
    treeSide->addWidget(chkSystemTables);
    treeSide->addWidget(DBTree, 1);
    auto *structureLayout = new QHBoxLayout(structure);
    structureLayout->addLayout(treeSide, 1);
    structureLayout->addLayout(tables, 2);
    txtMemo = new QPlainTextEdit(MainTab);
    txtMemo->setObjectName(QStringLiteral("txtMemo"));
    txtMemo->setReadOnly(true);
    // The order fixes the page numbers used as bare figures elsewhere: 0 result, 1 history, 2
    // structure, 3 content. A page put in between shifts them for runQuery, ShowCellValue and the
    // handler of currentChanged.
    MainTab->addTab(tblSQL, QStringLiteral("Ergebnis"));
    MainTab->addTab(txtHistory, QStringLiteral("Verlauf"));
    MainTab->addTab(structure, QStringLiteral("Struktur"));
    MainTab->addTab(txtMemo, QStringLiteral("Inhalt"));

    PopMenu = new QMenu(this);
    PopMenu->setObjectName(QStringLiteral("PopMenu"));
    QAction *select = PopMenu->addAction(QStringLiteral("Build Select Statement"));
    select->setObjectName(QStringLiteral("SQLSelect"));
    // m_currentTable is read when the entry is chosen; treeClicked has set it before it opens the
    // menu.
    connect(select, &QAction::triggered, this,
            [this] { txtSQL->setPlainText(QStringLiteral("select * from ") + m_currentTable); });

    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->addWidget(upper);
    Splitter->addWidget(MainTab);
    Splitter->setStretchFactor(1, 3);
    auto *all = new QVBoxLayout(this);
    all->addWidget(Splitter);
    setMinimumSize(945, 643);

    // ShowTable writes its rows in this column order and dumpTable reads five columns back, so a
    // change here touches both.
    setupGrid(tblCol, {{QStringLiteral("Spaltenname"), 20, 256, false},
                       {QStringLiteral("Typ"), 12, 16, false},
                       {QStringLiteral("Länge"), 10, 10, false},
                       {QStringLiteral("Defaultwert"), 12, 256, false},
                       {QStringLiteral("Nullable"), 8, 2, true}});
    setupGrid(tblIndex, {{QStringLiteral("Indexname"), 16, 32, false},
                         {QStringLiteral("UNIQUE"), 8, 10, true},
                         {QStringLiteral("Feldnamen"), 38, 256, false}});

    // Where isql.ini has no entry, the defaults show tables and views and leave the system tables
    // out.
    const QString ini = win::joinPath(win::Environment::instance().programFolder(), QStringLiteral("isql.ini"));
    m_showTables = VBTools::ReadIni(QStringLiteral("ISQL"), QStringLiteral("tables"), vb::Variant(1), ini).toLong() != 0;
    m_showViews = VBTools::ReadIni(QStringLiteral("ISQL"), QStringLiteral("views"), vb::Variant(1), ini).toLong() != 0;
    // Set before the toggled signal is connected, so loading the setting does not start a reading.
    chkSystemTables->setChecked(
        VBTools::ReadIni(QStringLiteral("ISQL"), QStringLiteral("systables"), vb::Variant(0), ini).toLong() != 0);
    txtDBType->setText(serverKind());

    connect(BMExecute, &QPushButton::clicked, this, &ISQL::Execute);
    connect(BMDumpDB, &QPushButton::clicked, this, &ISQL::DumpStructure);
    connect(tblSQL, &grid::SpreadGrid::cellDoubleClicked, this, &ISQL::ShowCellValue);
    // Adds the clicked name and a comma at the cursor, so that several double clicks build a
    // column list. Row 0 holds the headers and is passed over.
    connect(tblCol, &grid::SpreadGrid::cellDoubleClicked, this, [this](int col, int row) {
        if (col >= 1 && row >= 1)
            txtSQL->insertPlainText(tblCol->cellText(col, row) + QLatin1Char(','));
    });
    // The database is asked for its structure only when page 2 is opened for the first time.
    connect(MainTab, &QTabWidget::currentChanged, this, [this](int tab) {
        if (tab == 2 && !m_structureRead)
            ReadStructure();
    });
    // Before the first reading a toggle needs no action, as ReadStructure looks at the check box
    // itself.
    connect(chkSystemTables, &QCheckBox::toggled, this, [this] {
        if (m_structureRead)
            ReadStructure();
    });
    connect(DBTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { treeClicked(item, false); });
    connect(DBTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { treeDoubleClicked(item); });
    connect(DBTree, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (QTreeWidgetItem *item = DBTree->itemAt(at))
            treeClicked(item, true);
    });
    resize(1000, 680);  // fits a 1366 x 768 screen with task and title bar
    VBTools::CenterForm(this);
}

// The one place that names the target: the tooltip, the status text, the writing and the error
// message take it from here.
QString ISQL::DumpFile()
{
    return win::nativePath(QStringLiteral("c:\\STRUCTUREDUMP.TXT"));
}

QString ISQL::History() const
{
    return txtHistory->toPlainText();
}

// Other words than jetTypeName has for the same numbers: 4 is "Long" here and "integer" there. A
// number not listed gives "Unknown", not an empty text.
QString ISQL::FieldTypeName(int type)
{
    switch (type) {
    case 3:
        return QStringLiteral("Integer");
    case 4:
        return QStringLiteral("Long");
    case 6:
        return QStringLiteral("Single");
    case 7:
        return QStringLiteral("Double");
    case 8:
        return QStringLiteral("Date");
    case 10:
        return QStringLiteral("Text");
    case 12:
        return QStringLiteral("Memo2");
    default:
        return QStringLiteral("Unknown");
    }
}

// Shows the refusal itself, so a caller only has to stop when it gets false.
bool ISQL::supervisor() const
{
    if (VBTools::GetGlobalValue(VBTools::GVSupervisor).toBool())
        return true;
    LanguageBas::ShowMsg(MsgSupervisorOnly);
    return false;
}

bool ISQL::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtSQL && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Key_Return is the main key and Key_Enter the one on the number pad; both count with
        // Shift.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ShiftModifier)) {
            Execute();
            // Returning true ends the event here, otherwise the editor would also add a line break
            // to the statement.
            return true;
        }
        if (key->key() == Qt::Key_A && (key->modifiers() & Qt::ControlModifier)) {
            txtSQL->selectAll();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// New entries go on top, so of two calls in a row the later one stands above the earlier.
void ISQL::addHistory(const QString &status, const QString &statement)
{
    QString entry = status + QStringLiteral("\r\n\r\n") + statement;
    // Line breaks at the end of the statement are cut, as each entry brings its own spacing in the
    // head.
    while (entry.endsWith(QLatin1Char('\n')) || entry.endsWith(QLatin1Char('\r')))
        entry.chop(1);
    const QDateTime now = QDateTime::currentDateTime();
    const QString head = QStringLiteral("\r\n\r\n") + now.date().toString(QStringLiteral("dd.MM.yyyy")) +
                         QStringLiteral(" - ") + now.time().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" - ");
    txtHistory->setPlainText(head + entry + txtHistory->toPlainText());
}

// Calls come in pairs: whoever sets true must reach the call with false, or the buttons stay
// disabled. Execute and DumpStructure have no return between the two.
void ISQL::setBusy(bool busy)
{
    BMExecute->setEnabled(!busy);
    BMDumpDB->setEnabled(!busy);
    chkFullDump->setEnabled(!busy);
}

// Gives true when more than comments follows the first statement in either reading. In select
// 'a\'';b' the plain reading finds one string, but with escapes the string closes before the ";"
// and b counts as a second statement. The second pass is needed only when there is a backslash.
bool ISQL::TextAfterFirstStatement(const QString &statement)
{
    // A server whose standard_conforming_strings is off reads a backslash in
    // '...' as an escape; a text is one statement only when it is one either way.
    return secondStatement(statement, false) ||
           (statement.contains(QLatin1Char('\\')) && secondStatement(statement, true));
}

// True means the server accepted the statement, also when a query found no rows. A refusal, an
// error or a text that fits none of the branches below gives false.
bool ISQL::Execute()
{
    // The supervisor's own SQL, checked on every run.
    if (!supervisor())
        return false;
    const QString statement = txtSQL->toPlainText();
    // One statement a run, on every server: a second one would pass the
    // checks made on the first.
    if (TextAfterFirstStatement(statement)) {
        ui::MessageService::instance().show(LanguageBas::GetMsgText(MsgTextAfterStatement), QStringLiteral("ISQL"),
                                            ui::Critical);
        addHistory(QStringLiteral("Executing Statement: Error on Statement"), statement);
        return false;
    }
    setBusy(true);
    // Six characters decide the branch, so the words compared below are cut or filled to six:
    // "EXPLAI" for EXPLAIN, "ALTER " with its blank. EXEC is tested as a prefix because its key
    // also holds what follows, as in "EXEC S".
    const QString key = statement.left(6).toUpper();
    const QString upper = statement.toUpper();
    // The grid and the record id column are reset before the run. If the statement fails or
    // returns no rows, ShowCellValue finds no column left over from an earlier result to pair with
    // the new m_lastStatement.
    TabTools::TabClearAll({tblSQL});
    m_recidColumn = 0;
    bool ran = false;
    if (key == QLatin1String("SELECT") || key.startsWith(QLatin1String("EXEC"))) {
        ran = runQuery(statement, key.startsWith(QLatin1String("EXEC")));
    } else if (key == QLatin1String("BACKUP") ||
               QStringList{"ALTER ", "INSERT", "UPDATE", "DELETE", "CREATE", "EXPLAI"}.contains(key) ||
               (upper.startsWith(QLatin1String("SET IDENTITY_INSERT")) && VBTools::IsCtrlPressed())) {
        // SET IDENTITY_INSERT gets here only while Ctrl is held down.
        ran = runStatement(statement);
    } else if (key.startsWith(QLatin1String("DROP"))) {
        // A DROP needs both Ctrl and an OK. Without Ctrl the question is not asked at all; a
        // cancelled question ends in the same refusal message.
        if (VBTools::IsCtrlPressed() &&
            ui::MessageService::instance().show(QStringLiteral("Sie wollen diese DROP-Statement ausführen: ") + statement +
                                                    QStringLiteral("\r\n weiter machen?"),
                                                LanguageBas::ProgramTitle(), ui::OkCancel) == ui::AnswerOk) {
            ran = runStatement(statement);
        } else {
            ui::MessageService::instance().show(LanguageBas::GetMsgText(MsgDropRefused), QStringLiteral("ISQL"),
                                                ui::Critical);
        }
    }
    // Kept as typed, because ShowCellValue cuts the table names out of it later.
    m_lastStatement = statement;
    setBusy(false);
    return ran;
}

bool ISQL::runQuery(const QString &statement, bool exec)
{
    const int mode = DBTOOLS::PassThroughMode();
    const int type = DBTOOLS::GetServerType() == ServerType::MSSQL ? db::dbOpenDynaset : db::dbOpenSnapshot;
    DBTOOLS::RecordsetPtr rs;
    if (!DBTOOLS::OpenRS(rs, statement, type, mode) || !rs) {
        addHistory(QStringLiteral("Executing Statement: Error on Statement"), statement);
        return false;
    }
    // For EXEC a record count of 0 counts as empty too. The history page comes to the front, since
    // there the user finds the reason for the empty grid.
    if (rs->eof() || (exec && rs->recordCount() == 0)) {
        TabTools::TabClearAll({tblSQL});
        addHistory(QStringLiteral("Executing Statement: No Records found.."), statement);
        MainTab->setCurrentIndex(1);
        return true;
    }
    const int fields = rs->fieldCount();
    tblSQL->setMaxCols(fields);
    for (int f = 0; f < fields; ++f) {
        const db::FieldInfo &info = rs->field(f);
        const bool numeric = info.type == db::dbInteger || info.type == db::dbLong || info.type == db::dbSingle ||
                             info.type == db::dbDouble || info.type == db::dbDate;
        // The width follows the header but is at least 10: "ID" gets 10, "CUSTOMER_NUMBER" gets
        // 15. Numbers and dates get a length of 20, everything else 256.
        TabTools::SetColumn(tblSQL, f + 1, qMax(int(info.name.size()), 10), vb::Variant(info.name),
                            grid::CellTypeStaticText, false, numeric ? 20 : 256);
        // The first matching column wins, and 0 means none was found, which works because grid
        // columns count from 1.
        if (!m_recidColumn && info.name.toUpper().contains(QLatin1String("_RECID")))
            m_recidColumn = f + 1;
    }
    // The same lower bound as in the handler of txtMax, so at least one row is read.
    const long maxRows = qMax(1L, txtMax->text().trimmed().toLong());
    // The rows are collected first and the recordset is closed before the grid is touched; the
    // grid then gets its final row count in one call.
    QList<QStringList> rows;
    for (; !rs->eof() && rows.size() < maxRows; rs->moveNext()) {
        QStringList row;
        row.reserve(fields);
        for (int f = 0; f < fields; ++f)
            row << shown(rs->value(f));
        rows << row;
    }
    rs->close();
    tblSQL->setMaxRows(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList &row = rows.at(r);
        for (int f = 0; f < fields; ++f)
            tblSQL->setCellText(f + 1, r + 1, row.at(f));
    }
    // The corner cell shows the number of rows read. When the maximum stopped the loop, that is
    // the maximum and not the number of rows found.
    tblSQL->setCellText(0, 0, QString::number(rows.size()));
    MainTab->setCurrentIndex(0);
    addHistory(QStringLiteral("Executing Statement: OK"), statement);
    // GetLastDauer is divided by 1000 to give seconds, so 250 is logged as 0.25 s. This entry ends
    // up above the OK entry, as addHistory puts the newest on top.
    addHistory(QStringLiteral("Execute Time= ") + QString::number(DBTOOLS::GetLastDauer() / 1000.0) + QStringLiteral(" s"),
               statement);
    return true;
}

// For statements without a result set: the outcome goes to the history alone, and the page in
// front stays as it is.
bool ISQL::runStatement(const QString &statement)
{
    if (DBTOOLS::ExecSQL(statement, DBTOOLS::PassThroughMode())) {
        addHistory(QStringLiteral("\r\nExecuting Statement: OK"), statement);
        addHistory(QStringLiteral("Execute Time= ") + QString::number(DBTOOLS::GetLastDauer() / 1000.0) +
                       QStringLiteral(" s"),
                   statement);
        return true;
    }
    addHistory(QStringLiteral("Executing Statement: Error on Statement"), statement);
    return false;
}

// Returns the text between FROM and the condition, with the blanks around it, or an empty text
// when there is no FROM. The search runs on an upper-case copy, the cut on the original, so names
// keep their case.
QString ISQL::TablePart(const QString &statement)
{
    const QString upper = statement.toUpper();
    const qsizetype from = upper.indexOf(QLatin1String("FROM"));
    if (from < 0)
        return QString();
    const qsizetype where = upper.indexOf(QLatin1String("WHERE"), from);
    // For "select a from t where x=1" FROM is at 9 and WHERE at 16, so the 3 characters from 13
    // on, " t ", are returned. This case comes first: with a WHERE the joins stay in the result as
    // written.
    if (upper.contains(QLatin1String("WHERE")) && where > from)
        return statement.mid(from + 4, where - from - 4);
    const qsizetype join = upper.indexOf(QLatin1String("JOIN"));
    if (join >= 0) {
        // From the FROM on to the first ON after the join: the joined tables.
        const qsizetype on = upper.indexOf(QLatin1String(" ON "), join);
        QString part = statement.mid(from + 4, on < 0 ? -1 : on - from - 4);
        // Each word gives way to one blank, so its neighbours stay apart: " a left join b" becomes
        // " a join b", then " a b", and in the end "a,b".
        for (const char *word : {" LEFT ", " RIGHT ", " INNER ", " OUTER ", " JOIN "})
            part.replace(QLatin1String(word), QStringLiteral(" "), Qt::CaseInsensitive);
        part = part.simplified();
        part.replace(QLatin1Char(' '), QLatin1Char(','));
        return part;
    }
    return statement.mid(from + 4);
}

// Reads the value from the database again and does not take the cell's text. That needs a result
// with a record id column, and row 0 and column 0 are headers without a value.
void ISQL::ShowCellValue(int col, int row)
{
    if (col < 1 || row < 1)
        return;
    const QString recidHeader = m_recidColumn ? TabTools::GetCellValue(tblSQL, m_recidColumn, 0).toString() : QString();
    bool whole = false;
    // The cell must convert to a whole number; an empty cell or "(null)" leaves whole false. The
    // query then carries the converted number, not the text of the cell.
    const qlonglong recid = m_recidColumn ? tblSQL->cellText(m_recidColumn, row).trimmed().toLongLong(&whole) : 0;
    if (!recidHeader.toLower().endsWith(QLatin1String("recid")) || !whole) {
        LanguageBas::ShowMsg(MsgNoRecid);
        return;
    }
    const QString column = TabTools::GetCellValue(tblSQL, col, 0).toString();
    // Clicking NAME in the row with record 17 of "select * from t where x=1" asks for NAME from t
    // where the record id is 17; the old condition is dropped.
    const QString sql = QStringLiteral("select ") + column + QStringLiteral(" from ") + TablePart(m_lastStatement) +
                        QStringLiteral(" where ") + recidHeader + QStringLiteral(" = ") + QString::number(recid);
    DBTOOLS::RecordsetPtr rs;
    if (DBTOOLS::OpenRS(rs, sql, db::dbOpenSnapshot, DBTOOLS::PassThroughMode()) && rs && !rs->eof()) {
        txtMemo->setPlainText(shown(rs->value(0)));
        MainTab->setCurrentIndex(3);
    }
}

// Adds one node for each row of the query. A negative ownerColumn means that no owner is read, and
// an empty sql goes straight to the placeholder.
void ISQL::fillBranch(QTreeWidgetItem *branch, const QString &sql, int nameColumn, int ownerColumn, bool system,
                      const QString &emptyText, const QString &emptyKey, int picture)
{
    VBTools::WaitCursorOn();
    DBTOOLS::RecordsetPtr rs;
    int added = 0;
    const bool jet = DBTOOLS::GetServerType() == ServerType::Jet;
    if (!sql.isEmpty() && DBTOOLS::OpenRS(rs, sql, db::dbOpenSnapshot, DBTOOLS::PassThroughMode(), true) && rs) {
        for (; !rs->eof(); rs->moveNext()) {
            // For Jet the list query returns flags in column 1 and the type in column 2; only rows
            // with flags 0 and type 1 become nodes.
            if (jet && (rs->value(1).toLong() != 0 || rs->value(2).toLong() != 1))
                continue;
            const QString name = rs->value(nameColumn).toString();
            auto *node = new QTreeWidgetItem(branch, {name});
            const QString owner = ownerColumn >= 0 ? rs->value(ownerColumn).toString() : QString();
            // System tables get "owner:name" as key, the others the bare name. Clicks work with
            // the shown text and not with this key.
            node->setData(0, Qt::UserRole, system ? owner + QLatin1Char(':') + name : name);
            // The number of the node's picture in TreeImageList.
            node->setData(0, Qt::UserRole + 1, picture);
            ++added;
        }
    }
    // Also reached when the query failed. The placeholder's text must be listed in kHeaderTexts,
    // or a click on it would look for a table of that name.
    if (!added) {
        auto *none = new QTreeWidgetItem(branch, {emptyText});
        none->setData(0, Qt::UserRole, emptyKey);
    }
    VBTools::WaitCursorOff();
}

void ISQL::ReadStructure()
{
    // Set even if all branches stay empty, so coming back to the page does not read again; only
    // the check box does.
    m_structureRead = true;
    txtDBType->setText(QStringLiteral("Retrieving Database Structure..."));
    DBTree->hide();
    // Deletes every node, so a pointer to an item kept from before is no longer valid.
    DBTree->clear();
    auto *root = new QTreeWidgetItem(DBTree, {QStringLiteral("Database")});
    root->setData(0, Qt::UserRole, QStringLiteral("KEYDB"));
    const ServerDefinition profile = DBTOOLS::GetServerDefinition();
    const QString user = literal(profile.Username);
    const QString database = literal(profile.DataBaseName);
    const int server = DBTOOLS::GetServerType();
    // Builds the list query for "TABLE" or "VIEW". Jet has none for views, and the empty text
    // makes fillBranch show its placeholder.
    auto listSql = [&](const QString &kind) -> QString {
        switch (server) {
        case ServerType::Jet:
            return kind == QLatin1String("TABLE")
                       ? QStringLiteral("SELECT MSysObjects.Name, MSysObjects.Flags, MSysObjects.Type FROM MSysObjects "
                                        "ORDER BY MSysObjects.Name ASC")
                       : QString();
        case ServerType::MSSQL:
            // sp_tables expects the kinds as a list of quoted words inside one string, hence the
            // single quotes within the double ones.
            return QStringLiteral("EXEC sp_tables @table_owner = %1, @table_qualifier = %2, @table_type = \"'%3'\"")
                .arg(user, database, kind);
        case ServerType::Oracle:
            return QStringLiteral("select table_name from all_catalog where owner=%1 and table_type= '%2' order by "
                                  "table_name")
                .arg(user, kind);
        default:
            return QStringLiteral("select tname, creator from sys.SYSCATALOG where creator=%1 and tabletype = '%2' "
                                  "order by tname")
                .arg(user, kind);
        }
    };
    // sp_tables returns qualifier, owner and name in this order, so the name is at index 2; the
    // other queries select it first.
    const int nameColumn = server == ServerType::MSSQL ? 2 : 0;
    if (m_showTables) {
        auto *tables = new QTreeWidgetItem(root, {QStringLiteral("Tables")});
        tables->setData(0, Qt::UserRole, QStringLiteral("KEYTABLES"));
        fillBranch(tables, listSql(QStringLiteral("TABLE")), nameColumn, -1, false, QStringLiteral("No Tables Found"),
                   QStringLiteral("KEYNOTABLES"), 3);
    }
    if (m_showViews) {
        auto *views = new QTreeWidgetItem(root, {QStringLiteral("Views")});
        views->setData(0, Qt::UserRole, QStringLiteral("KEYVIEWS"));
        fillBranch(views, listSql(QStringLiteral("VIEW")), nameColumn, -1, false, QStringLiteral("No Views Found"),
                   QStringLiteral("KEYNOVIEW"), 4);
    }
    if (chkSystemTables->isChecked()) {
        auto *system = new QTreeWidgetItem(root, {QStringLiteral("System Tables")});
        system->setData(0, Qt::UserRole, QStringLiteral("KEYSYSTABLES"));
        QString sql;
        // Index 1 is the owner in the answer of sp_tables and in the two queries that select it as
        // their second column.
        int owner = 1;
        switch (server) {
        case ServerType::Jet:
            break;  // the database file keeps no system tables of the program's kind
        case ServerType::MSSQL:
            sql = QStringLiteral("EXEC sp_tables @table_owner = %1, @table_qualifier = %2, @table_type = \"'SYSTEM TABLE'\"")
                      .arg(user, database);
            break;
        case ServerType::Oracle:
            sql = QStringLiteral("select table_name,owner from all_catalog where owner!=%1 and ( table_type != 'SEQUENCE' "
                                 "and table_type != 'SYNONYM' ) order by table_type ")
                      .arg(user);
            break;
        default:
            sql = QStringLiteral("select tname, creator from sys.SYSCATALOG where creator!=%1 order by tname").arg(user);
            break;
        }
        if (server == ServerType::MSSQL)
            owner = 1;
        fillBranch(system, sql, nameColumn, owner, true, QStringLiteral("No System-Tables Found"),
                   QStringLiteral("KEYNOSYSTABLES"), 3);
    }
    DBTree->expandItem(root);
    DBTree->show();
    txtDBType->setText(serverKind());
}

// Headings and placeholders are passed over, so neither the grids nor the menu react to them. The
// name is stored before the menu opens, as the menu's entry reads it.
void ISQL::treeClicked(QTreeWidgetItem *item, bool right)
{
    if (!item || kHeaderTexts.contains(item->text(0)))
        return;
    m_currentTable = item->text(0);
    ShowTable(m_currentTable);
    if (right)
        PopMenu->popup(QCursor::pos());
}

void ISQL::treeDoubleClicked(QTreeWidgetItem *item)
{
    // The click that starts a double click has already set m_currentTable. Headings never get into
    // it, so this test turns them away as well.
    if (!item || item->text(0) != m_currentTable)
        return;
    // An empty or fully selected editor is replaced by a new select; otherwise only the table name
    // goes in at the cursor. Comparing sizes is enough, since a selected line break counts as one
    // character in both texts.
    const bool whole = txtSQL->toPlainText().isEmpty() ||
                       txtSQL->textCursor().selectedText().size() == txtSQL->toPlainText().size();
    if (whole)
        txtSQL->setPlainText(QStringLiteral("select * from ") + m_currentTable);
    else
        txtSQL->insertPlainText(m_currentTable);
}

// Fills both grids for one table. The steps depend on the server only up to the list of rows;
// dumpTable relies on the grids being complete on return.
void ISQL::ShowTable(const QString &table)
{
    VBTools::WaitCursorOn();
    TabTools::TabClearAll({tblCol, tblIndex});
    const int server = DBTOOLS::GetServerType();
    QList<QStringList> rows;
    if (server == ServerType::Jet) {
        if (db::Database *database = DBTOOLS::CurrentDB()) {
            // Jet is asked through the definitions of the open database and not by a query.
            // Without a current database the list stays empty.
            for (const db::ColumnDef &c : database->columnDefs(table)) {
                rows << QStringList{c.name, jetTypeName(c.type == db::dbCounter ? db::dbLong : c.type),
                                    QString::number(c.size), shown(c.defaultValue.isEmpty() ? vb::Variant::null()
                                                                                            : c.defaultValue),
                                    c.required ? QStringLiteral("N") : QStringLiteral("Y")};
            }
        }
    } else {
        QString sql;
        // Each list names the server's own columns in the order of the headings of tblCol, since
        // the values are fetched by name and written from left to right.
        QStringList names;
        int type = db::dbOpenSnapshot;
        if (server == ServerType::MSSQL) {
            sql = QStringLiteral("exec sp_columns @table_name =") + literal(table);
            names = {"COLUMN_NAME", "TYPE_NAME", "LENGTH", "COLUMN_DEF", "NULLABLE"};
            type = db::dbOpenDynaset;
        } else if (server == ServerType::Oracle) {
            sql = QStringLiteral("select * from all_tab_columns where table_name = %1 order by column_id").arg(literal(table));
            names = {"COLUMN_NAME", "DATA_TYPE", "DATA_LENGTH", "DATA_DEFAULT", "NULLABLE"};
        } else {
            sql = QStringLiteral("select * from sys.syscolumns where tname = %1 order by colno").arg(literal(table));
            names = {"cname", "coltype", "length", "default_value", "nulls"};
        }
        DBTOOLS::RecordsetPtr rs;
        if (DBTOOLS::OpenRS(rs, sql, type, DBTOOLS::PassThroughMode()) && rs) {
            for (; !rs->eof(); rs->moveNext()) {
                QStringList row;
                for (const QString &n : names)
                    row << shown(rs->value(n));
                rows << row;
            }
        } else if (server == ServerType::MSSQL) {
            // The wait cursor is lifted while the message is open and set again afterwards, so
            // that the call at the end still has its counterpart.
            VBTools::WaitCursorOff();
            LanguageBas::ShowMsg(MsgNoColumns);
            VBTools::WaitCursorOn();
        } else {
            rows << QStringList{QStringLiteral("No Columns Found")};
        }
    }
    tblCol->setMaxRows(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        // Runs over the row's own size, because the row "No Columns Found" has one cell and not
        // five.
        for (int c = 0; c < rows.at(r).size(); ++c)
            tblCol->setCellText(c + 1, r + 1, rows.at(r).at(c));
    }
    const QStringList indexes = DBTOOLS::GetIndexList(vb::Variant(table), false, false).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    tblIndex->setMaxRows(int(indexes.size()));
    for (int r = 0; r < indexes.size(); ++r) {
        // An entry has the form name~UNIQUE~fields: "IX_A~UNIQUE~ID" fills the row with IX_A, X
        // and ID. value() returns an empty text for a part that is absent.
        const QStringList parts = indexes.at(r).split(QLatin1Char('~'));
        tblIndex->setCellText(1, r + 1, parts.value(0));
        tblIndex->setCellText(2, r + 1, parts.value(1) == QLatin1String("UNIQUE") ? QStringLiteral("X") : QString());
        tblIndex->setCellText(3, r + 1, parts.value(2));
    }
    VBTools::WaitCursorOff();
}

// Returns the nodes that stand for tables or views, from top to bottom as the tree shows them;
// ReadStructure must have filled the tree before.
QList<QTreeWidgetItem *> ISQL::tableNodes() const
{
    QList<QTreeWidgetItem *> nodes;
    QList<QTreeWidgetItem *> stack;
    for (int i = 0; i < DBTree->topLevelItemCount(); ++i)
        stack << DBTree->topLevelItem(i);
    while (!stack.isEmpty()) {
        QTreeWidgetItem *item = stack.takeFirst();
        // A heading is left out of the result, but its children are still visited.
        if (!kHeaderTexts.contains(item->text(0)))
            nodes << item;
        QList<QTreeWidgetItem *> children;
        for (int i = 0; i < item->childCount(); ++i)
            children << item->child(i);
        // Children go in front of the waiting nodes, which keeps the tree's order: Tables with A
        // and B, then Views with C, gives A, B, C.
        stack = children + stack;
    }
    return nodes;
}

// Uses the two grids as working storage: ShowTable fills them and the text is read back cell by
// cell. After a dump they show the last table written.
QString ISQL::dumpTable(const QString &table, bool full)
{
    ShowTable(table);
    QString out = QString(37, QLatin1Char('-')) + QStringLiteral("\r\nTable  : ") + table + QStringLiteral("\r\n\r\nColumns: \r\n");
    QList<QStringList> columns;
    for (int r = 1; r <= tblCol->MaxRows(); ++r) {
        QStringList row;
        for (int c = 1; c <= 5; ++c)
            row << tblCol->cellText(c, r);
        columns << row;
    }
    // Sorted by name without regard to case, so the order in the file does not depend on the order
    // the server returned. Indexes keep theirs.
    std::sort(columns.begin(), columns.end(),
              [](const QStringList &a, const QStringList &b) { return a.value(0).compare(b.value(0), Qt::CaseInsensitive) < 0; });
    // The full form joins all five cells, the short one takes the name and the default value.
    for (const QStringList &row : columns)
        out += (full ? row.join(QLatin1Char(' ')) : row.value(0) + QLatin1Char(' ') + row.value(3)) + QStringLiteral("\r\n");
    out += QStringLiteral("\r\nIndices: \r\n");
    for (int r = 1; r <= tblIndex->MaxRows(); ++r) {
        out += tblIndex->cellText(1, r) +
               (tblIndex->cellText(2, r) == QLatin1String("X") ? QStringLiteral(" UNIQUE") : QString()) +
               QLatin1Char(' ') + tblIndex->cellText(3, r) + QStringLiteral("\r\n");
    }
    return out + QStringLiteral("\r\n");
}

bool ISQL::DumpStructure()
{
    const int answer = ui::MessageService::instance().show(LanguageBas::GetMsgText(MsgDump), QStringLiteral("Structure Dump"),
                                                           ui::Question + ui::YesNoCancel);
    // Yes writes the full form and No the short one; every other answer ends without a file.
    if (answer != ui::AnswerYes && answer != ui::AnswerNo)
        return false;
    setBusy(true);
    txtDBType->setText(QStringLiteral("Dumping to ") + DumpFile());
    QString text;
    // Takes the tree as it was last read, so system tables are in the dump only if the tree shows
    // them.
    for (QTreeWidgetItem *node : tableNodes())
        text += dumpTable(node->text(0), answer == ui::AnswerYes);
    QDir().mkpath(QFileInfo(DumpFile()).absolutePath());
    QString reason;
    const bool written = win::writeWholeFile(DumpFile(), text.toUtf8(), &reason);
    // The buttons and the status text are restored before a possible error message, whatever the
    // outcome of the writing.
    setBusy(false);
    txtDBType->setText(serverKind());
    if (!written)
        LanguageBas::ShowMsgVar(MsgDumpNotWritten, DumpFile(), reason);
    return written;
}
