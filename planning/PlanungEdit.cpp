// Planung: states, loading, saving, deleting and the commands of the window.

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/EditConversions.h"
#include "framework/EditEditor.h"
#include "framework/HandOver.h"
#include "framework/MeravoBAS.h"
#include "framework/OCXTools.h"
#include "framework/PlanListFields.h"
#include "framework/SeekCls.h"
#include "framework/TabTools.h"
#include "framework/Targets.h"
#include "planning/PlanForms.h"
#include "planning/PlanTrees.h"
#include "planning/Planung.h"
#include "platform/grid/KeyCodes.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/grid/SpreadTypes.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/ui/HiddenControls.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Strings.h"
#include "util/LanguageBas.h"
#include "util/ShellServices.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsGlobals.h"
#include "util/VBToolsText.h"

using namespace PlanForms;

namespace {

// Backgrounds of the area rows: White takes a mark back, MarkColour shows the area the line was
// opened from.
constexpr qint32 White = 16777215, MarkColour = 15394814;

}  // namespace

// ---- States ----

void Planung::formShowModeChanged(int state)
{
    // State 1 is editing and 0 is viewing. State 2, set while BufToScr fills the screen, matches
    // neither branch, so filter row and trees stay as they were.
    VBTools::SetEditModeButtons(this, state);
    if (state == 1) {
        SetEditButtons();
        // Filter and trees are shut during editing, since both can load another line over the
        // unsaved input.
        TabTools::TabLock(SeekTab, true);
        m_seek->SeekTabDisable();
        TreeTab->setEnabled(false);
    } else if (state == 0) {
        SetViewButtons();
        // Undoes the steps of state 1 in reverse order: first the seek row is enabled, then its
        // cells are unlocked.
        m_seek->SeekTabEnable();
        TabTools::TabUnlock(SeekTab, true);
        TreeTab->setEnabled(true);
    }
}

QList<QWidget *> Planung::screenControls() const
{
    return {Zeilentyp, RTFWARUM,  RTFWie,     BMAlle,         BMKeinen, HYGCHK,    DesInfCHK,
            ProtoCHK,  AushangCHK, Text1,     BMStandardtext, BMTEXTUP, BMTEXTDOWN};
}

void Planung::ClearScreen()
{
    // The value returned here goes back into FormShowMode at the end, so clearing does not leave
    // the form in another state.
    const int previous = startClear({RTFWARUM, RTFWie});
    Text1->clear();
    for (QCheckBox *box : {HYGCHK, DesInfCHK, ProtoCHK, AushangCHK})
        box->setChecked(false);
    TabTools::TabClearAll({Objekttab, HaeufTab, PersoTab, DesTab, Listtab});
    // Has to follow the clearing of DesTab, because it looks at the rows' content; the rows are
    // empty now and lose their buttons.
    markDesButtons();
    Zeilentyp->setCurrentIndex(0);
    Zeilentyp->setProperty("Tag", 0);
    AnzahlStat->setText(QStringLiteral("0"));
    // Plain headings without a count; updateCounts replaces them once a line is loaded.
    setGridHeader(DesTab, QStringLiteral("Desinfektionsmittel"));
    setGridHeader(HaeufTab, QStringLiteral("Wann ?"));
    setGridHeader(Objekttab, QStringLiteral("Objekt"));
    setGridHeader(PersoTab, QStringLiteral("Personal"));
    FormShowMode->setValue(previous);
}

void Planung::setGridHeader(grid::SpreadGrid *g, const QString &text)
{
    // Row 0 is the heading row of the grid, data rows start at 1.
    g->setCellText(3, 0, text);
}

// Gives column 4 a button in rows that hold a product and a plain cell in the others. Call it
// after each filling or clearing of DesTab, as ClearScreen and BufToScr do, or buttons stay beside
// empty rows.
void Planung::markDesButtons()
{
    for (int row = 1; row <= DesTab->MaxRows(); ++row) {
        const bool filled = !DesTab->cellText(1, row).trimmed().isEmpty();
        TabTools::SetCellType(DesTab, 4, row, filled ? grid::CellTypeButton : grid::CellTypeEdit, false, 20);
    }
}

// Writes the number of filled rows into the headings, for example "Wer ?    [3]" for three staff
// rows. The areas have no such heading; their number goes to AnzahlStat.
void Planung::updateCounts()
{
    auto count = [](grid::SpreadGrid *g) { return QString::number(MeravoBAS::ZaehleGefuellteZeilen(g)); };
    setGridHeader(Objekttab, QStringLiteral("Was ?     [") + count(Objekttab) + QLatin1Char(']'));
    setGridHeader(HaeufTab, QStringLiteral("Wann ?    [") + count(HaeufTab) + QLatin1Char(']'));
    setGridHeader(PersoTab, QStringLiteral("Wer ?    [") + count(PersoTab) + QLatin1Char(']'));
    setGridHeader(DesTab, QStringLiteral("Womit ?    [") + count(DesTab) + QLatin1Char(']'));
    AnzahlStat->setText(count(Listtab));
}

void Planung::MarkCurrentArea()
{
    const int rows = Listtab->MaxRows();
    // The former mark is removed first, also when there is no current area to mark.
    TabTools::SetBlockBackColor(Listtab, 1, 1, 3, rows, White);
    if (m_currentArea.isEmpty())
        return;
    for (int row = 1; row <= rows; ++row) {
        // The area is found by the text in column 3, and the first match ends the search.
        if (Listtab->cellText(3, row) == m_currentArea) {
            TabTools::SetBlockBackColor(Listtab, 1, row, 3, row, MarkColour);
            return;
        }
    }
}

// ---- Loading ----

void Planung::BufToScr(qint32 recordNumber)
{
    // Record 0 stands for no line: the screen is emptied and locked, and m_recid 0 says that
    // nothing is loaded.
    if (recordNumber == 0) {
        ClearScreen();
        LockScreen();
        m_recid = 0;
        return;
    }
    UnlockScreen();
    const DBTOOLS::RecordsetPtr rs = openLine(recordNumber, m_kind.ablauf);
    // If the line cannot be opened, the fields and m_recid still belong to the line shown before.
    if (!rs)
        return;
    // Marks the filling of the screen as loading. SeekTabCheckClicked also looks for this value
    // and does not refill the trees meanwhile.
    FormShowMode->setValue(2);
    m_loadedAreas = showTypeAndAreas(*rs, Zeilentyp, Listtab);

    AushangCHK->setChecked(fieldNumber(*rs, "PLA_AUSGUELTIGKEIT") == 1);
    ProtoCHK->setChecked(fieldNumber(*rs, "PLA_PROGUELTIGKEIT") == 1);
    DesInfCHK->setChecked(fieldNumber(*rs, "PLA_DESGUELTIGKEIT") == 1);
    HYGCHK->setChecked(fieldNumber(*rs, "PLA_HYGGUELTIGKEIT") == 1);

    // The objects are spread over two columns: PLA_OBJEKT has the first and PLA_OBJEKTEXT the
    // further ones. screenValues splits them the same way when saving, so both places must change
    // together.
    TabTools::FillTabByRecIDList(Objekttab, vb::Variant(fieldText(*rs, "PLA_OBJEKTEXT")), PlanData::ObjectTable, 1,
                                 false, 2, QStringLiteral("\\"));
    MeravoBAS::FillTabFromRecid(Objekttab, fieldNumber(*rs, "PLA_OBJEKT"), PlanData::ObjectTable);
    TabTools::FillTabByRecIDList(HaeufTab, vb::Variant(fieldText(*rs, "PLA_HAEUFIGKEIT")), PlanData::FrequencyTable, 1,
                                 false, 1, QStringLiteral("\\"));
    TabTools::FillTabByRecIDList(PersoTab, vb::Variant(fieldText(*rs, "PLA_PERSONAL")), PlanData::StaffTable, 1, false,
                                 1, QStringLiteral("\\"));
    MeravoBAS::FillDesTabFromList(DesTab, vb::Variant(fieldText(*rs, "PLA_DESINFEKTION")));
    // The products are in the grid now, so the button column can be matched to them.
    markDesButtons();

    Text1->setPlainText(fieldText(*rs, "PLA_BEMERKUNG"));
    // The text box can return line breaks in another form than they were stored. Both versions are
    // kept, the stored one and the one the box gives back.
    keepRemark(fieldText(*rs, "PLA_BEMERKUNG"), Text1->toPlainText());
    // Reverses ApostropheEscape::Encode from screenValues; the two must stay a pair or the
    // formatted text changes with each save.
    RTFWARUM->setTextRtf(ApostropheEscape::Decode(fieldText(*rs, "PLA_RTFWARUM")));
    RTFWie->setTextRtf(ApostropheEscape::Decode(fieldText(*rs, "PLA_RTFWIE")));
    m_firstObject = fieldNumber(*rs, "PLA_OBJEKT");
    // Set after the fields are filled, so the number and the screen belong to the same line.
    m_recid = recordNumber;
    keepRead(*rs);
    // Loading is over, the form goes to viewing.
    FormShowMode->setValue(0);
    UnlockScreen();
    SetViewButtons();
    ObjFrame->setTitle(QStringLiteral("Objekt und Anweisungen    [") + QString::number(recordNumber) + QLatin1Char(']'));
    // The counts and the area mark are read from the grids, so both come after the filling.
    updateCounts();
    MarkCurrentArea();
}

void Planung::FillTrees(const QString &condition)
{
    m_trees->FillTrees(condition);
    // Refilling would lose what the user had opened, so each tree gets back the state its last
    // right click left in m_expanded.
    for (int i = 0; i < 3; ++i)
        OCXTools::TreeExpandAll(Tree[i], m_expanded[i]);
}

// ---- Saving ----

bool Planung::UserInputOK()
{
    // The grid gives its ids as a list, or as a bare number if it has a single row. The input is
    // refused when neither form yields an id, so one object with id 17 passes by the second test.
    if (IdListField::Ids(MeravoBAS::GetTabIDListe(Objekttab, 1000).toString()).isEmpty() &&
        MeravoBAS::GetTabIDListe(Objekttab, 1000).toLong() <= 0)
        return refuseFor(Objekttab, QStringLiteral(" Sie müssen mindestens ein Objekt auswählen"));
    bool anyArea = false;
    // A row counts as an area if column 1 holds a number above 0; the loop stops at the first such
    // row.
    for (int row = 1; row <= Listtab->MaxRows() && !anyArea; ++row)
        anyArea = vb::Val(Listtab->cellText(1, row)) > 0;
    if (!anyArea)
        return refuseFor(Listtab, QStringLiteral(" Sie müssen mindestens eine Station auswählen"));
    // A hygiene plan line that is not a care standard needs at least one of the four plan types.
    // Other kinds are accepted without a tick.
    if (m_istHygieneplan && !m_istPflegeStandard && !HYGCHK->isChecked() && !DesInfCHK->isChecked() &&
        !ProtoCHK->isChecked() && !AushangCHK->isChecked())
        return refuseFor(HYGCHK, QStringLiteral(" Sie müssen mindestens eine Planart auswählen"));
    return true;
}

// Collects the screen into the values to be saved, the counterpart of BufToScr. It does no
// checking of its own; required entries are the business of UserInputOK.
PlanData::LineValues Planung::screenValues()
{
    const bool duplicates = VBTools::GetGlobalValue(VBTools::GVDoppelt).toBool();
    PlanData::LineValues v;
    v.hyg = HYGCHK->isChecked() ? 1 : 0;
    v.pro = ProtoCHK->isChecked() ? 1 : 0;
    v.des = DesInfCHK->isChecked() ? 1 : 0;
    v.aus = AushangCHK->isChecked() ? 1 : 0;
    // The box counts from 0 and the stored type from 1: the first entry is saved as 1.
    v.zeilentyp = Zeilentyp->currentIndex() + 1;
    v.bemerkung = remarkToSave(Text1->toPlainText());
    v.ablauf = m_kind.ablauf;
    // Each text is saved twice, as plain text and as RTF with its apostrophes escaped.
    v.warum = RTFWARUM->text();
    v.rtfWarum = ApostropheEscape::Encode(RTFWARUM->textRtf());
    v.wie = RTFWie->text();
    v.rtfWie = ApostropheEscape::Encode(RTFWie->textRtf());

    v.station = stationList();

    auto list = [&](grid::SpreadGrid *g) {
        const vb::Variant value = MeravoBAS::GetTabIDListe(g, PlanData::MaxListEntries, 1, duplicates);
        // A one-row grid gives the number itself.
        if (!value.isString())
            return value.toLong() > 0 ? IdListField::Item(value.toLong(), IdListField::InMemory) : QString();
        return value.toString();
    };
    const IdListField::ObjectColumns objects = IdListField::SplitObjects(list(Objekttab));
    v.objekt = objects.first;
    v.objektExt = objects.further;
    v.haeufigkeit = IdListField::StoredOrNull(list(HaeufTab));
    v.personal = IdListField::StoredOrNull(list(PersoTab));
    const vb::Variant products = MeravoBAS::GetDesTabProductList(DesTab, PlanData::MaxListEntries, true);
    // Without products the column gets null and not an empty text; a result that is no string
    // counts as no products too.
    v.desinfektion = products.toString().trimmed().isEmpty() || !products.isString() ? vb::Variant::null()
                                                                                     : products;
    return v;
}

void Planung::prepareNewLine()
{
    // Clearing comes first, otherwise it would wipe out what InitScreen puts on the screen.
    ClearScreen();
    InitScreen();
}

void Planung::showNewLine()
{
    // Drops the record number that BufToScr wrote behind the title.
    ObjFrame->setTitle(QStringLiteral("Objekt und Anweisungen"));
}

QStringList Planung::formsToClose() const
{
    return {QStringLiteral("Bereiche"), QStringLiteral("Checkpoints"), QStringLiteral("StammTSL"),
            QStringLiteral("Desinfekt"), QStringLiteral("EditRTF"), QStringLiteral("STDText")};
}

// ---- Area buttons and texts ----

void Planung::BMAlleClick()
{
    // If the areas could not be listed, the count shown stays as it is.
    if (!listAreasOfKind(areaType()))
        return;
    AnzahlStat->setText(QString::number(MeravoBAS::ZaehleGefuellteZeilen(Listtab)));
}

void Planung::BMKeinenClick()
{
    // With no area left, UserInputOK refuses the line until one is chosen again.
    TabTools::TabClearAll({Listtab});
    SetFormMode();
    AnzahlStat->setText(QString::number(MeravoBAS::ZaehleGefuellteZeilen(Listtab)));
}

void Planung::RichTextClick(RichTextBox *box)
{
    // A disabled box does not open the editor. That covers a locked screen and a box whose text is
    // being edited already.
    if (!box->isEnabled())
        return;
    SetFormMode();
    // Keeps a second click from opening the editor again for the same box while the first is still
    // open.
    box->setEnabled(false);
    // The limit passed to the editor depends on the box: 4000 for RTFWARUM, 15000 for RTFWie.
    const int maximum = box == RTFWARUM ? 4000 : 15000;
    const QString result = Edit::ShowEditor(this, box->textRtf(), maximum, false, true, true);
    box->setTextRtf(result);
    box->setEnabled(true);
}

void Planung::BMTextCopy(bool up)
{
    // Up copies RTFWie into RTFWARUM, down the other way round.
    RichTextBox *from = up ? RTFWie : RTFWARUM;
    RichTextBox *to = up ? RTFWARUM : RTFWie;
    // An empty source would just erase the target, so nothing is done and nothing asked.
    if (from->text().trimmed().isEmpty())
        return;
    // The question appears only if there is text to lose; any answer but yes leaves the target
    // alone.
    if (!to->text().trimmed().isEmpty() &&
        message(QStringLiteral("Wollen Sie den vorhandenen Text wirklich überschreiben."), ui::YesNo | ui::Question) !=
            ui::AnswerYes)
        return;
    to->setTextRtf(from->textRtf());
}

void Planung::BMStandardtextClick()
{
    framework::HandOverValues &h = framework::HandOver();
    // The values must be in place before the form is opened. Holding Ctrl takes RTFWie as the
    // starting text instead of RTFWARUM.
    h.StdTextVorgabe = VBTools::IsCtrlPressed() ? RTFWie->textRtf() : RTFWARUM->textRtf();
    h.TabCallBackCode = 99;
    framework::Targets::instance().open(QStringLiteral("STDText"), this, framework::ShowAs::Modeless);
}

void Planung::ToolbarButtonClick(int index)
{
    // Buttons 1 and 3 print; any other index is ignored here.
    if (index == 1)
        openPrint(this, 0, 1, m_istHygieneplan ? 4 : 0);
    else if (index == 3)
        openPrint(this, 3, 1, m_istHygieneplan ? 4 : 0);
}

// ---- Trees ----

void Planung::TreeNodeClick(int index, QTreeWidgetItem *node)
{
    if (!node)
        return;
    const QString key = node->data(0, OCXTools::TreeKeyRole).toString();
    // Nodes that do not stand for a plan line, such as groupings, load nothing.
    if (!PlanTreeKeys::IsPlanKey(key))
        return;
    const QStringList parts = key.split(QLatin1Char('^'));
    // A key with six parts names the area in its last part, behind one leading character: "B12"
    // gives "12". Keys of another length leave no area to mark. This has to happen before
    // BufToScr, which marks the area at its end.
    m_currentArea = parts.size() == 6 ? parts.at(5).mid(1) : QString();
    BufToScr(PlanTreeKeys::PlanNumber(key));
    // Loading may have moved the focus; it returns to the tree that was clicked.
    Tree[index]->setFocus();
}

void Planung::TreeRightClickOnEmpty(int index)
{
    // The new state is kept per tree, so FillTrees applies it again after the next refill.
    m_expanded[index] = !m_expanded[index];
    QTreeWidget *tree = Tree[index];
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tree->topLevelItem(i);
        // Affects top-level items whose expanded picture is the open one; others keep their state.
        if (item->data(0, PlanTrees::ExpandedImageRole).toInt() == PlanTrees::Open)
            item->setExpanded(m_expanded[index]);
    }
}

bool Planung::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        for (int i = 0; i < 3; ++i) {
            // A right click beside the items toggles the whole tree and is used up; on an item it
            // goes the normal way.
            if (watched == Tree[i]->viewport() && mouse->button() == Qt::RightButton &&
                !Tree[i]->itemAt(mouse->position().toPoint())) {
                TreeRightClickOnEmpty(i);
                return true;
            }
        }
    }
    // The texts are not edited in place here: releasing the mouse on one opens the editor, and the
    // box does not see the release.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == RTFWARUM->viewport()) {
            RichTextClick(RTFWARUM);
            return true;
        }
        if (watched == RTFWie->viewport()) {
            RichTextClick(RTFWie);
            return true;
        }
    }
    // Entering the remark selects it, so typing replaces it; the event itself is passed on.
    if (watched == Text1 && VBTools::EnteredControl(event))
        Text1->selectAll();
    return QWidget::eventFilter(watched, event);
}

// ---- Filter row ----

void Planung::CheckSeekTab()
{
    // Builds the filter for the trees from the ticks and the search text. Ticks in columns 5 and 8
    // with a search text give "(PLA_HYGGUELTIGKEIT = 1 OR PLA_AUSGUELTIGKEIT = 1) AND CHE_BEZEICH
    // LIKE ...". Each tick adds its condition with "OR " at the end, and the last three characters
    // are cut off before the bracket is closed.
    QString where;
    auto ticked = [this](int col) { return SeekTab->cellText(col, 1) == QLatin1String("1"); };
    if (ticked(5) || ticked(6) || ticked(7) || ticked(8)) {
        where = QStringLiteral("(");
        if (ticked(5))
            where += QStringLiteral("PLA_HYGGUELTIGKEIT = 1 OR ");
        if (ticked(7))
            where += QStringLiteral("PLA_PROGUELTIGKEIT = 1 OR ");
        if (ticked(8))
            where += QStringLiteral("PLA_AUSGUELTIGKEIT = 1 OR ");
        if (ticked(6))
            where += QStringLiteral("PLA_DESGUELTIGKEIT = 1 OR ");
        where = where.left(where.size() - 3).trimmed() + QLatin1Char(')');
        // The AND is added only if a search text follows, or the condition would end in it.
        if (!SeekTab->cellText(2, 1).trimmed().isEmpty())
            where += QStringLiteral(" AND ");
    }
    const QString filter = SeekTab->cellText(2, 1).trimmed();
    // SQLString turns the typed text into an SQL literal; it must not be joined in raw.
    if (!filter.isEmpty())
        where += QStringLiteral("CHE_BEZEICH LIKE ") + DBTOOLS::SQLString(filter, true);
    // With no tick and no text the condition is empty and the trees are filled without
    // restriction.
    FillTrees(where);
}

void Planung::SeekTabCheckClicked(int column, int)
{
    if (column < 5 || column > 8)
        return;
    // With that setting on, or while a line is loading, a tick does not refill the trees at once.
    if (VBTools::GetGlobalValue(VBTools::GVBereichFilter).toBool() || FormShowMode->Value() == 2)
        return;
    CheckSeekTab();
}

void Planung::SeekTabEditEnd(int column, int, bool changed)
{
    m_filterChanged = true;
    if (column == 9 && changed) {
        // Column 9 takes a record number to jump to. Text without a leading number gives 0 and
        // loads nothing.
        const qint32 wanted = qint32(vb::Val(SeekTab->cellText(9, 1)));
        if (wanted > 0) {
            for (QTreeWidget *tree : Tree) {
                // The wildcard with the recursive flag returns the items of every level, not just
                // the top one.
                const QList<QTreeWidgetItem *> all = tree->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive);
                for (QTreeWidgetItem *item : all) {
                    const QString key = item->data(0, OCXTools::TreeKeyRole).toString();
                    if (PlanTreeKeys::IsPlanKey(key) && PlanTreeKeys::PlanNumber(key) == wanted) {
                        tree->setCurrentItem(item);
                        // Leaves the inner loop only, so the line is selected in each tree that
                        // contains it, at its first place there.
                        break;
                    }
                }
            }
            // Loads the line even if the current filter keeps it out of the trees.
            BufToScr(wanted);
        }
        // Emptied after each changed entry, so the same number can be typed again.
        SeekTab->setCellText(9, 1, QString());
    } else if (column == 2 && changed) {
        CheckSeekTab();
    }
}

bool Planung::jumpToGrid(int key)
{
    // The letter keys' codes are the same for Qt and the grid.
    grid::SpreadGrid *target = nullptr;
    switch (key) {
    case Qt::Key_O: target = Objekttab; break;
    case Qt::Key_W: target = HaeufTab; break;
    case Qt::Key_P: target = PersoTab; break;
    case Qt::Key_D: target = DesTab; break;
    // Other keys are reported as not used, and keyPressEvent goes on with them.
    default: return false;
    }
    TabTools::SetActiveCellVisible(target, 2, 1);
    return true;
}

void Planung::keyPressEvent(QKeyEvent *event)
{
    const int shift = grid::shiftState(event->modifiers());
    // Alt must be the sole modifier; Alt with Shift does not jump.
    if (shift == grid::AltMask && jumpToGrid(event->key()))
        return;
    // Only keys that no control took come here: an open cell editor, a
    // grid and the text boxes keep Escape and Enter for themselves.
    if (shift == 0) {
        switch (event->key()) {
        case Qt::Key_F5:
            // F5 goes to the cell for the record number that SeekTabEditEnd evaluates.
            TabTools::SetActiveCellVisible(SeekTab, 9, 1);
            return;
        case Qt::Key_Escape:
            // Going through click() keeps the button's state in force: a disabled button does
            // nothing, so the key cannot do more than the mouse.
            BMEnd->click();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            BMAccept->click();
            return;
        default:
            break;
        }
    }
    QWidget::keyPressEvent(event);
}
