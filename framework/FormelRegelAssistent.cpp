/*
 * Lets the user compose a condition block in a modal dialog and hands it back as plain text. Show
 * constructs the dialog, whose constructor builds the controls, wires them and ends in InitDialog,
 * which empties the shared CondBlockText. Edits and double-clicks in the four grids run through
 * connectGrid to SearchCell, where the parameter grid feeds the expression and the other three go
 * to the installed catalogue. The accept button runs CheckInput first and BuildConditionBlock
 * after it, so CondBlockText is filled only from entries that passed, and Show returns whatever it
 * holds once the dialog is gone.
 */
#include "framework/FormelRegelAssistent.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QVBoxLayout>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/KatalogSeek.h"
#include "framework/SeekCls.h"
#include "framework/TabTools.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Strings.h"
#include "util/LanguageBas.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsText.h"

namespace {

constexpr qint32 White = 0xFFFFFF;
constexpr int InfoBackgroundIndex = 24;
// Column 2 is the one read for codes; hasRecordNumber looks at column 1 instead, so the two
// columns are not interchangeable.
constexpr int CodeCol = 2;
const QString CrLf = QStringLiteral("\r\n");

QFont boldFont(QFont font)
{
    font.setBold(true);
    return font;
}

grid::SpreadGrid *codeGrid(QWidget *parent, const char *name, int rows, qint32 backColor, const QString &codeHeader,
                           const QString &nameHeader)
{
    auto *grid = new grid::SpreadGrid(parent);
    grid->setObjectName(QLatin1String(name));
    TabTools::InitCodeTab(grid, backColor, false, rows, codeHeader, nameHeader, -1, false, true);
    return grid;
}

// The codes of column 2, each followed by "|", without duplicates.
QString codeList(grid::SpreadGrid *grid)
{
    return TabTools::GetColList(grid, grid->MaxRows(), CodeCol, false, true).toString();
}

// True as soon as one row has a number above 0 in column 1. A row with only a code in column 2
// does not count, because an empty or non-numeric cell reads as 0.
bool hasRecordNumber(grid::SpreadGrid *grid)
{
    for (int row = 1; row <= grid->MaxRows(); ++row) {
        if (vb::Val(grid->cellText(1, row)) > 0)
            return true;
    }
    return false;
}

// Looks at column 2 alone and trims it first, so a cell holding just blanks counts as empty.
bool hasCode(grid::SpreadGrid *grid)
{
    for (int row = 1; row <= grid->MaxRows(); ++row) {
        if (!vb::Trim(grid->cellText(CodeCol, row)).isEmpty())
            return true;
    }
    return false;
}

// One side of section 3: the standard-text codes, or the free text in quotes.
QString resultValue(const QCheckBox *stdTexts, grid::SpreadGrid *grid, const QLineEdit *text)
{
    // The separators are swapped one for one, the closing one included: "A|B|" becomes "A,B,".
    // With the standard-text box off, the line edit is quoted instead, so an empty edit gives a
    // pair of quotes and not an empty value.
    if (stdTexts->isChecked())
        return codeList(grid).replace(QLatin1Char('|'), QLatin1Char(','));
    return QLatin1Char('"') + text->text() + QLatin1Char('"');
}

void registerLookupTable(qint16 nr, const char *name, const char *idName, const char *prefix)
{
    // A number that already has a table name keeps its definition; repeated calls, one for each
    // dialog opened, therefore change nothing after the first.
    if (!DBTOOLS::GetTabName(nr).isEmpty())
        return;
    TabellenDef def;
    def.TabName = QLatin1String(name);
    def.IDName = QLatin1String(idName);
    def.Prefix = QLatin1String(prefix);
    def.IsSQLTable = true;
    DBTOOLS::SetTabDefinition(nr, def);
}

}  // namespace

// The one text lives in a function-local static, so it outlasts the dialog and can still be read
// after Show has deleted the form. The reference is writable: InitDialog clears it and
// BuildConditionBlock replaces it.
QString &CondBlockText()
{
    static QString text;
    return text;
}

// The order matters here: all controls must exist before the font loop and the connections use
// them, and InitDialog comes last because it touches controls of all three sections.
FormelRegelAssistent::FormelRegelAssistent(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormelRegelAssistent"));
    setWindowTitle(QStringLiteral("Bedingung für Bewertungstext einfügen ..."));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    layout->addLayout(top);

    // The run of blanks after "1." is not mere spacing. placeMaterialCheck measures it to find
    // room for the check box, so shortening it moves or crowds the box.
    MaterialFrame = new QGroupBox(
        QStringLiteral("1.     Nur auf folgende Materialien anwenden, ansonsten alle Materialien"), this);
    MaterialFrame->setObjectName(QStringLiteral("MaterialFrame"));
    auto *materialLayout = new QVBoxLayout(MaterialFrame);
    // The check box sits in the frame's title, in the gap after "1.".
    MatCheck = new QCheckBox(MaterialFrame);
    MatCheck->setObjectName(QStringLiteral("MatCheck"));
    // Installed only after MatCheck has been created, since the filter leads to
    // placeMaterialCheck, which uses that pointer without testing it.
    MaterialFrame->installEventFilter(this);
    MaterialTab = codeGrid(MaterialFrame, "MaterialTab", 10, White, QStringLiteral("Code"), QStringLiteral("Material"));
    materialLayout->addWidget(MaterialTab);
    top->addWidget(MaterialFrame, 1);

    FormelFrame = new QGroupBox(QStringLiteral("2. Ausdruck für die Übeprüfung (wahr oder falsch)"), this);
    FormelFrame->setObjectName(QStringLiteral("FormelFrame"));
    auto *formulaLayout = new QGridLayout(FormelFrame);
    Formel = new QPlainTextEdit(FormelFrame);
    Formel->setObjectName(QStringLiteral("Formel"));
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSizeF(9);
    Formel->setFont(mono);
    ParaTabLab = new QLabel(QStringLiteral("Parameter-Code einfügen"), FormelFrame);
    ParaTabLab->setObjectName(QStringLiteral("ParaTabLab"));
    ParaTab = codeGrid(FormelFrame, "ParaTab", 1, VBTools::GetSysColorSafe(InfoBackgroundIndex), QString(),
                       QString());
    ParaTab->setDisplayColHeaders(false);
    ParaTab->setDisplayRowHeaders(false);
    ParaTab->setFixedHeight(ParaTab->heightForRows(1));
    // The label shows "&&" as one ampersand.
    AusdruckHinweisLab = new QLabel(
        QStringLiteral("Operatoren: && = UND; # = ODER; + ; - ; * ; / , < , > , = , ( , ) ").replace(
            QStringLiteral("&&"), QStringLiteral("&")),
        FormelFrame);
    AusdruckHinweisLab->setObjectName(QStringLiteral("AusdruckHinweisLab"));
    // Plain text is forced because the hint contains "<" and ">", which the label's automatic
    // format detection could otherwise take for markup.
    AusdruckHinweisLab->setTextFormat(Qt::PlainText);
    AusdruckHinweisLab->setWordWrap(true);
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(9);
    AusdruckHinweisLab->setFont(arial);
    formulaLayout->addWidget(Formel, 0, 0, 1, 2);
    formulaLayout->addWidget(ParaTabLab, 1, 0);
    formulaLayout->addWidget(ParaTab, 1, 1);
    formulaLayout->addWidget(AusdruckHinweisLab, 2, 0, 1, 2);
    formulaLayout->setRowStretch(0, 1);
    formulaLayout->setColumnStretch(1, 1);
    top->addWidget(FormelFrame, 1);

    // The two sides of section 3 stand next to each other.
    StdTextErgebnisFrame = new QGroupBox(QStringLiteral("3. Definition Bewertungstexte"), this);
    StdTextErgebnisFrame->setObjectName(QStringLiteral("StdTextErgebnisFrame"));
    auto *resultLayout = new QGridLayout(StdTextErgebnisFrame);
    resultLayout->setHorizontalSpacing(16);
    int sideColumn = 0;
    // Builds one column of section 3. The control parameters are references to the member
    // pointers, so each call fills the members passed to it; sideColumn is captured by reference
    // and moves on at the end, which puts the true side in column 0 and the false side in column
    // 1.
    auto side = [&](const char *lab, const QString &caption, const char *stdCheck, const char *tab, const char *check,
                    const char *text, QLabel *&label, QCheckBox *&stdBox, grid::SpreadGrid *&grid, QCheckBox *&box,
                    QLineEdit *&edit) {
        label = new QLabel(caption, StdTextErgebnisFrame);
        label->setObjectName(QLatin1String(lab));
        label->setWordWrap(true);
        stdBox = new QCheckBox(QStringLiteral("... folgende Textbausteine gezogen werden:"), StdTextErgebnisFrame);
        stdBox->setObjectName(QLatin1String(stdCheck));
        grid = codeGrid(StdTextErgebnisFrame, tab, 5, White, QStringLiteral("Code"), QStringLiteral("Textbaustein"));
        grid->setMinimumHeight(grid->heightForRows(5));
        box = new QCheckBox(QStringLiteral("... folgender Text eingefügt werden:"), StdTextErgebnisFrame);
        box->setObjectName(QLatin1String(check));
        edit = new QLineEdit(StdTextErgebnisFrame);
        edit->setObjectName(QLatin1String(text));
        int row = 0;
        for (QWidget *w : std::initializer_list<QWidget *>{label, stdBox, grid, box, edit})
            resultLayout->addWidget(w, row++, sideColumn);
        ++sideColumn;
    };
    side("TextTrueLab", QStringLiteral("Wenn der in Punkt 2. definierte Ausdruck wahr (true) ist, sollen ..."),
         "StdTextTrueCheck", "TextTrueTab", "TextTrueCheck", "TextTrue", TextTrueLab, StdTextTrueCheck, TextTrueTab,
         TextTrueCheck, TextTrue);
    side("TextFalseLab", QStringLiteral("Wenn der in Punkt 2. definierte Ausdruck falsch (false) ist, sollen ..."),
         "StdTextFalseCheck", "TextFalseTab", "TextFalseCheck", "TextFalse", TextFalseLab, StdTextFalseCheck,
         TextFalseTab, TextFalseCheck, TextFalse);
    layout->addWidget(StdTextErgebnisFrame);

    BMAccept = new QPushButton(QStringLiteral("Einfügen"), this);
    BMAccept->setObjectName(QStringLiteral("BMAccept"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BMAccept);
    layout->addLayout(buttons);

    // Only the frames' titles are bold: every control inside gets a plain
    // font of its own, so that none inherits the bold of its frame.
    for (QGroupBox *frame : {MaterialFrame, FormelFrame, StdTextErgebnisFrame}) {
        frame->setFont(boldFont(frame->font()));
        // Runs after the controls have been created, as findChildren sees only what exists by
        // then. Taking direct children is enough, because whatever lies deeper inherits from a
        // child whose bold is already switched off.
        for (QWidget *child : frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            QFont plain = child->font();
            plain.setBold(false);
            child->setFont(plain);
        }
    }
    MaterialTab->setMinimumHeight(MaterialTab->heightForRows(10));

    // The material grid follows the check box both ways: it is locked and disabled together, and
    // unlocked and enabled together.
    connect(MatCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            TabTools::TabUnlock(MaterialTab, false);
        else
            TabTools::TabLock(MaterialTab, false);
        MaterialTab->setEnabled(on);
    });
    // Makes the two boxes of one side exclude each other while still allowing both to be off,
    // which a radio pair would not. Ticking the text box while the standard-text box is on enables
    // the edit, unticks the other box and locks the grid; the untick fires the other handler with
    // false, which returns at once, so the two handlers cannot chase each other.
    auto pair = [this](QCheckBox *stdBox, grid::SpreadGrid *grid, QCheckBox *box, QLineEdit *edit) {
        connect(stdBox, &QCheckBox::toggled, this, [grid, box, edit](bool on) {
            if (!on)
                return;
            TabTools::TabUnlock(grid, false);
            box->setChecked(false);
            edit->setEnabled(false);
        });
        connect(box, &QCheckBox::toggled, this, [stdBox, grid, edit](bool on) {
            if (!on)
                return;
            edit->setEnabled(true);
            stdBox->setChecked(false);
            TabTools::TabLock(grid, false);
        });
    };
    pair(StdTextTrueCheck, TextTrueTab, TextTrueCheck, TextTrue);
    pair(StdTextFalseCheck, TextFalseTab, TextFalseCheck, TextFalse);
    for (grid::SpreadGrid *grid : {MaterialTab, TextTrueTab, TextFalseTab, ParaTab})
        connectGrid(grid);
    connect(Formel, &QPlainTextEdit::textChanged, this, &FormelRegelAssistent::limitFormula);
    // The block is built before accept, so it is already in CondBlockText when exec returns in
    // Show. A failed check leaves the dialog open with the entries untouched.
    connect(BMAccept, &QPushButton::clicked, this, [this] {
        if (!CheckInput())
            return;
        BuildConditionBlock();
        accept();
    });

    InitDialog();
}

FormelRegelAssistent::~FormelRegelAssistent() = default;

// Only watches: the event is passed on to the base class in every case, so the frame still handles
// it itself. A font change counts as well, because the title's width, and with it the gap for the
// box, depends on the font.
bool FormelRegelAssistent::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == MaterialFrame
        && (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::FontChange))
        placeMaterialCheck();
    return QDialog::eventFilter(watched, event);
}

// Asks the style where the frame's title is drawn, then measures the title text to find the gap
// behind the number. It must run again whenever the frame's size or font changes, as the position
// is absolute and no layout manages the box.
void FormelRegelAssistent::placeMaterialCheck()
{
    QStyleOptionGroupBox option;
    // The option has to describe the frame as it is painted (title, alignment, sub-controls),
    // otherwise the style returns a label rectangle that does not match the visible title.
    option.initFrom(MaterialFrame);
    option.text = MaterialFrame->title();
    option.textAlignment = MaterialFrame->alignment();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.lineWidth = 1;
    const QRect label =
        MaterialFrame->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, MaterialFrame);
    // The indicator alone, centred in the blanks between "1." and the text.
    const QFontMetrics metrics(MaterialFrame->font());
    const QString title = MaterialFrame->title();
    // The first two characters are "1."; the loop below then counts on from index 2 to the first
    // character that is not a blank.
    const int number = metrics.horizontalAdvance(title.left(2));
    int blanks = 2;
    while (blanks < title.size() && title.at(blanks) == QLatin1Char(' '))
        ++blanks;
    // Width of "1." with its blanks, less the width of "1." alone, leaves the width of the blanks.
    const int gap = metrics.horizontalAdvance(title.left(blanks)) - number;
    const QSize box(MatCheck->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, MatCheck),
                    MatCheck->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, MatCheck));
    // Fixed to the size of the indicator, so the box does not cover the title text to its right.
    MatCheck->setFixedSize(box);
    // With a gap of 20 and an indicator 13 wide, the box starts (20 - 13) / 2 = 3 pixels behind
    // the number. If the gap is narrower than the box, the maximum with 0 keeps it from sliding
    // left over the number.
    MatCheck->move(label.left() + number + std::max(0, (gap - box.width()) / 2), label.center().y() - box.height() / 2 + 1);
    MatCheck->raise();
}

// Puts the dialog into its starting state. The grids and edits are locked explicitly, because the
// check boxes start unticked: setChecked(false) then changes nothing, emits no toggled signal and
// runs none of the handlers.
void FormelRegelAssistent::InitDialog()
{
    // Clearing here makes a cancelled dialog return an empty text instead of the block from an
    // earlier run.
    CondBlockText().clear();
    EnsureLookupTables();
    VBTools::RestoreFormPosition(this, false);
    TabTools::SetBlockBackColor(ParaTab, 1, 1, 3, 1, VBTools::GetSysColorSafe(InfoBackgroundIndex));
    TabTools::TabLock(MaterialTab, false);
    MaterialTab->setEnabled(false);
    TextTrueCheck->setChecked(false);
    TextFalseCheck->setChecked(false);
    TextTrue->setEnabled(false);
    TextFalse->setEnabled(false);
    TabTools::TabLock(TextTrueTab, false);
    TabTools::TabLock(TextFalseTab, false);
    MatCheck->setChecked(false);
    StdTextTrueCheck->setChecked(false);
    StdTextFalseCheck->setChecked(false);
}

void FormelRegelAssistent::EnsureLookupTables()
{
    // Must have happened before a parameter search, which names its table by number only. The
    // standard-text number is not registered here.
    registerLookupTable(ParameterTable, "KVR_ERREGER", "ERREGER_ID", "ER_");
    registerLookupTable(MaterialTable, "KVR_MATERIAL", "MATERIAL_HID", "MAT_");
}

QString FormelRegelAssistent::Show(QWidget *owner)
{
    // exec runs its own event loop, in which the owner, and the dialog as its child, may be
    // destroyed. The QPointer is null in that case and the delete does nothing, instead of freeing
    // the form twice.
    QPointer<FormelRegelAssistent> form = new FormelRegelAssistent(owner);
    form->exec();
    delete form.data();
    return CondBlockText();
}

void FormelRegelAssistent::done(int result)
{
    // Accepting, rejecting and closing the window all end up here. The flag keeps the position
    // from being saved again if done is called more than once, and the save comes before the base
    // class hides the dialog.
    if (!m_unloaded) {
        m_unloaded = true;
        VBTools::SaveFormPosition(this);
    }
    QDialog::done(result);
}

// ---- Grids ----

void FormelRegelAssistent::connectGrid(grid::SpreadGrid *grid)
{
    // The clicked row is dropped on purpose of the signature: markNewRow works out the row itself
    // and needs just the column.
    connect(grid, &grid::SpreadGrid::cellDoubleClicked, this, [this, grid](int col, int) { markNewRow(grid, col); });
    connect(grid, &grid::SpreadGrid::editModeChanged, this, [this, grid](int col, int row, int mode, bool changeMade) {
        // A search runs only when editing has ended and the cell was really changed, so merely
        // passing through a cell does not open a look-up.
        if (mode == 0 && changeMade)
            SearchCell(grid, col, row);
    });
    // keyCode arrives by reference and is handed on the same way, so TabKeyDown can alter the key
    // that the grid goes on to process.
    connect(grid, &grid::SpreadGrid::keyDown, this,
            [grid](int &keyCode, int shift) { TabTools::TabKeyDown(grid, keyCode, shift, -1, nullptr); });
    connect(grid, &grid::SpreadGrid::gotFocus, this, [grid] { TabTools::TabEditOn(grid, false, nullptr); });
    connect(grid, &grid::SpreadGrid::lostFocus, this, [grid] { TabTools::TabEditOff(grid); });
}

void FormelRegelAssistent::markNewRow(grid::SpreadGrid *grid, int col)
{
    // Columns below 1 are not data columns, so a double-click there starts nothing.
    if (col < 1)
        return;
    grid->setCol(col);
    grid->setRow(1);
    // The row for the search is read back from the grid after the call and not assumed to be the
    // row 1 set above.
    if (TabTools::SetNewRowMark(grid, col, 0, 1, 0, false))
        SearchCell(grid, col, grid->Row());
}

void FormelRegelAssistent::SearchCell(grid::SpreadGrid *grid, int col, int row)
{
    // The parameter grid is a search field for the expression and not a list to be filled, so it
    // bypasses the catalogue and works even when none is installed. For the other grids a missing
    // catalogue means that the typed text simply stays.
    if (grid == ParaTab) {
        searchParameter(col, row);
        return;
    }
    KatalogSeek *catalogue = KatalogSeek::installed();
    if (!catalogue)
        return;
    if (grid == MaterialTab)
        catalogue->SeekKatalogItem(MaterialTable, m_seek, grid, col, row, QString(), false, 0, 0);
    else if (grid == TextTrueTab || grid == TextFalseTab)
        catalogue->SeekKatalogItem(StdTextTable, m_seek, grid, col, row, QString(), true, 0, -1);
}

// Turns the typed cell into a query on the parameter table, shows the hits and puts the chosen one
// into the expression. An empty cell or "*" lists all parameters by name, text in the code column
// must match a code exactly, and text in another column is matched against the name with "like".
void FormelRegelAssistent::searchParameter(int col, int row)
{
    const QString typed = vb::Trim(ParaTab->cellText(col, row));
    // Replaces the seek object of the previous search, which is destroyed here; m_seek keeps the
    // new one alive beyond this call.
    m_seek = std::make_unique<SeekCls>();
    SQLDefinition statement;
    statement.SQLRecordMode(DBTOOLS::PassThroughMode());
    statement.SQLSelect(QStringLiteral("ER_RECID, ER_CODE, ER_BEZEICH"));
    statement.SQLFrom(vb::Variant(int(ParameterTable)));
    if (!typed.isEmpty() && typed != QLatin1String("*")) {
        if (col == CodeCol) {
            statement.SQLWhere(QStringLiteral("ER_CODE = ") + DBTOOLS::SQLString(typed));
            statement.SQLOrder(QStringLiteral("ER_CODE ASC"));
        } else {
            statement.SQLWhere(QStringLiteral("ER_BEZEICH like ") + DBTOOLS::SQLString(typed, true));
            statement.SQLOrder(QStringLiteral("ER_BEZEICH ASC"));
        }
    } else {
        statement.SQLOrder(QStringLiteral("ER_BEZEICH ASC"));
    }
    // Both the dialog and the seek object may be gone when the look-up returns. self has to be
    // tested before any member is touched, and seek is watched separately because m_seek can be
    // replaced while the dialog lives on.
    const QPointer<FormelRegelAssistent> self(this);
    const QPointer<SeekCls> seek(m_seek.get());
    m_seek->SeekTabShowSQL(this, Formel, QStringLiteral("0|5|20|"), true, statement, false, false);
    if (!self)
        return;
    // An empty current item means nothing was picked, and the expression then stays as it is.
    if (seek && !seek->SeekTabGetCurrItem().isEmpty())
        insertIntoFormula(vb::UCase(vb::Trim(seek->SeekTabGetItem(2).toString())));
    // Done with or without a pick, so the one-row grid is ready for the next search.
    TabTools::TabClearAll({ParaTab});
}

// ---- The expression ----

void FormelRegelAssistent::insertIntoFormula(const QString &text)
{
    if (text.isEmpty())
        return;
    // Goes in at the cursor and replaces a selection if there is one. The change signal then runs
    // limitFormula, so inserted parameters are held to the same length limit as typed text.
    Formel->insertPlainText(text);
}

// Cuts the expression to FormulaMaxLength after each change. The excess is taken from the end,
// wherever the new text went in: pasting 20 characters at the front of 240 makes 260, and the last
// 10 of the old text are lost.
void FormelRegelAssistent::limitFormula()
{
    if (m_limiting)
        return;
    const QString text = Formel->toPlainText();
    if (text.size() <= FormulaMaxLength)
        return;
    // setPlainText emits textChanged again; the flag makes that nested call return at once.
    m_limiting = true;
    Formel->setPlainText(text.left(FormulaMaxLength));
    // Setting the text puts the cursor at the start, so it is moved to the end to let the user go
    // on typing. The undo history is reset by the replacement as well.
    Formel->moveCursor(QTextCursor::End);
    m_limiting = false;
}

QString FormelRegelAssistent::GetFormulaText() const
{
    QString text = Formel->toPlainText();
    // The pair has to go before the single characters: "a", CR LF, "b" gives "a b", whereas
    // replacing CR and LF one by one would leave two blanks.
    text.replace(CrLf, QStringLiteral(" "));
    for (const QChar c : {QChar(u'\r'), QChar(u'\n'), QChar(u'\t'), QChar(0x2029)})
        text.replace(c, QLatin1Char(' '));
    return text;
}

// ---- Checking and the block ----

QString FormelRegelAssistent::CheckMessage(int n)
{
    // The numbers are the positions in CheckInput's list counted from 1, so a check that is added
    // or moved there needs the same change here.
    switch (n) {
    case 1:
        return QStringLiteral(
            "Bitte definieren Sie mindestens ein Material bei dem diese Regel angewendet werden soll.");
    case 2:
        return QStringLiteral(
            "Bitte definieren Sie einen Ausdruck welcher wahr (true) oder falsch (false) zurückgibt.");
    case 3:
        return QStringLiteral("Der von Ihnen definierte Ausdruck ist nicht verwendbar da er kein boolsches Ergebnis "
                              "(wahr oder falsch) zurückgibt.") +
               CrLf + CrLf + QStringLiteral("Bitte definieren Sie einen Ausdruck mit Hilfe der Vergleichsoperatoren") +
               CrLf + CrLf + QStringLiteral("'>', '<' oder '='.");
    case 4:
        return QStringLiteral("Bitte geben Sie einen Text an welcher ausgegeben werden soll wenn der in Punkt 2 "
                              "definierte Ausdruck wahr (true) ist.");
    case 5:
        return QStringLiteral("Bitte geben Sie einen Text an welcher ausgegeben werden soll wenn der in Punkt 2 "
                              "definierte Ausdruck falsch (false) ist.");
    case 6:
        return QStringLiteral("Bitte definieren Sie mindestens einen Textbaustein welcher in die Bewertung eingefügt "
                              "werden soll wenn der in Punkt 2 definierte Ausdruck wahr (true) ist.");
    case 7:
        return QStringLiteral("Bitte definieren Sie mindestens einen Textbaustein welcher in die Bewertung eingefügt "
                              "werden soll wenn der in Punkt 2 definierte Ausdruck falsch (false) ist.");
    case 8:
        return QStringLiteral("Sie müssen in Punkt 3 mindestens einen Text oder Textbaustein definieren, welcher in "
                              "Abhängigkeit des Ergbnis des Ausdruck in Punkt 2 in die Bewertung übernommen werden "
                              "soll.");
    default:
        return QString();
    }
}

// Works out all eight conditions first, then reports the one with the lowest number. An empty
// expression fails checks 2 and 3 alike, and the user sees message 2.
bool FormelRegelAssistent::CheckInput()
{
    const QString formula = GetFormulaText();
    // Check 3 merely looks for a comparison character and does not parse anything: "A+1" fails,
    // "A=1" passes. The material check wants a record number in column 1, while the two
    // standard-text checks are content with a code in column 2.
    const bool failed[] = {
        MatCheck->isChecked() && !hasRecordNumber(MaterialTab),
        VBTools::IsEmptyText(formula),
        !formula.contains(QLatin1Char('<')) && !formula.contains(QLatin1Char('>')) &&
            !formula.contains(QLatin1Char('=')),
        TextTrueCheck->isChecked() && VBTools::IsEmptyText(TextTrue->text()),
        TextFalseCheck->isChecked() && VBTools::IsEmptyText(TextFalse->text()),
        StdTextTrueCheck->isChecked() && !hasCode(TextTrueTab),
        StdTextFalseCheck->isChecked() && !hasCode(TextFalseTab),
        !StdTextTrueCheck->isChecked() && !TextTrueCheck->isChecked() && !StdTextFalseCheck->isChecked() &&
            !TextFalseCheck->isChecked(),
    };
    for (int n = 1; n <= 8; ++n) {
        if (!failed[n - 1])
            continue;
        // The symbol depends on the check number as well, so it has to move along if check 3 gets
        // another place.
        const int symbol = n == 3 ? ui::Critical : ui::Information;
        ui::MessageService::instance().show(CheckMessage(n), LanguageBas::ProgramTitle(), symbol + ui::OkOnly);
        return false;
    }
    return true;
}

// Relies on CheckInput having passed and tests nothing again. The expression comes from
// GetFormulaText because each entry must stay on one line; a line break in it would split the
// block.
void FormelRegelAssistent::BuildConditionBlock()
{
    QStringList lines{QStringLiteral("[CondStart]")};
    if (!MatCheck->isChecked()) {
        // An empty value stands for all materials, as the title of section 1 puts it.
        lines << QStringLiteral("CondSample=");
    } else {
        QString materials = codeList(MaterialTab);
        if (!materials.isEmpty()) {
            // Removes the closing separator before the swap, so "A|B|" becomes "A,B". The test
            // above keeps this from running on an empty list, for which no CondSample line is
            // written.
            materials.chop(1);
            lines << QStringLiteral("CondSample=") + materials.replace(QLatin1Char('|'), QLatin1Char(','));
        }
    }
    lines << QStringLiteral("CondResult=") + GetFormulaText();
    lines << QStringLiteral("CondTrue=") + resultValue(StdTextTrueCheck, TextTrueTab, TextTrue);
    lines << QStringLiteral("CondFalse=") + resultValue(StdTextFalseCheck, TextFalseTab, TextFalse);
    lines << QStringLiteral("CondInfo=");
    // Starts at 1 and runs before the end marker is added, so the TAB goes to the inner lines and
    // both markers stay at the margin.
    for (int i = 1; i < lines.size(); ++i)
        lines[i].prepend(QLatin1Char('\t'));
    lines << QStringLiteral("[CondEnd]");
    CondBlockText() = lines.join(CrLf);
}
