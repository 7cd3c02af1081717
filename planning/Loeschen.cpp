/*
 * Lists the entries of one catalogue table and deletes the selected ones together with their ids
 * in the plan lines. The constructor fixes the table and its column prefix, then InitTab fills the
 * list and keeps each record number as item data; marking unused entries and deleting both work
 * from that number. Each chosen entry is deleted by DeleteEntry in a transaction of its own, which
 * changes the plan lines first and removes the catalogue row last. Writes to plan lines carry the
 * values that were read as a condition, so a line saved elsewhere in between stops the attempt
 * instead of being overwritten.
 */
#include "planning/Loeschen.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>

#include "data/DBTOOLS.h"
#include "framework/GAUGE.h"
#include "framework/PlanListFields.h"
#include "planning/PlanBulk.h"
#include "planning/PlanData.h"
#include "planning/PlanForms.h"
#include "planning/ToolForms.h"
#include "platform/ui/ListItemData.h"
#include "platform/ui/MessageService.h"
#include "util/LanguageBas.h"
#include "util/ShellServices.h"
#include "util/VBToolsForms.h"

using namespace PlanForms;
using PlanBulk::eq;

namespace {

constexpr qint16 MaxChosen = 1000;
constexpr int MsgLinesChangedElsewhere = 8063;

// The line and its relation rows, while `asRead` holds of the line.
PlanBulk::Guarded deletePlanLine(qint32 recid, const QString &asRead)
{
    SQLDefinition line = PlanBulk::statement();
    line.SQLDelete(vb::Variant(int(PlanData::PlanTable)));
    line.SQLWhere(eq(QStringLiteral("PLA_RECID"), recid));
    line.SQLWhere(asRead);
    const PlanBulk::Guarded deleted = PlanBulk::runGuarded(line, PlanData::PlanTable);
    // The relation rows are touched only once the line itself is gone. If the guard did not hold,
    // the line still exists and needs them.
    if (deleted != PlanBulk::Guarded::Written)
        return deleted;
    SQLDefinition relations = PlanBulk::statement();
    relations.SQLDelete(vb::Variant(int(PlanData::RelationTable)));
    relations.SQLWhere(eq(QStringLiteral("PR_PLAN"), recid));
    // A failure here turns the outcome into Failed, not ChangedElsewhere, so the caller does not
    // take it for a line that was saved by someone else.
    return PlanBulk::run(relations, PlanData::RelationTable) ? deleted : PlanBulk::Guarded::Failed;
}

// The list column of the line, while `asRead` holds of the line.
PlanBulk::Guarded setList(qint32 recid, const QString &column, const vb::Variant &value, const QString &asRead)
{
    SQLDefinition update = PlanBulk::statement();
    update.SQLUpdate(vb::Variant(int(PlanData::PlanTable)));
    update.SQLSet(column, value);
    update.SQLWhere(eq(QStringLiteral("PLA_RECID"), recid));
    update.SQLWhere(asRead);
    return PlanBulk::runGuarded(update, PlanData::PlanTable);
}

// Whether the work on the lines goes on; a line changed elsewhere since the
// read sets `changedElsewhere`.
bool written(PlanBulk::Guarded outcome, bool &changedElsewhere)
{
    // The flag is set anew on each call, also back to false. As the loops stop at the first
    // outcome other than Written, it ends up describing the line that stopped them.
    changedElsewhere = outcome == PlanBulk::Guarded::ChangedElsewhere;
    return outcome == PlanBulk::Guarded::Written;
}

// The list without the entry's first item.
QString withoutFirst(const QString &list, qint32 id)
{
    // From the ids 3, 7 and 9 without 7 the joined list holds 3 and 9. A list that held only the
    // id comes back empty, which each caller has to deal with.
    QList<qint32> ids = IdListField::Ids(list);
    ids.removeOne(id);
    return IdListField::Join(ids);
}

// Runs without a guard, unlike the writes to plan lines, and is the last step of each delete
// function, after the references to the id have been cut.
bool deleteCatalogueRow(qint16 table, const QString &keyColumn, qint32 id)
{
    SQLDefinition row = PlanBulk::statement();
    row.SQLDelete(vb::Variant(int(table)));
    row.SQLWhere(eq(keyColumn, id));
    return PlanBulk::run(row, table);
}

// Without a condition every plan line is read, which deleteObject needs because its id can stand
// in either of two columns.
bool readLines(const QString &columns, QList<PlanBulk::Row> &lines, const QString &where = QString())
{
    SQLDefinition select = PlanBulk::statement();
    select.SQLSelect(columns);
    select.SQLFrom(vb::Variant(int(PlanData::PlanTable)));
    if (!where.isEmpty())
        select.SQLWhere(where);
    return PlanBulk::readOrTell(select, PlanData::PlanTable, lines);
}

// Cuts the entry from the list column of every line that lists it; a line
// that listed only it goes, with all its relation rows. Each line is written
// only while its list is still the one read.
bool cutFromLines(const QString &column, qint32 id, bool &changedElsewhere)
{
    // Only the lines the LIKE pre-selects are read, not the whole table.
    QList<PlanBulk::Row> lines;
    if (!readLines(column + QStringLiteral(", PLA_RECID"), lines, PlanBulk::mayList(column, id)))
        return false;
    for (const PlanBulk::Row &line : lines) {
        const QString list = line.text(column);
        // The pre-selection may also return lines that do not hold the id as a whole item, so the
        // list is tested again here before anything is written.
        if (!IdListField::Contains(list, id))
            continue;
        const qint32 recid = line.number(QStringLiteral("PLA_RECID"));
        const QString asRead = PlanBulk::storedAsRead(line, {column});
        // Deleting 4 from a line that lists 4 and 9 writes the list back with 9 alone, while a
        // line that lists only 4 is deleted, since it would be left without an entry.
        const PlanBulk::Guarded outcome = IdListField::Ids(list).size() > 1
                                              ? setList(recid, column, vb::Variant(withoutFirst(list, id)), asRead)
                                              : deletePlanLine(recid, asRead);
        // The first line that cannot be written ends the work. The false travels up to
        // DeleteEntry, where the whole entry is rolled back or tried again.
        if (!written(outcome, changedElsewhere))
            return false;
    }
    return true;
}

// Cuts the area from the lines, then drops the relation rows that still name it, and last removes
// the area itself. A line that keeps other areas also keeps its relation rows for them, because
// only rows with this PR_STATION are deleted here.
bool deleteArea(qint32 id, bool &changedElsewhere)
{
    // The lines are found by their area list, also those that have no
    // relation row for the area.
    if (!cutFromLines(QStringLiteral("PLA_STATION"), id, changedElsewhere))
        return false;
    SQLDefinition dropRelations = PlanBulk::statement();
    dropRelations.SQLDelete(vb::Variant(int(PlanData::RelationTable)));
    dropRelations.SQLWhere(eq(QStringLiteral("PR_STATION"), id));
    if (!PlanBulk::run(dropRelations, PlanData::RelationTable))
        return false;
    return deleteCatalogueRow(PlanData::AreaTable, QStringLiteral("BA_RECID"), id);
}

// No relation rows are deleted by frequency; they go only with a line that cutFromLines removes as
// a whole.
bool deleteFrequency(qint32 id, bool &changedElsewhere)
{
    if (!cutFromLines(QStringLiteral("PLA_HAEUFIGKEIT"), id, changedElsewhere))
        return false;
    return deleteCatalogueRow(PlanData::FrequencyTable, QStringLiteral("HAE_RECID"), id);
}

// A line has one main object in PLA_OBJEKT and a list of further ones in PLA_OBJEKTEXT. With main
// object 5 and further objects 6 and 7, deleting 5 removes the whole line, while deleting 6 keeps
// it with 7 as the only further object.
bool deleteObject(qint32 id, bool &changedElsewhere)
{
    QList<PlanBulk::Row> lines;
    if (!readLines(QStringLiteral("PLA_OBJEKT, PLA_OBJEKTEXT, PLA_RECID"), lines))
        return false;
    const QStringList objects = {QStringLiteral("PLA_OBJEKT"), QStringLiteral("PLA_OBJEKTEXT")};
    for (const PlanBulk::Row &line : lines) {
        const qint32 recid = line.number(QStringLiteral("PLA_RECID"));
        // Both columns go into the guard because both decide what happens to the line: if another
        // user changed the main object meanwhile, the choice between deleting and cutting would
        // rest on old data.
        const QString asRead = PlanBulk::storedAsRead(line, objects);
        if (line.number(QStringLiteral("PLA_OBJEKT")) == id) {
            if (!written(deletePlanLine(recid, asRead), changedElsewhere))
                return false;
            // The line no longer exists, so its further objects need no update.
            continue;
        }
        const QString further = line.text(QStringLiteral("PLA_OBJEKTEXT"));
        if (!IdListField::Contains(further, id))
            continue;
        // An empty rest is no reason to delete the line here, unlike with areas and frequencies,
        // because the main object remains.
        const QString rest = withoutFirst(further, id);
        if (!written(setList(recid, QStringLiteral("PLA_OBJEKTEXT"), IdListField::StoredOrNull(rest), asRead),
                     changedElsewhere))
            return false;
    }
    return deleteCatalogueRow(PlanData::ObjectTable, QStringLiteral("CHE_RECID"), id);
}

}  // namespace

Loeschen::Loeschen(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("Loeschen"));
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("Tag", QStringLiteral("LOESCHEN"));
    setWindowTitle(QStringLiteral("Löschen"));
    setFixedSize(twips(6300), twips(6600));
    Frame1 = new QGroupBox(QStringLiteral("zu löschende Dateien"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    place(Frame1, 120, 60, 6060, 5280);
    Listtab = new QListWidget(Frame1);
    Listtab->setObjectName(QStringLiteral("Listtab"));
    Listtab->setSelectionMode(QAbstractItemView::MultiSelection);
    place(Listtab, 120, 300, 5820, 4860);
    AnzahlGruppen = makeLabel(this, QStringLiteral("AnzahlGruppen"), QStringLiteral("0"));
    place(AnzahlGruppen, 240, 5460, 1200, 300);
    Eintraege = makeButton(this, QStringLiteral("Einträge"), QStringLiteral("unbenutzte Einträge markieren"));
    place(Eintraege, 1560, 5400, 4620, 420);
    BMDELETE = makeButton(this, QStringLiteral("BMDELETE"), QStringLiteral("Löschen"));
    BMEnd = makeButton(this, QStringLiteral("BMEnd"), QStringLiteral("Schließen"));
    place(BMDELETE, 3300, 6000, 1380, 420);
    place(BMEnd, 4800, 6000, 1380, 420);

    connect(Listtab, &QListWidget::itemSelectionChanged, this,
            [this] { VBTools::ShowSelectedCount(Listtab, AnzahlGruppen); });
    // A double click anywhere on an item selects the whole list, not just that item.
    connect(Listtab, &QListWidget::itemDoubleClicked, this, [this] {
        VBTools::SelectAllListItems(Listtab);
        VBTools::ShowSelectedCount(Listtab, AnzahlGruppen);
    });
    connect(Eintraege, &QPushButton::clicked, this, &Loeschen::EintraegeClick);
    connect(BMDELETE, &QPushButton::clicked, this, &Loeschen::BMDELETEClick);
    connect(BMEnd, &QPushButton::clicked, this, &QWidget::close);

    VBTools::RestoreFormPosition(this, true);
    // The current table is read once, when the dialog is built, so a later change of it does not
    // affect this dialog. Number and prefix must both be set before InitTab, which builds its
    // query and column names from them.
    m_table = DBTOOLS::GetAktTabNr();
    m_prefix = DBTOOLS::GetTabPrefix(m_table);
    InitTab();
}

Loeschen *Loeschen::Open(QWidget *owner)
{
    return ToolForms::OpenUnlessRefused<Loeschen>(owner);
}

bool Loeschen::InitTab()
{
    SQLDefinition select = PlanBulk::statement();
    select.SQLSelect(QStringLiteral("*"));
    select.SQLFrom(vb::Variant(int(m_table)));
    const QString name = m_prefix + QStringLiteral("Bezeich");
    // Areas are sorted by BA_TYP in descending order first and by name within it; the other tables
    // by name alone.
    select.SQLOrder(m_table == PlanData::AreaTable ? QStringLiteral("BA_TYP desc, ") + name : name);
    QList<PlanBulk::Row> rows;
    Listtab->clear();
    // A table without a prefix has no column names to read, so the list stays empty and this
    // counts as success.
    if (m_prefix.isEmpty())
        return true;
    if (!PlanBulk::readOrTell(select, m_table, rows)) {
        // The reason was told; an empty list would say there is nothing to delete.
        m_readRefused = true;
        // When called from the constructor the dialog is not visible yet and only the flag reports
        // the failure. After a deletion it is on screen and closes itself.
        if (isVisible())
            close();
        return false;
    }
    for (const PlanBulk::Row &row : rows) {
        // Passing the list as parent appends the item and makes the list its owner.
        auto *item = new QListWidgetItem(row.text(name), Listtab);
        ui::setItemData(item, row.number(m_prefix + QStringLiteral("RECID")));
    }
    return true;
}

void Loeschen::LöschePläne() {}

// Gathers the ids in use from the columns that belong to the dialog's table, then selects each
// list entry whose record number is not among them.
void Loeschen::EintraegeClick()
{
    VBTools::WaitCursorOn();
    SQLDefinition select = PlanBulk::statement();
    select.SQLSelect(QStringLiteral("PLA_STATION, PLA_OBJEKT, PLA_OBJEKTEXT, PLA_HAEUFIGKEIT"));
    select.SQLFrom(vb::Variant(int(PlanData::PlanTable)));
    QList<PlanBulk::Row> lines;
    // Lines not all read would mark entries in use as unused: nothing is marked.
    if (!PlanBulk::readOrTell(select, PlanData::PlanTable, lines)) {
        VBTools::WaitCursorOff();
        return;
    }

    // The ids in use, read as whole list items.
    QSet<qint32> used;
    auto addAll = [&used](const QString &list) {
        for (qint32 id : IdListField::Ids(list))
            used.insert(id);
    };
    // Without plan lines no gauge is opened, so each way out closes it only if this flag is set.
    const bool gauge = !lines.isEmpty();
    if (gauge)
        GAUGE::GaugeStart(this, QStringLiteral("Katalog wird nach nicht genutzten Einträgen durchsucht"), 1,
                          qint32(lines.size() + Listtab->count()), false);
    // One counter runs through both loops, which is why the gauge's maximum adds them up: 200
    // lines and 30 entries make 230 steps.
    qint32 step = 0;
    for (const PlanBulk::Row &line : lines) {
        GAUGE::GaugeStep(++step);
        if (m_table == PlanData::AreaTable) {
            addAll(line.text(QStringLiteral("PLA_STATION")));
        } else if (m_table == PlanData::FrequencyTable) {
            addAll(line.text(QStringLiteral("PLA_HAEUFIGKEIT")));
        } else if (m_table == PlanData::ObjectTable) {
            addAll(line.text(QStringLiteral("PLA_OBJEKTEXT")));
            // A null main object is skipped so that it does not enter the set as a number.
            if (!line.value(QStringLiteral("PLA_OBJEKT")).isNull())
                used.insert(line.number(QStringLiteral("PLA_OBJEKT")));
        }
    }
    // The frequencies of the skin-protection plans are kept with the areas.
    if (m_table == PlanData::FrequencyTable) {
        SQLDefinition areas = PlanBulk::statement();
        areas.SQLSelect(QStringLiteral("BA_HAEUFIGKEIT0, BA_HAEUFIGKEIT1, BA_HAEUFIGKEIT2, BA_HAEUFIGKEIT3"));
        areas.SQLFrom(vb::Variant(int(PlanData::AreaTable)));
        QList<PlanBulk::Row> rows;
        // Stops before any entry is marked, since frequencies used only by areas would look
        // unused. The gauge and the wait cursor have to be undone on this way out too.
        if (!PlanBulk::readOrTell(areas, PlanData::AreaTable, rows)) {
            if (gauge)
                GAUGE::GaugeClose(this);
            VBTools::WaitCursorOff();
            return;
        }
        for (const PlanBulk::Row &row : rows)
            for (int i = 0; i < 4; ++i)
                addAll(row.text(QStringLiteral("BA_HAEUFIGKEIT%1").arg(i)));
    }
    for (int i = 0; i < Listtab->count(); ++i) {
        GAUGE::GaugeStep(++step);
        QListWidgetItem *item = Listtab->item(i);
        // This only adds to the selection: an entry the user had already selected stays selected
        // even if it is in use.
        if (!used.contains(ui::itemData(item)))
            item->setSelected(true);
    }
    if (gauge)
        GAUGE::GaugeClose(this);
    VBTools::ShowSelectedCount(Listtab, AnzahlGruppen);
    VBTools::WaitCursorOff();
}

bool Loeschen::DeleteEntry(qint16 table, qint32 id, bool *changedElsewhere)
{
    bool changed = false;
    // A line saved elsewhere after the read is read again, not written over.
    const bool deleted = PlanBulk::InTransactionReadingAgain(
        [&](bool &lineChanged) {
            // This body can run more than once, so it must not carry anything over from an earlier
            // attempt. The delete functions keep to that by reading their lines afresh each time.
            switch (table) {
            case PlanData::AreaTable:
                return deleteArea(id, lineChanged);
            case PlanData::FrequencyTable:
                return deleteFrequency(id, lineChanged);
            case PlanData::ObjectTable:
                return deleteObject(id, lineChanged);
            default:
                return true;
            }
        },
        changed);
    // Written on success too, so the caller's variable does not keep an old value.
    if (changedElsewhere)
        *changedElsewhere = changed;
    return deleted;
}

// Asks for confirmation, collects the selected record numbers and deletes them one by one, then
// rebuilds the list from the table.
void Loeschen::BMDELETEClick()
{
    if (!canEdit())
        return;
    VBTools::WaitCursorOn();
    const int answer =
        message(QStringLiteral("ACHTUNG: Durch diese Funktion werden sowohl alle markierten Stationen als auch alle "
                               "zugehörigen Planungssätze unwiderbringlich gelöscht.\r\nSollten Sie sich nicht "
                               "sicher sein, dass Sie dieses wünschen, drücken Sie Abbrechen und legen Sie eine "
                               "Kopie dieser Datenbank an."),
                ui::OkCancel | ui::Critical);
    if (answer != ui::AnswerOk) {
        VBTools::WaitCursorOff();
        return;
    }
    // The ids are copied out before the first deletion, so the loop does not depend on the list
    // widget. With nothing selected the click ends without a message, though the question has been
    // answered by then.
    const QList<qint32> chosen = IdListField::Ids(VBTools::GetSelectedItemData(Listtab, MaxChosen));
    if (chosen.isEmpty()) {
        VBTools::WaitCursorOff();
        return;
    }
    GAUGE::GaugeStart(this, QStringLiteral("Einen Moment Geduld, Daten werden gelöscht."), 1, qint32(chosen.size()),
                      false);
    qint32 i = 0;
    for (qint32 id : chosen) {
        bool changedElsewhere = false;
        // Each entry is a transaction of its own: if 3, 8 and 9 are chosen and 8 fails, 3 is gone
        // and 9 is not tried.
        if (!DeleteEntry(m_table, id, &changedElsewhere)) {
            // Gauge and wait cursor are taken away before the message, which would otherwise wait
            // for an answer behind them.
            GAUGE::GaugeClose(this);
            VBTools::WaitCursorOff();
            if (changedElsewhere)
                LanguageBas::ShowMsg(MsgLinesChangedElsewhere);
            else
                message(QStringLiteral("Fehler beim Speichern der Daten"), ui::OkOnly);
            // Entries deleted before the failure stay deleted: show what is left.
            AnzahlGruppen->setText(QStringLiteral("0"));
            InitTab();
            return;
        }
        GAUGE::GaugeStep(++i);
    }
    GAUGE::GaugeClose(this);
    AnzahlGruppen->setText(QStringLiteral("0"));
    VBTools::WaitCursorOff();
    InitTab();
}

void Loeschen::closeEvent(QCloseEvent *event)
{
    ToolForms::Unload(this, m_unloading, event);
}
