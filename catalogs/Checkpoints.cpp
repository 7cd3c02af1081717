/*
 * Edits one object or checkpoint record on a card whose group and symbol sit in one-row grids. A
 * typed code or designation opens a seek list, and the id that ends up in a grid's first column is
 * what gets saved. Showing a record fills the grids from the stored ids and remembers the group,
 * and saving compares the two to decide whether the plans that use the object must be regrouped.
 * The symbol's picture follows the code in its grid. Each override calls its CatalogueForm
 * counterpart where it has one, mostly first, and then deals with the grids, the picture and the
 * link combo.
 */
#include "catalogs/Checkpoints.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "catalogs/KatalogUse.h"
#include "catalogs/SymbolFiles.h"
#include "data/DBTOOLS.h"
#include "data/DBTOOLSTrans.h"
#include "data/SQLDefinition.h"
#include "framework/ComboBoxCls.h"
#include "framework/TabTools.h"
#include "platform/grid/KeyCodes.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/HiddenControls.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Strings.h"
#include "util/LanguageBas.h"
#include "util/VBToolsForms.h"

namespace {

// Table numbers. SQLFrom, SQLUpdate, FillTabByRecIDs and the usage checks take them in place of a
// table name.
constexpr qint16 Objects = 201;
constexpr qint16 Groups = 10;
constexpr qint16 Symbols = 200;
constexpr qint16 Plans = 203;
constexpr qint16 Relations = 210;

// A free function, because its result is an argument of the base constructor and is needed before
// the form itself exists.
CatalogueForm::Settings objectSettings()
{
    CatalogueForm::Settings s;
    s.formName = QStringLiteral("Checkpoints");
    s.tableNr = Objects;
    s.cardHeight = 3990;
    s.cardWidth = 8805;
    s.tag = QStringLiteral("CHECKPOINTS");
    s.lookupCodes = {1, 11, 31};
    return s;
}

// One row stands for one reference: column 1 has width 0 and keeps the record id, column 2 shows
// the code and column 3 the designation. gridRecid, FillTabByRecIDs and the seek lists rely on
// this order, so a column cannot be moved here alone.
grid::SpreadGrid *codeGrid(QWidget *parent, const char *name)
{
    auto *g = new grid::SpreadGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->setMaxCols(3);
    g->setMaxRows(1);
    g->setDisplayColHeaders(false);
    g->setDisplayRowHeaders(false);
    g->setScrollBars(grid::ScrollBarsNone);
    TabTools::SetColumn(g, 1, 0, vb::Variant(QString()), grid::CellTypeEdit, false, 20);
    TabTools::SetColumn(g, 2, 8, vb::Variant(QString()), grid::CellTypeEdit, false, 20);
    TabTools::SetColumn(g, 3, 30, vb::Variant(QString()), grid::CellTypeEdit, false, 100);
    g->setFixedHeight(24);
    return g;
}

// The flag is known by its Tag. This class neither loads nor saves the boxes itself:
// ShowStammRecord and SetSaveFields below do not mention them.
QCheckBox *flagBox(QWidget *parent, const char *name, const QString &text, const char *tag)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    box->setProperty("Index", 0);
    box->setProperty("Tag", QLatin1String(tag));
    return box;
}

}  // namespace

// The table number passed in is not used, since objectSettings already fixes it. The constructor
// builds the card and wires the grids; texts from the language table and the combo's entries come
// later, in InitStammForm.
Checkpoints::Checkpoints(QWidget *owner, qint16) : CatalogueForm(owner, objectSettings())
{
    QGridLayout *card = cardLayout();
    card->addWidget(Bezeich, 1, 1, 1, 2);
    GruppeLab = new QLabel(StammFrame);
    GruppeLab->setObjectName(QStringLiteral("GruppeLab"));
    Listtab = codeGrid(StammFrame, "Listtab");
    card->addWidget(GruppeLab, 2, 0);
    card->addWidget(Listtab, 2, 1, 1, 2);
    KlinikLab = new QLabel(StammFrame);
    KlinikLab->setObjectName(QStringLiteral("KlinikLab"));
    KlinikTabList = codeGrid(StammFrame, "KlinikTabList");
    card->addWidget(KlinikLab, 3, 0);
    card->addWidget(KlinikTabList, 3, 1, 1, 2);
    // The flags right below the symbol: Tab goes from the symbol to them.
    auto *flags = new QHBoxLayout;
    ObjektChk = flagBox(StammFrame, "ObjektChk", QStringLiteral("Objekt"), "OBJEKT");
    CheckpointCHK = flagBox(StammFrame, "CheckpointCHK", QStringLiteral("Checkpunkt "), "CHECKPOINT");
    flags->addWidget(ObjektChk);
    flags->addWidget(CheckpointCHK);
    flags->addStretch(1);
    card->addLayout(flags, 4, 1, 1, 2);
    auto *linkLab = new QLabel(QStringLiteral("HTML-Link"), StammFrame);
    linkLab->setObjectName(QStringLiteral("LinkLab"));
    LinkComTab = new grid::SpreadGrid(StammFrame);
    LinkComTab->setObjectName(QStringLiteral("LinkComTab"));
    LinkComTab->setFixedHeight(24);
    card->addWidget(linkLab, 5, 0);
    card->addWidget(LinkComTab, 5, 1, 1, 2);
    Picture1 = new QLabel(StammFrame);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFixedSize(96, 96);
    Picture1->setAlignment(Qt::AlignCenter);
    Picture1->setStyleSheet(QStringLiteral("background: white; border: 1px solid #a0a0a0;"));
    card->addWidget(Picture1, 0, 3, 4, 1, Qt::AlignTop);
    // Never shown to the user: the symbol list gets this button as its callback, and its click
    // runs symbolChosen.
    SymbolTabCallBack = new ui::HiddenOptionButton(this, QStringLiteral("SymbolTabCallBack"));
    SymbolTabCallBack->hide();
    BMPlanAkt = new QPushButton(QStringLiteral("Pläne aktualisieren"), this);
    BMPlanAkt->setObjectName(QStringLiteral("BMPlanAkt"));
    BMPlanAkt->hide();
    // Must exist before bindComboGrid below, which gets the bare pointer. The form stays the
    // owner.
    m_combo = std::make_unique<ComboBoxCls>();

    SymbolTabCallBack->onClick(this, [this] { symbolChosen(); });
    connect(BMPlanAkt, &QPushButton::clicked, this, [this] { planAktClicked(); });
    connect(KlinikTabList, &grid::SpreadGrid::editModeChanged, this, [this](int col, int, int mode, bool changed) {
        // Mode 0 is the end of an edit. Without the check for a change, merely passing through the
        // cell would open the seek list.
        if (mode == 0 && changed)
            symbolEdited(col);
    });
    connect(Listtab, &grid::SpreadGrid::editModeChanged, this, [this](int col, int row, int mode, bool changed) {
        if (mode == 0 && changed)
            groupEdited(col, row);
    });
    // The grid pointer is captured by value in the lambdas below, because the loop variable is
    // gone by the time a signal arrives.
    for (grid::SpreadGrid *g : {Listtab, KlinikTabList}) {
        connect(g, &grid::SpreadGrid::cellDoubleClicked, this, [this, g](int col, int) {
            // Columns below 1 are headers, and a locked cell belongs to a card that is not open
            // for editing.
            if (col < 1 || g->isCellLocked(col, 1))
                return;
            // The star stands in for typed text, as the edit handlers do not search on an empty
            // cell. They are called directly because no edit ends here.
            g->setCellText(col, 1, QStringLiteral("*"));
            if (g == Listtab)
                groupEdited(col, 1);
            else
                symbolEdited(col);
        });
        // The key comes by reference, so TabKeyDown can change it before the grid goes on with it.
        connect(g, &grid::SpreadGrid::keyDown, this,
                [this, g](int &key, int shift) { TabTools::TabKeyDown(g, key, shift, -1, FormShowMode); });
        connect(g, &grid::SpreadGrid::gotFocus, this, [g] { TabTools::TabEditOn(g, false, nullptr); });
        connect(g, &grid::SpreadGrid::lostFocus, this, [g] { TabTools::TabEditOff(g); });
    }
    // Tab past a grid's edge is the user's Tab into the next grid.
    connect(KlinikTabList, &grid::SpreadGrid::advance, this, [this](bool forward) {
        if (forward)
            VBTools::SafeSetFocus(ObjektChk);
        else
            Listtab->setFocus(Qt::BacktabFocusReason);
    });
    connect(Listtab, &grid::SpreadGrid::advance, this, [this](bool forward) {
        if (forward)
            KlinikTabList->setFocus(Qt::TabFocusReason);
        else
            VBTools::SafeSetFocus(Bezeich);
    });
    bindComboGrid(LinkComTab, m_combo.get());
    // Tab leaves the one-cell list on to the buttons.
    connect(LinkComTab, &grid::SpreadGrid::advance, this,
            [this](bool forward) { TabTools::TabAdvance(LinkComTab, 1, 1, forward, BMAccept, CheckpointCHK); });
    // Delete empties the criteria row and searches afresh.
    connect(SuchTab, &grid::SpreadGrid::keyDown, this, [this](int &key, int) {
        // While a cell is being edited, Delete belongs to the text in it and must not wipe the
        // criteria.
        if (key != grid::vk::Delete || SuchTab->EditMode())
            return;
        for (int col = 1; col <= SuchTab->MaxCols(); ++col)
            SuchTab->setCellText(col, 1, QString());
        // Column 4 is to end up with a single blank instead of an empty text, so this has to
        // follow the loop that empties the row.
        SuchTab->setCellText(4, 1, QStringLiteral(" "));
        // Zero marks the key as used up, so that the grid does not act on it as well.
        key = 0;
        RunSearch(1);
    });
}

// Defined here and not in the header, where ComboBoxCls is only declared: unique_ptr needs the
// complete type to delete it.
Checkpoints::~Checkpoints() = default;

void Checkpoints::InitStammForm()
{
    // The combo is tied to its grid before the base class sets up the form, because overrides such
    // as ClearStammCard use it.
    m_combo->Init(this, LinkComTab);
    CatalogueForm::InitStammForm();
    // Set after the base call, so that this title is the one that stays.
    StammFrame->setTitle(LanguageBas::GetText(534));
    GruppeLab->setText(LanguageBas::GetText(58));
    KlinikLab->setText(QStringLiteral("Symbol"));
    Fillcombo(*m_combo);
}

void Checkpoints::Fillcombo(ComboBoxCls &combo)
{
    // Emptied first, so that a second call does not list the designations twice.
    combo.Clear();
    DBTOOLS::RecordsetPtr rs;
    SQLDefinition statement;
    statement.SQLRecordMode(DBTOOLS::PassThroughMode());
    statement.SQLSelect(QStringLiteral("*"));
    statement.SQLFrom(vb::Variant(QStringLiteral("BEREICH_ID")));
    statement.SQLWhere(QStringLiteral("BA_TYP =0"));
    statement.SQLOrder(QStringLiteral("BA_Bezeich,ba_recid"));
    // When the query cannot be opened the combo simply stays empty; no message is shown from here.
    if (!DBTOOLS::OpenRS(rs, statement.SQL(), db::dbOpenSnapshot, statement.SQLRecordMode()) || !rs)
        return;
    // An empty result has no first record to move to, so the count is checked before moveFirst.
    if (rs->recordCount() > 0) {
        for (rs->moveFirst(); !rs->eof(); rs->moveNext())
            combo.AddItem(DBTOOLS::NoNull(rs->value(QStringLiteral("BA_BEZEICH"))).toString());
    }
    rs->close();
}

QString Checkpoints::GetSymFileNamex() const
{
    // The code is read from the grid, not from the record, so an unsaved choice of symbol counts
    // too. Without a code there is no file name.
    const QString code = KlinikTabList->cellText(2, 1).trimmed();
    if (code.isEmpty())
        return QString();
    QString padded = code;
    // Code "12" becomes "0012" and gives SYMB0012.wmf; a code of four or more characters stays as
    // it is.
    while (padded.size() < 4)
        padded.prepend(QLatin1Char('0'));
    return SymbolFiles::Folder() + QStringLiteral("SYMB") + padded + QStringLiteral(".wmf");
}

// Turns the id text of column 1 into a number. "57" gives 57, while an empty, non-numeric or
// negative text gives 0, which the callers read as nothing chosen.
qint32 Checkpoints::gridRecid(grid::SpreadGrid *grid) const
{
    return vb::Val(grid->cellText(1, 1)) > 0 ? qint32(vb::Val(grid->cellText(1, 1))) : 0;
}

void Checkpoints::ClearStammCard()
{
    CatalogueForm::ClearStammCard();
    Picture1->clear();
    TabTools::TabClearAll({Listtab, KlinikTabList});
    // Index -1 means no entry is selected.
    m_combo->setListIndex(-1);
}

// The grids are both disabled as widgets and locked cell by cell; the double-click handler asks
// for the lock. EnableStammFields has to undo the two together.
void Checkpoints::DisableStammFields()
{
    CatalogueForm::DisableStammFields();
    for (QWidget *w : {static_cast<QWidget *>(LinkComTab), static_cast<QWidget *>(KlinikTabList),
                       static_cast<QWidget *>(Listtab), static_cast<QWidget *>(BMPlanAkt)})
        w->setEnabled(false);
    TabTools::TabLock(Listtab, true);
    TabTools::TabLock(KlinikTabList, true);
}

// BMPlanAkt is left out on purpose of the list: groupEdited enables it once the group of a stored
// record has been edited.
void Checkpoints::EnableStammFields()
{
    CatalogueForm::EnableStammFields();
    for (QWidget *w : {static_cast<QWidget *>(LinkComTab), static_cast<QWidget *>(KlinikTabList),
                       static_cast<QWidget *>(Listtab)})
        w->setEnabled(true);
    TabTools::TabUnlock(Listtab, true);
    TabTools::TabUnlock(KlinikTabList, true);
}

void Checkpoints::showSymbolPicture(const QString &code)
{
    const QPixmap picture = SymbolFiles::PictureOfFile(SymbolFiles::Find(code, QStringLiteral("jpg")), Picture1->size());
    // No picture found, or one that cannot be read, must empty the label, or the symbol of the
    // record shown before would remain.
    if (picture.isNull())
        Picture1->clear();
    else
        Picture1->setPixmap(picture);
}

// Fills the card from the current record. The base call comes first, and the grids must be filled
// before the picture is looked up, because its code is read back from the symbol grid.
void Checkpoints::ShowStammRecord()
{
    CatalogueForm::ShowStammRecord();
    TabTools::FillTabByRecIDs(KlinikTabList, DBTOOLS::NoNull(m_rs->value(QStringLiteral("CHE_SYMBOL"))), Symbols);
    TabTools::FillTabByRecIDs(Listtab, DBTOOLS::NoNull(m_rs->value(QStringLiteral("CHE_GRUPPE"))), Groups);
    // The group as stored. AfterUpdate compares the grid with it to see whether the user has moved
    // the object to another group.
    m_groupAtDisplay = DBTOOLS::NoNull(m_rs->value(QStringLiteral("CHE_GRUPPE"))).toLong();
    showSymbolPicture(KlinikTabList->cellText(2, 1));
    const QString link = DBTOOLS::NoNull(m_rs->value(QStringLiteral("CHE_LINK"))).toString();
    // Links beginning with "ABLAU" are resolved through the combo's database lookup, the
    // counterpart of the save in SetSaveFields, which passes the same prefix. Other links are
    // matched by their text, and an empty one selects nothing.
    if (link.startsWith(QLatin1String("ABLAU")))
        m_combo->DBLoadbyText(*m_rs, QStringLiteral("CHE_LINK"), QStringLiteral("ABLAU"));
    else if (!link.isEmpty())
        m_combo->SetListbyText(link);
    else
        m_combo->setListIndex(-1);
}

void Checkpoints::StartNewRecord()
{
    CatalogueForm::StartNewRecord();
    // Preset after the base call, so that its preparation of the card cannot undo it.
    ObjektChk->setChecked(true);
}

// Adds one rule to those of the base class: an entry must have a group. If the base check fails,
// the group is not looked at.
bool Checkpoints::CheckInput()
{
    if (!CatalogueForm::CheckInput())
        return false;
    // The id counts, not the visible text: a code typed without a matching record leaves no id to
    // save.
    if (gridRecid(Listtab) == 0) {
        LanguageBas::ShowMsgVar(5010, QStringLiteral("GRUPPE"));
        // The next keys type the group's code, not into the cell last used.
        Listtab->SetActiveInputCell(true);
        VBTools::SafeSetFocus(Listtab);
        return false;
    }
    return true;
}

// Adds this table's columns to the statement the base class has begun and hands on the base's
// code. The names carry no prefix here, while ShowStammRecord reads them back as CHE_SYMBOL,
// CHE_GRUPPE and CHE_LINK.
QString Checkpoints::SetSaveFields(qint32 recid, SQLDefinition &statement)
{
    const QString code = CatalogueForm::SetSaveFields(recid, statement);
    const qint32 symbol = gridRecid(KlinikTabList);
    // A symbol is optional, so a missing one is stored as null and not as id 0.
    statement.SQLSet(QStringLiteral("SYMBOL"), symbol > 0 ? vb::Variant(symbol) : vb::Variant::null());
    // Needs no such case, because CheckInput has refused a group id of 0.
    statement.SQLSet(QStringLiteral("GRUPPE"), vb::Variant(gridRecid(Listtab)));
    statement.SQLSet(QStringLiteral("POSITION"), vb::Variant(999999));
    m_combo->DBSQLSavebyText(statement, QStringLiteral("LINK"), QStringLiteral("ABLAU"));
    return code;
}

// Returns an empty text on success and otherwise the message for the caller.
QString Checkpoints::AfterUpdate(qint32 recid)
{
    const qint32 group = gridRecid(Listtab);
    // No plan can refer to a record that is only now being created, and an unchanged group leaves
    // the plan rows right. With group 4 at display and 4 in the grid nothing runs; with 7 the
    // plans are regrouped.
    if (m_newRecord || group == m_groupAtDisplay)
        return QString();
    // Locks the form against input while the plan rows are rewritten.
    setEnabled(false);
    const bool done = UpdatePlanGroups(recid, group);
    setEnabled(true);
    return done ? QString() : QStringLiteral("ACHTUNG: Abhängigkeiten des Objektes konnten nicht aktualisiert werden!");
}

bool Checkpoints::UpdatePlanGroups(qint32 objectRecid, qint32 groupRecid)
{
    // The plans are read in the transaction that writes their rows: a plan
    // given the object by another workstation meanwhile is not left out.
    return DBTOOLS::InTransaction([&]() {
        DBTOOLS::RecordsetPtr rs;
        const QString sql =
            QStringLiteral("SELECT PLA_RECID FROM MV_PLANUNG WHERE PLA_OBJEKT = ") + QString::number(objectRecid);
        // A failed read returns false from the transaction's function, so it is not mistaken for
        // an object without plans.
        if (!DBTOOLS::OpenRS(rs, sql, db::dbOpenSnapshot, DBTOOLS::PassThroughMode(), true) || !rs)
            return false;
        // The ids are gathered as a flag string, each followed by a bar: plans 12 and 15 give
        // "12|15|". SQLWhereIn takes this form.
        QString list;
        if (rs->recordCount() > 0) {
            for (rs->moveFirst(); !rs->eof(); rs->moveNext())
                list += QString::number(DBTOOLS::NoNull(rs->value(0)).toLong()) + QLatin1Char('|');
        }
        rs->close();
        // An object no plan uses is a success with nothing to write. Leaving here also avoids an
        // update with an empty list of plans.
        if (list.isEmpty())
            return true;
        SQLDefinition update;
        update.SQLRecordMode(DBTOOLS::PassThroughMode());
        update.SQLUpdate(vb::Variant(qint32(Relations)));
        update.SQLSet(QStringLiteral("GRUPPE"), vb::Variant(groupRecid));
        update.SQLWhereIn(QStringLiteral("PR_PLAN"), vb::Variant(list));
        return DBTOOLS::ExecSQL(update.SQL(), update.SQLRecordMode(), false, true);
    });
}

// Gives the caption of the plan table when a plan still refers to this record, or an empty text
// when none does. Plans hold the object in two ways, as a single number and within a list of ids,
// and both must be asked.
QString Checkpoints::UsedIn()
{
    const bool used = KatalogUse::NumberColumnUses(Plans, QStringLiteral("PLA_OBJEKT"), m_recid) ||
                      KatalogUse::IdListUses(Plans, QStringLiteral("PLA_OBJEKTEXT"), m_recid);
    return used ? DBTOOLS::GetTabCaption(Plans) : QString();
}

QString Checkpoints::SearchCondition() const
{
    // The first comparison holds for each row that has an id; the second narrows the groups to
    // those made for table 201.
    return QStringLiteral(" CHE_RECID = CHE_RECID AND GRUPPEN_ID.GRUPPE =  201");
}

bool Checkpoints::FormKeyDown(int keyCode, int shift)
{
    // Both grids are offered the key before the base class, whose answer alone is returned.
    TabTools::TabKeyDownChanged(keyCode, shift, Listtab, FormShowMode);
    TabTools::TabKeyDownChanged(keyCode, shift, KlinikTabList, FormShowMode);
    return CatalogueForm::FormKeyDown(keyCode, shift);
}

// Searches the symbols by what was typed: column 2 matches the code, any other column the
// designation, and the list is sorted by the same field. An empty cell starts no search.
void Checkpoints::symbolEdited(int col)
{
    const QString typed = KlinikTabList->cellText(col, 1).trimmed();
    if (typed.isEmpty())
        return;
    // The previous list is unloaded before its object is replaced below.
    if (m_symbolSeek)
        m_symbolSeek->SeekUnload(false);
    SQLDefinition statement;
    statement.SQLRecordMode(DBTOOLS::PassThroughMode());
    // The order of these fields fixes the item numbers symbolChosen asks for: 1 is the id, 2 the
    // code, 3 the designation.
    statement.SQLSelect(QStringLiteral("SYM_RECID, SYM_CODE, SYM_BEZEICH"));
    statement.SQLFrom(vb::Variant(qint32(Symbols)));
    if (col == 2) {
        statement.SQLWhere(QStringLiteral("SYMBOL_ID.CODE LIKE ") + DBTOOLS::SQLString(typed));
        statement.SQLOrder(QStringLiteral("SYMBOL_ID.CODE"));
    } else {
        statement.SQLWhere(QStringLiteral("SYMBOL_ID.BEZEICH LIKE ") + DBTOOLS::SQLString(typed, true));
        statement.SQLOrder(QStringLiteral("SYMBOL_ID.BEZEICH"));
    }
    // Reset before the list opens, since the callback may set it while SeekTabShowSQL is still
    // running.
    m_symbolAnswered = false;
    m_symbolSeek = std::make_unique<SeekCls>();
    m_symbolSeek->SeekMaxShow(1000);
    // The form may be destroyed before the list call returns. The guarded pointer then turns null,
    // and no member may be touched any more.
    QPointer<Checkpoints> self(this);
    SeekCls *list = m_symbolSeek.get();
    list->SeekTabShowSQL(this, SymbolTabCallBack, QStringLiteral("0|30|70"), true, statement, true, true);
    if (!self)
        return;
    // A result can be there without the callback button having been clicked. It is taken over
    // here, and the flag keeps an answer from being handled twice.
    if (!m_symbolAnswered && m_symbolSeek && !m_symbolSeek->SeekTabGetItem(2).toString().isEmpty())
        symbolChosen();
    SetFormMode();
}

// Takes the chosen row over into the symbol grid. It is reached from the callback button or
// directly from symbolEdited.
void Checkpoints::symbolChosen()
{
    m_symbolAnswered = true;
    if (!m_symbolSeek)
        return;
    const QString code = m_symbolSeek->SeekTabGetItem(2).toString();
    // An answer without a code means no symbol: the id has to go together with the visible texts,
    // or SetSaveFields would store the old one.
    if (code.isEmpty()) {
        TabTools::TabClearAll({KlinikTabList});
        Picture1->clear();
        return;
    }
    showSymbolPicture(code);
    // This id is what gets saved; the code and designation beside it are for the user.
    KlinikTabList->setCellText(1, 1, m_symbolSeek->SeekTabGetItem(1).toString());
    KlinikTabList->setCellText(2, 1, code);
    KlinikTabList->setCellText(3, 1, m_symbolSeek->SeekTabGetItem(3).toString());
}

// Seeks a group by code or designation, as symbolEdited does for symbols, but the list is given
// the grid cell itself instead of a callback button.
void Checkpoints::groupEdited(int col, int row)
{
    const QString typed = Listtab->cellText(col, row).trimmed();
    // Blanks alone count as empty: the cell is cleaned and no list opens.
    if (typed.isEmpty()) {
        Listtab->setCellText(col, row, QString());
        return;
    }
    SQLDefinition statement;
    statement.SQLRecordMode(DBTOOLS::PassThroughMode());
    statement.SQLSelect(QStringLiteral("GRUPPEN_ID.RECID, GRUPPEN_ID.CODE, GRUPPEN_ID.BEZEICH"));
    statement.SQLFrom(vb::Variant(qint32(Groups)));
    // Groups of several catalogues share one table, so the search is held to those of this form's
    // table.
    statement.SQLWhere(QStringLiteral("GRUPPEN_ID.GRUPPE = ") + QString::number(tableNr()));
    if (col == 2) {
        statement.SQLWhere(QStringLiteral("GRUPPEN_ID.CODE LIKE ") + DBTOOLS::SQLString(typed));
        statement.SQLOrder(QStringLiteral("GRUPPEN_ID.CODE"));
    } else {
        statement.SQLWhere(QStringLiteral("GRUPPEN_ID.BEZEICH LIKE ") + DBTOOLS::SQLString(typed, true));
        statement.SQLOrder(QStringLiteral("GRUPPEN_ID.BEZEICH"));
    }
    if (m_groupSeek)
        m_groupSeek->SeekUnload(false);
    m_groupSeek = std::make_unique<SeekCls>();
    SeekCls *list = m_groupSeek.get();
    list->SeekTabItem(this, Listtab, col, row, SeekSource(statement), col == 2, false, false);
    SetFormMode();
    // Regrouping makes sense just for a stored record; a new one has no plans yet.
    if (m_recordShown && !m_newRecord)
        BMPlanAkt->setEnabled(true);
}

// Writes the group now in the grid to the rows of each plan that uses the object, one update per
// plan, and reports how many plans were handled. It stops with a message at the first update that
// fails.
void Checkpoints::planAktClicked()
{
    DBTOOLS::RecordsetPtr rs;
    const QString sql = QStringLiteral("SELECT PLA_RECID FROM MV_PLANUNG WHERE PLA_OBJEKT = ") + QString::number(m_recid);
    if (!DBTOOLS::OpenRS(rs, sql, db::dbOpenSnapshot, DBTOOLS::PassThroughMode()) || !rs)
        return;
    int count = 0;
    // Read once before the loop, so that the plans all get the same group.
    const QString group = QString::number(gridRecid(Listtab));
    if (rs->recordCount() > 0) {
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
            const QString update = QStringLiteral("UPDATE MV_PLANRELA SET PR_GRUPPE = ") + group +
                                   QStringLiteral(" WHERE PR_PLAN = ") +
                                   QString::number(DBTOOLS::NoNull(rs->value(0)).toLong());
            if (!DBTOOLS::ExecSQL(update, DBTOOLS::PassThroughMode())) {
                ui::MessageService::instance().show(QStringLiteral("Fehler beim aktualisieren der Plandaten"),
                                                    LanguageBas::ProgramTitle(), ui::Critical);
                rs->close();
                return;
            }
            // Counts plans, not rows: three plans give 3, however many rows each update touched.
            ++count;
        }
    }
    rs->close();
    ui::MessageService::instance().show(QStringLiteral("Es wurden ") + QString::number(count) +
                                            QStringLiteral(" Datensätze aktualisiert!"),
                                        LanguageBas::ProgramTitle(), ui::Information);
}

void Checkpoints::fitGrids()
{
    CatalogueForm::fitGrids();
    fitCodeGrid(Listtab);
    fitCodeGrid(KlinikTabList);
    fitCodeGrid(LinkComTab);
    // The combo is null until the constructor has created it, and a fit may come before that.
    if (m_combo)
        m_combo->ResizeWith();
}

QList<QWidget *> Checkpoints::CardTabOrder() const
{
    // Follows the card from top to bottom; the grids' advance handlers lead to the same
    // neighbours.
    return {Code, Bezeich, Listtab, KlinikTabList, ObjektChk, CheckpointCHK, LinkComTab};
}
