/*
 * Supplies the shared helpers with which a plan editor builds its controls, loads a line, looks up
 * grid cells, prints, saves and deletes. Loading starts at openLine, whose row showTypeAndAreas
 * puts on the screen; the area text it returns is the form in which saveLine and savePlanRela take
 * the loaded areas. The writing itself lies in PlanData, and the wrappers here turn its failure
 * codes into message boxes and a simple result. After a save, savedPlanOf and seekRowOf describe
 * the line for the trees and the search list. No state is kept here: look-ups, loaded areas and
 * first object belong to the caller and change through references.
 */
#include "planning/PlanForms.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QToolBar>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/HandOver.h"
#include "framework/MeravoBAS.h"
#include "framework/SeekCls.h"
#include "framework/TabTools.h"
#include "framework/Targets.h"
#include "planning/PlanBulk.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Strings.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/ShellServices.h"
#include "util/VBToolsFiles.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsGlobals.h"

namespace PlanForms {

namespace {
// The folder number openPrint asks ShellServices for; that folder becomes the current directory
// before the print dialog opens.
constexpr int LayoutFolder = 13;
constexpr int MsgLineChangedElsewhere = 8020;
// Another workstation's write refused the line's save or delete.
constexpr int MsgLineSaveLocked = 9484;
constexpr int MsgLineDeleteLocked = 9486;
}

int twips(int value)
{
    // Adding 7 before the integer division rounds to the nearest pixel for values from 0 up: 22
    // twips give 29 / 15 = 1, 23 give 30 / 15 = 2.
    return (value + 7) / 15;
}

void place(QWidget *control, int left, int top, int width, int height)
{
    // A null control is skipped, so an editor can pass one it does not have. Position and size are
    // rounded separately, so a right edge can lie a pixel off the rounded sum of left and width.
    if (control)
        control->setGeometry(twips(left), twips(top), twips(width), twips(height));
}

// As with the other make functions, the Qt parent owns the result and deletes it; callers keep a
// plain pointer and must not use it after the parent is gone.
grid::SpreadGrid *makeGrid(QWidget *parent, const QString &name)
{
    auto *g = new grid::SpreadGrid(parent);
    g->setObjectName(name);
    return g;
}

QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

QLabel *makeLabel(QWidget *parent, const QString &name, const QString &caption)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(name);
    return l;
}

QCheckBox *makeCheck(QWidget *parent, const QString &name, const QString &caption)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    return c;
}

// The array behind toolbarButton needs room for four entries, as the indices 0 to 3 are all
// written. The positions matter: setPlanButtons later switches entries 1 and 3 by index.
void makeEditorButtons(QWidget *form, QToolBar *&toolbar, QAction **toolbarButton, QPushButton *&accept,
                       QPushButton *&del, QPushButton *&end)
{
    toolbar = new QToolBar(form);
    toolbar->setObjectName(QStringLiteral("Toolbar1"));
    toolbarButton[0] = nullptr;
    toolbarButton[1] = toolbar->addAction(ImageList1(form, QStringLiteral("Print")), QStringLiteral("Drucken"));
    toolbarButton[1]->setObjectName(QStringLiteral("Print"));
    toolbarButton[2] = toolbar->addSeparator();
    toolbarButton[3] = toolbar->addAction(ImageList1(form, QStringLiteral("HTML")), QStringLiteral("HTML"));
    toolbarButton[3]->setObjectName(QStringLiteral("HTML"));
    accept = makeButton(form, QStringLiteral("BMAccept"), QStringLiteral("&Neu"));
    del = makeButton(form, QStringLiteral("BMDel"), QStringLiteral("&Löschen"));
    end = makeButton(form, QStringLiteral("BMEnd"), QStringLiteral("&Schließen"));
}

bool blank(grid::SpreadGrid *g, int col, int row)
{
    return g->cellText(col, row).trimmed().isEmpty();
}

int firstBlankRow(grid::SpreadGrid *g, int col)
{
    for (int row = 1; row <= g->MaxRows(); ++row)
        if (blank(g, col, row))
            return row;
    // Rows count from 1, so 0 cannot be mistaken for a row; callers have to test for it before
    // using the result.
    return 0;
}

QString counted(const QString &header, grid::SpreadGrid *g)
{
    return header + QStringLiteral("    [") + QString::number(MeravoBAS::ZaehleGefuellteZeilen(g)) + QLatin1Char(']');
}

// The look-up must already exist on entry, as it is unloaded through the pointer before being
// replaced.
void lookUpObject(QWidget *form, grid::SpreadGrid *objects, std::unique_ptr<SeekCls> &lookup, int column, int row,
                  int mode, const QString &filter)
{
    if (blank(objects, column, row)) {
        // Columns 1 to 3 go together, so the id in column 1 does not outlive the code or name the
        // user has just emptied.
        TabTools::TabClearRange(objects, 1, row, 3, row);
        return;
    }
    objects->setCellText(column, row, objects->cellText(column, row).trimmed());
    // The old look-up is unloaded first, because the assignment below destroys it. The new one
    // belongs to the caller and lives on after this function returns.
    lookup->SeekUnload(false);
    lookup = std::make_unique<SeekCls>();
    lookup->SeekTabItem(form, objects, column, row, SeekSource(int(PlanData::ObjectTable)), column == 2, false, mode != 3,
                        filter);
}

// Unlike lookUpObject, this does not stop at a blank cell: the empty text goes into the search
// like any other. The look-up must be non-null here too.
void lookUpAreaCell(QWidget *form, grid::SpreadGrid *areas, std::unique_ptr<SeekCls> &lookup, int column, int row,
                    int mode, int areaType, bool printedOnly)
{
    const QString typed = areas->cellText(column, row).trimmed();
    areas->setCellText(column, row, typed);
    lookup->SeekUnload(false);
    lookup = std::make_unique<SeekCls>();
    // The typed text reaches the statement only quoted.
    const QString printed = printedOnly ? QStringLiteral(" and BA_NOPRINT=0") : QString();
    // With kind 2, column 2 and printedOnly, the condition reads BA_TYP = 2 and BA_CODE LIKE the
    // quoted text and BA_NOPRINT=0, ordered by BA_CODE. Each later piece starts with its own
    // blank, so the parts join without running into each other.
    QString sql = QStringLiteral("Select BA_RECID, BA_CODE, BA_BEZEICH From MV_BEREICH WHERE BA_TYP = ") +
                  QString::number(areaType);
    if (column == 2)
        sql += QStringLiteral(" and BA_CODE LIKE ") + DBTOOLS::SQLString(typed, false) + printed +
               QStringLiteral(" order by BA_CODE");
    else
        sql += QStringLiteral(" and BA_BEZEICH LIKE ") + DBTOOLS::SQLString(typed, true) + printed +
               QStringLiteral(" order by BA_BEZEICH");
    lookup->SeekTabItem(form, areas, column, row, SeekSource(sql), column == 2, false, mode != 3);
}

QList<QPair<qint32, QString>> areasOf(const grid::SpreadGrid *areas)
{
    QList<QPair<qint32, QString>> listed;
    for (int row = 1; row <= areas->MaxRows(); ++row) {
        // A blank id cell reads as 0 and is skipped, so gaps between filled rows do no harm. An
        // area listed twice is returned twice; savePlanRela removes such repeats.
        const qint32 id = qint32(vb::Val(areas->cellText(1, row)));
        if (id > 0)
            listed.append({id, areas->cellText(3, row)});
    }
    return listed;
}

void makeLineType(QWidget *parent, QLabel *&label, QComboBox *&box)
{
    label = makeLabel(parent, QStringLiteral("ZeilentypLab"), QStringLiteral("Zeilentyp"));
    box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("Zeilentyp"));
    fillLineTypes(box);
}

// All four controls are children of the frame, so hiding or disabling the frame takes them along.
void makeAreaControls(QWidget *frame, QLabel *&count, QPushButton *&all, QPushButton *&none,
                      grid::SpreadGrid *&areas)
{
    count = makeLabel(frame, QStringLiteral("AnzahlStat"), QStringLiteral("0"));
    all = makeButton(frame, QStringLiteral("BMAlle"), QStringLiteral("+"));
    none = makeButton(frame, QStringLiteral("BMKeinen"), QStringLiteral("-"));
    areas = makeGrid(frame, QStringLiteral("Listtab"));
}

double usableTwips(grid::SpreadGrid *grid)
{
    // The scroll bar's extent is in pixels and is converted to twips first; it is taken off
    // whether or not the bar is showing. A grid 6000 wide with a 17 pixel bar at 15 twips per
    // pixel and no row headers leaves 6000 - 255 - 30 = 5715.
    double width = grid->Width() - grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent) * grid->twipsPerPixelX();
    if (grid->DisplayRowHeaders())
        width -= grid::SpreadGrid::ColWidthToTwips(grid->ColWidth(0));
    // The floor at 0 keeps a very narrow grid from giving its columns a negative width.
    return std::max(0.0, width - 30);
}

QIcon ImageList1(const QWidget *form, const QString &name)
{
    // Any name other than "Print" gets the second picture, so a misspelt name does not show up as
    // a missing icon.
    return form->style()->standardIcon(name == QLatin1String("Print") ? QStyle::SP_FileDialogDetailedView
                                                                       : QStyle::SP_DriveNetIcon);
}

void setCaptionText(QPushButton *button, int n)
{
    const QString text = LanguageBas::GetText(n);
    if (!text.isEmpty())
        button->setText(text);
}

void fillLineTypes(QComboBox *box)
{
    // The order is part of the stored data: showTypeAndAreas takes PLA_ZEILENTYP minus 1 as the
    // index here, so 1 is "1 Datenzeile I", 10 "K Kopfzeile" and 11 "F Fußzeile". Inserting or
    // moving an entry would change the meaning of lines already stored.
    static const char *const types[] = {"1 Datenzeile I",   "2 Datenzeile II", "3 Datenzeile III", "4 Datenzeile IV",
                                        "5 Datenzeile V",   "6 Datenzeile VI", "7 Datenzeile VII", "8 Datenzeile VIII",
                                        "9 Datenzeile IX",  "K Kopfzeile",     "F Fußzeile"};
    for (const char *type : types)
        box->addItem(QString::fromUtf8(type));
}

void applyDefaultFont(RichTextBox *box)
{
    const ProjektDefaultsCLS &defaults = GLOBAL::ProjektDefaults();
    // An empty font name or a size of 0 or less leaves that property of the box as it is; the two
    // are judged separately.
    if (!defaults.EditorDefaultFont.isEmpty())
        box->setFontName(defaults.EditorDefaultFont);
    if (defaults.EditorDefaultFontSize > 0)
        box->setFontSize(defaults.EditorDefaultFontSize);
}

int message(const QString &text, int style)
{
    return ui::MessageService::instance().show(text, LanguageBas::ProgramTitle(), style);
}

// The refusal is shown here, so a caller just stops on false without a message of its own.
bool canEdit()
{
    if (VBTools::GetGlobalValue(VBTools::GVBearbeiten).toBool())
        return true;
    message(QStringLiteral("Sie haben keine Berechtigung Daten zu ändern."), ui::OkOnly | ui::Critical);
    return false;
}

void openPrint(QWidget *owner, int formMode, int caller, int firstTopic)
{
    framework::HandOverValues &h = framework::HandOver();
    // Remembered before anything opens, so that the value put back at the end is the one the
    // editor came with.
    const bool hygieneplan = h.IstHygieneplan;
    framework::Targets &targets = framework::Targets::instance();
    // Shift counts only for form mode 0. This branch returns before the folder, the global values
    // and the first topic are set, so designing layouts leaves them as they were.
    if (formMode == 0 && VBTools::IsShiftPressed()) {
        if (targets.hasRoutine(QStringLiteral("HygienePrinting.DesignLayouts")))
            targets.call(QStringLiteral("HygienePrinting.DesignLayouts"), {QVariant::fromValue<QObject *>(owner)});
        else
            targets.open(QStringLiteral("HygienePrinting.DesignLayouts"), owner, framework::ShowAs::Modal);
        return;
    }
    const QString folder = util::ShellServices::instance().folder(LayoutFolder);
    if (!folder.isEmpty())
        VBTools::ChangeDirectory(folder);
    // The dialog is opened by name without arguments; form mode, first topic and caller reach it
    // only through these shared values, so they have to be set before the open.
    VBTools::SetGlobalValue(VBTools::GVFormModus, vb::Variant(formMode));
    h.DruckVorauswahl = firstTopic;
    VBTools::SetGlobalValue(VBTools::GVDruckAufrufer, vb::Variant(caller));
    if (formMode == 3) {
        targets.open(QStringLiteral("StammDru"), owner, framework::ShowAs::Modeless);
        util::ShellServices::instance().setMainWindowEnabled(false);
    } else {
        targets.open(QStringLiteral("StammDru"), owner, framework::ShowAs::Modal);
    }
    h.IstHygieneplan = hygieneplan;
}

void setPlanButtons(QPushButton *del, QAction *const *toolbar, bool viewing, bool lineShown)
{
    del->setEnabled(viewing && lineShown);
    toolbar[1]->setEnabled(viewing);
    toolbar[3]->setEnabled(viewing);
}

void connectRemark(QObject *context, QPlainTextEdit *remark, const std::function<void()> &changed)
{
    QObject::connect(remark, &QPlainTextEdit::textChanged, context, [remark, changed] {
        const QString t = remark->toPlainText();
        // Setting the shortened text raises textChanged again, so this handler runs nested with
        // 100 characters and calls `changed` there, and the outer run calls it once more.
        // `changed` must therefore bear being run repeatedly for one edit.
        if (t.size() > 100) {
            remark->setPlainText(t.left(100));
            // Setting the text puts the cursor at the start; without this step the user's next key
            // would land before the remark.
            remark->moveCursor(QTextCursor::End);
        }
        changed();
    });
}

void connectLineType(QObject *context, QComboBox *lineType, const std::function<void()> &changed)
{
    QObject::connect(lineType, &QComboBox::activated, context, [lineType, changed](int index) {
        // The activated signal also comes when the user picks the entry already shown, hence the
        // comparison. With Tag 2, picking index 2 does nothing, while picking 4 stores 4 and runs
        // `changed`. Code that sets the index itself must set Tag too, as showTypeAndAreas does.
        if (index != lineType->property("Tag").toInt()) {
            lineType->setProperty("Tag", index);
            changed();
        }
    });
}

QString fieldText(db::Recordset &rs, const char *column)
{
    return DBTOOLS::NoNull(rs.value(QString::fromLatin1(column))).toString();
}

qint32 fieldNumber(db::Recordset &rs, const char *column)
{
    const vb::Variant v = rs.value(QString::fromLatin1(column));
    return v.isNull() || v.isEmpty() ? 0 : v.toLong();
}

DBTOOLS::RecordsetPtr openLine(qint32 recordNumber, int ablauf)
{
    SQLDefinition statement;
    statement.SQLRecordMode(DBTOOLS::PassThroughMode());
    statement.SQLSelect(QStringLiteral("*"));
    statement.SQLFrom(vb::Variant(int(PlanData::PlanTable)));
    statement.SQLWhere(QStringLiteral("PLA_RECID = ") + QString::number(recordNumber));
    statement.SQLWhere(QStringLiteral("PLA_Ablauf = ") + QString::number(ablauf));
    DBTOOLS::RecordsetPtr rs;
    if (!DBTOOLS::OpenRS(rs, statement.SQLExt(PlanData::PlanTable), db::dbOpenSnapshot, statement.SQLRecordMode()) ||
        !rs)
        return nullptr;
    // Only a missing line is reported here; a failed open returns null without a message from this
    // function, and the caller cannot tell the two apart.
    if (rs->eof()) {
        message(QStringLiteral("Zu dieser Planungsnummer existiert kein Planungssatz."), ui::OkOnly | ui::Information);
        return nullptr;
    }
    return rs;
}

QString showTypeAndAreas(db::Recordset &rs, QComboBox *lineType, grid::SpreadGrid *areas)
{
    // Null or 0 becomes -1 and 12 becomes 11, both outside the eleven entries, so both show the
    // first type; a stored 10 becomes index 9, "K Kopfzeile".
    int type = fieldNumber(rs, "PLA_ZEILENTYP") - 1;
    if (type < 0 || type >= lineType->count())
        type = 0;
    lineType->setCurrentIndex(type);
    // Keeps Tag in step with the shown index; otherwise connectLineType would compare the next
    // pick with the previous line's type.
    lineType->setProperty("Tag", type);
    TabTools::FillTabByRecIDList(areas, vb::Variant(fieldText(rs, "PLA_STATION")), PlanData::AreaTable, 1, false, 1,
                                 QStringLiteral("\\"));
    TabTools::TabSort(areas, 3, 1, 0);
    // The text is returned as stored, not in the sorted order of the grid.
    return fieldText(rs, "PLA_STATION");
}

// The failure's message, with the database's reason when it gave one; shown
// after the roll-back.
static void showFailure(PlanData::Failure failure, const QString &reason = PlanData::LastDatabaseError())
{
    // Another workstation's write is told as such, as a catalogue's save
    // does: nothing was stored, and what was typed stays for another try.
    if (PlanBulk::ReadRefusedByLock()) {
        // Failures on deleting the line or its relation rows take the delete wording; every other
        // failure reads as a refused save.
        LanguageBas::ShowMsg(failure == PlanData::Failure::RelationDelete || failure == PlanData::Failure::LineDelete
                                 ? MsgLineDeleteLocked
                                 : MsgLineSaveLocked);
        return;
    }
    message(PlanData::FailureText(failure) + (reason.isEmpty() ? QString() : QStringLiteral("\r\r") + reason),
            ui::OkOnly);
}

bool deleteLine(QWidget *form, qint32 recid)
{
    // The right is checked first, so a user without it is not asked to confirm. False covers a
    // refusal, a declined confirmation and a failed delete alike, so the line may leave the screen
    // only on true.
    if (!canEdit() || !VBTools::CheckUserCanDelete(form, true))
        return false;
    const PlanData::Failure failure = PlanData::DeleteLine(recid);
    if (failure != PlanData::Failure::None) {
        showFailure(failure);
        return false;
    }
    return true;
}

PlanTrees::SavedPlan savedPlanOf(qint32 plan, qint32 firstObject, const grid::SpreadGrid *objects,
                                 const QList<QPair<qint32, QString>> &areas)
{
    QStringList further;
    // Row 1 is the main object and gives the designation; a later row counts only with both an id
    // and a name. Names A, B and C give the designation "A" and the extra text " (B, C)"; A alone
    // gives no brackets.
    for (int row = 2; row <= objects->MaxRows(); ++row)
        if (!objects->cellText(1, row).trimmed().isEmpty() && !objects->cellText(3, row).trimmed().isEmpty())
            further << objects->cellText(3, row).trimmed();
    PlanTrees::SavedPlan saved;
    saved.plan = plan;
    saved.objectId = firstObject;
    saved.designation = objects->cellText(3, 1);
    saved.extraText =
        further.isEmpty() ? QString() : QStringLiteral(" (") + further.join(QStringLiteral(", ")) + QLatin1Char(')');
    saved.areas = areas;
    return saved;
}

QString seekRowOf(const grid::SpreadGrid *objects, const PlanTrees::SavedPlan &saved)
{
    // Three columns parted by tabs, the last being the full designation. `saved` has to come from
    // the same grid, or number and code would not match the name.
    return objects->cellText(1, 1) + QLatin1Char('\t') + objects->cellText(2, 1) + QLatin1Char('\t') +
           saved.designation + saved.extraText;
}

std::optional<qint32> saveLine(qint32 recordNumber, const PlanData::LineValues &values, QString &loadedAreas,
                               qint32 &firstObject, const PlanData::ReadLine &read, bool *changedElsewhere)
{
    // The save works on a copy, so a failure leaves the caller's loaded areas intact for another
    // try.
    QString loaded = loadedAreas;
    const PlanData::SaveResult result = PlanData::SaveLine(recordNumber, values, loaded, read);
    if (result.failure == PlanData::Failure::ChangedElsewhere) {
        LanguageBas::ShowMsg(MsgLineChangedElsewhere);
        // The flag is only ever set to true, so the caller must start it at false. It tells this
        // case, where the stored line should be shown again, from other failures that also return
        // no value.
        if (changedElsewhere)
            *changedElsewhere = true;
        return std::nullopt;
    }
    if (result.failure != PlanData::Failure::None) {
        showFailure(result.failure);
        return std::nullopt;
    }
    // Reached only after a successful save: the caller's areas and first object change together,
    // never after a failure.
    loadedAreas.clear();
    firstObject = values.objekt;
    return result.recid;
}

bool savePlanRela(qint32 recordNumber, qint32 firstObject, const QList<QPair<qint32, QString>> &listedAreas,
                  QString &loadedAreas)
{
    // Repeated ids are dropped at their second appearance and the order is kept: 5, 3, 5 becomes
    // 5, 3.
    QList<qint32> areas;
    for (const auto &area : listedAreas)
        if (!areas.contains(area.first))
            areas << area.first;
    // Here the caller's loadedAreas itself is handed on, not a copy as in saveLine.
    const PlanData::Failure failure = PlanData::SavePlanRela(recordNumber, firstObject, areas, loadedAreas);
    if (failure != PlanData::Failure::None) {
        showFailure(failure, DBTOOLS::GetLastErrorReason().trimmed());
        return false;
    }
    return true;
}

}  // namespace PlanForms
