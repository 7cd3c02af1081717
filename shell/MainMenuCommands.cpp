/*
 * Builds the fixed list of the main window's commands and answers lookups on it. Small factories
 * return closures that write hand-over values, settings cells and the current table number; item,
 * button and separator put these into MainCommand records with a caption, a target name and a show
 * kind, and buildCommands appends them menu by menu. Building the list runs none of the closures:
 * RunMainCommand calls them when a command runs, before its target opens. What they write is
 * shared state that stays until something overwrites it, so a value that a command does not set
 * still comes from an earlier one.
 */
#include "shell/MainMenuCommands.h"

#include <optional>

#include "data/DBTOOLS.h"
#include "framework/HandOver.h"
#include "shell/ShellState.h"
#include "util/ShellServices.h"
#include "util/VBTools.h"

namespace shell {

namespace {

using framework::HandOver;

// Stores the number as a 32-bit Variant. Negative values are allowed: Datei 50 passes the mode -1.
void cell(qint16 index, int value)
{
    VBTools::SetGlobalValue(index, vb::Variant(qint32(value)));
}

// The report layouts' folder becomes the current folder.
void layoutFolder()
{
    VBTools::ChangeDirectory(util::ShellServices::instance().folder(13));
}

// The print dialog opened from the main window.
std::function<void()> printDialog(int mode, bool plans, bool changeFolder)
{
    // Captures by value, because the closure lives in the static command list long after this call
    // has returned and a reference to a parameter would dangle. With (3, true, false) it sets
    // IstHygieneplan to true, DruckVorauswahl to 4, GVFormModus to 3 and GVDruckAufrufer to 0, and
    // leaves the folder alone.
    return [=] {
        // Without plans, both hand-over values keep what an earlier command left in them.
        if (plans) {
            HandOver().IstHygieneplan = true;
            HandOver().DruckVorauswahl = 4;
        }
        // The current folder belongs to the whole process, and nothing here sets it back
        // afterwards.
        if (changeFolder)
            layoutFolder();
        cell(VBTools::GVFormModus, mode);
        cell(VBTools::GVDruckAufrufer, 0);
    };
}

// Returns a closure that sets PlanungsArt, and a flag only where its optional holds a value.
// std::nullopt leaves the flag as it was, which is not the same as passing false: planKind(3,
// std::nullopt, true) sets PlanungsArt 3 and IstPflegeStandard true and does not touch
// IstHygieneplan. The order here is hygiene, then care, while sortOrder takes care first; both are
// optional<bool>, so the compiler accepts swapped arguments.
std::function<void()> planKind(int art, std::optional<bool> hygiene, std::optional<bool> care)
{
    return [=] {
        HandOver().PlanungsArt = art;
        if (hygiene)
            HandOver().IstHygieneplan = *hygiene;
        if (care)
            HandOver().IstPflegeStandard = *care;
    };
}

// Treats its optional flags as planKind does, then sets the mode cell and the current table.
// sortOrder(203, 8, true, false, std::nullopt) gives IstPflegeStandard true, IstAufbereitung
// false, mode 8 and table 203, with IstHygieneplan unchanged. PlanungsArt is not written, so it
// still holds the value of an earlier command.
std::function<void()> sortOrder(qint16 table, int mode, std::optional<bool> care, std::optional<bool> reprocessing,
                                std::optional<bool> hygiene)
{
    return [=] {
        if (care)
            HandOver().IstPflegeStandard = *care;
        if (reprocessing)
            HandOver().IstAufbereitung = *reprocessing;
        if (hygiene)
            HandOver().IstHygieneplan = *hygiene;
        cell(VBTools::GVFormModus, mode);
        DBTOOLS::SetAktTabNr(table);
    };
}

// Makes the table current and then runs a second closure, so one command can combine a table
// number with, for example, a planKind.
std::function<void()> table(qint16 number, std::function<void()> more = {})
{
    return [=] {
        DBTOOLS::SetAktTabNr(number);
        // Calling an empty std::function throws std::bad_function_call, and the default argument
        // is empty.
        if (more)
            more();
    };
}

// The mode cell is the only value passed on: 0 for the Bereiche layout and 1 for Hautschutz, from
// the menu and the toolbar alike.
std::function<void()> htmlLayout(int mode)
{
    return [=] { cell(VBTools::GVFormModus, mode); };
}

// Joins folder paths for the program information. Each entry ends with a bar and one more bar
// closes the list, so folders A and B give "A|B||", the same form as the title strings. The
// folders are looked up at the time of the call.
QString folderList(std::initializer_list<int> folders, const QString &last = QString(), bool withLast = false)
{
    QString list;
    for (int f : folders)
        list += util::ShellServices::instance().folder(f) + QLatin1Char('|');
    // A separate flag decides this, not an empty text, so that an empty last value still takes its
    // place in the list and stays in step with its title.
    if (withLast)
        list += last + QLatin1Char('|');
    return list + QLatin1Char('|');
}

// Separators carry an index of their own, so that they too can be told apart by source and index.
// RunMainCommand does nothing for them.
MainCommand separator(CommandSource source, int index, bool hidden = false)
{
    MainCommand c;
    c.source = source;
    c.index = index;
    c.caption = QStringLiteral("-");
    c.how = ShowKind::Separator;
    c.hidden = hidden;
    return c;
}

// Common base of the visible commands. The tooltip, arguments and chooseTarget stay empty here;
// callers that need them set them on the returned record before adding it.
MainCommand item(CommandSource source, int index, const QString &caption, const QString &target, ShowKind how,
                 std::function<void()> handOver = {}, Right right = Right::None)
{
    MainCommand c;
    c.source = source;
    c.index = index;
    c.caption = caption;
    c.target = target;
    c.how = how;
    c.handOver = std::move(handOver);
    c.right = right;
    return c;
}

// The source is fixed to Toolbar, which also changes how RunMainCommand treats the command:
// pending events run first, and a missing layout right has its own text.
MainCommand button(int index, const QString &caption, const QString &tooltip, const QString &target, ShowKind how,
                   std::function<void()> handOver = {}, Right right = Right::None)
{
    MainCommand c = item(CommandSource::Toolbar, index, caption, target, how, std::move(handOver), right);
    c.tooltip = tooltip;
    return c;
}

// Has no target and is marked BuiltIn, so the hidden flag is what stops RunMainCommand from acting
// on it. Clearing the flag without giving a target and another kind would make the item unload the
// main window, as Beenden does.
MainCommand hiddenItem(CommandSource source, int index, const QString &caption)
{
    MainCommand c = item(source, index, caption, QString(), ShowKind::BuiltIn);
    c.hidden = true;
    return c;
}

// Appends the records in display order. An index must be unique within its source, because
// FindMainCommand returns the first match and CommandObjectName builds the object name from the
// pair. In the captions a single ampersand marks the shortcut letter and a double one shows a
// literal ampersand, so "T&&S" reads T&S.
QList<MainCommand> buildCommands()
{
    using S = CommandSource;
    using K = ShowKind;
    const QString stammDru = QStringLiteral("StammDru");
    const QString layouter = QStringLiteral("HTMLLayouter");
    const QString designer = QStringLiteral("HygienePrinting.DesignLayouts");
    const QString planungAW = QStringLiteral("PlanungAW");
    const QString reihenfolge = QStringLiteral("Reihenfolge");
    const QString bereiche = QStringLiteral("Bereiche");
    const QString stammTSL = QStringLiteral("StammTSL");
    const QString loeschen = QStringLiteral("Loeschen");
    const QString isql = QStringLiteral("ISQL");
    const QString info = QStringLiteral("InfoForm.SetInfo");

    QList<MainCommand> c;
    // Datei
    c << item(S::Datei, 30, QStringLiteral("&Pläne drucken ... "), stammDru, K::Modeless, printDialog(0, true, true));
    c << item(S::Datei, 31, QStringLiteral("HTML Pläne ausgeben..."), stammDru, K::Modeless,
              printDialog(3, true, false));
    c << hiddenItem(S::Datei, 35, QStringLiteral("&Merkblätter drucken..."));
    c << hiddenItem(S::Datei, 37, QStringLiteral("&Hautschutzpläne drucken..."));
    c << separator(S::Datei, 38);
    c << item(S::Datei, 40, QStringLiteral("Planungs&daten drucken Bereiche..."), stammDru, K::Modeless,
              printDialog(2, false, true));
    c << item(S::Datei, 45, QStringLiteral("Planungs&daten drucken Hautschutz..."), stammDru, K::Modeless,
              printDialog(6, false, true));
    c << separator(S::Datei, 47);
    c << item(S::Datei, 50, QStringLiteral("Kataloge drucken..."), stammDru, K::Modeless, printDialog(-1, false, true));
    c << separator(S::Datei, 60, true);
    c << hiddenItem(S::Datei, 65, QStringLiteral("&HTML Ausgabe Merkblätter..."));
    c << hiddenItem(S::Datei, 70, QStringLiteral("&HTML Ausgabe Bereich..."));
    c << hiddenItem(S::Datei, 75, QStringLiteral("&HTML Ausgabe Hautschutz..."));
    c << separator(S::Datei, 76);
    c << item(S::Datei, 79, QStringLiteral("H&TML Layout Bereiche && Merkblätter..."), layouter, K::Modeless,
              htmlLayout(0));
    c << item(S::Datei, 80, QStringLiteral("H&TML Layout Hautschutz ..."), layouter, K::Modeless, htmlLayout(1));
    // Needs the layout right; rightGiven chooses the refusal text by the command's source, so the
    // same designer refuses differently from the toolbar.
    c << item(S::Datei, 84, QStringLiteral("Druck Layout..."), designer, K::InPlace, {}, Right::Layout);
    c << separator(S::Datei, 85);
    c << item(S::Datei, 90, QStringLiteral("Import T&&S Datenbank"), QStringLiteral("ImportTS"), K::Modeless, {},
              Right::Edit);
    c << item(S::Datei, 92, QStringLiteral("T&&S Druckdisketten ..."), QStringLiteral("MeravoBAS.ErstelleDruckDiskette"),
              K::InPlace);
    c << separator(S::Datei, 95);
    // An empty target with BuiltIn makes RunMainCommand unload the main window instead of looking
    // up a name.
    c << item(S::Datei, 99, QStringLiteral("&Beenden    "), QString(), K::BuiltIn);

    // Bearbeiten
    c << item(S::Bearbeiten, 10, QStringLiteral("&Bereiche..."), QStringLiteral("Planung"), K::Modeless,
              planKind(1, true, false));
    // The next three items open the same form; PlanungsArt 2, 3 or 4 tells them apart.
    c << item(S::Bearbeiten, 15, QStringLiteral("&Merkblätter ..."), planungAW, K::Modeless,
              planKind(2, false, false));
    c << item(S::Bearbeiten, 16, QStringLiteral("&Pflegestandards ..."), planungAW, K::Modeless,
              planKind(3, false, true));
    // Sets PlanungsArt alone. Both flags keep their values, so after Pflegestandards
    // IstPflegeStandard is still true here.
    c << item(S::Bearbeiten, 17, QStringLiteral("&Aufbereitung..."), planungAW, K::Modeless,
              planKind(4, std::nullopt, std::nullopt));
    c << item(S::Bearbeiten, 20, QStringLiteral("&Hautschutz..."), QStringLiteral("PLANHand"), K::Modeless);
    c << separator(S::Bearbeiten, 35);
    // This item and the next differ only in IstHygieneplan: both pass table 203 and mode 0. The
    // three after them have modes of their own, 8, 9 and 7.
    c << item(S::Bearbeiten, 40, QStringLiteral("Reihenfolge Bereiche ..."), reihenfolge, K::Modeless,
              sortOrder(203, 0, false, false, true));
    c << item(S::Bearbeiten, 45, QStringLiteral("Reihenfolge Merkblätter ..."), reihenfolge, K::Modeless,
              sortOrder(203, 0, false, false, false));
    c << item(S::Bearbeiten, 46, QStringLiteral("Reihenfolge Pflegestandards ..."), reihenfolge, K::Modeless,
              sortOrder(203, 8, true, false, std::nullopt));
    c << item(S::Bearbeiten, 47, QStringLiteral("Reihenfolge Aufbereitung ..."), reihenfolge, K::Modeless,
              sortOrder(203, 9, false, true, false));
    c << item(S::Bearbeiten, 48, QStringLiteral("Reihenfolge Hautschutzplan ..."), reihenfolge, K::Modeless,
              sortOrder(203, 7, false, false, true));
    c << separator(S::Bearbeiten, 49);
    // For tables 201 and 10 only IstPflegeStandard is reset; the other two flags are left as they
    // were.
    c << item(S::Bearbeiten, 50, QStringLiteral("Reihenfolge Objekte/Checkpunkte ..."), reihenfolge, K::Modeless,
              sortOrder(201, 0, false, std::nullopt, std::nullopt));
    c << item(S::Bearbeiten, 60, QStringLiteral("Reihenfolge Gruppen..."), reihenfolge, K::Modeless,
              sortOrder(10, 0, false, std::nullopt, std::nullopt));

    // Kataloge
    c << item(S::Kataloge, 1, QStringLiteral("&Adresse..."), QStringLiteral("Adresse"), K::Modeless, table(1));
    // Four items share this form and table 15. The table is made current first, then planKind sets
    // PlanungsArt to 1, 2, 3 or 4.
    c << item(S::Kataloge, 5, QStringLiteral("&Bereiche..."), bereiche, K::Modeless,
              table(15, planKind(1, true, false)));
    c << item(S::Kataloge, 7, QStringLiteral("&Merkblätter ..."), bereiche, K::Modeless,
              table(15, planKind(2, false, false)));
    c << item(S::Kataloge, 8, QStringLiteral("&Pflegestandards..."), bereiche, K::Modeless,
              table(15, planKind(3, std::nullopt, true)));
    c << item(S::Kataloge, 9, QStringLiteral("&Aufbereitung..."), bereiche, K::Modeless,
              table(15, planKind(4, std::nullopt, std::nullopt)));
    c << separator(S::Kataloge, 10);
    c << item(S::Kataloge, 20, QStringLiteral("&Häufigkeiten..."), stammTSL, K::Modeless, table(14));
    c << item(S::Kataloge, 30, QStringLiteral("&Konzentrationen..."), stammTSL, K::Modeless, table(16));
    c << item(S::Kataloge, 40, QStringLiteral("&Personal..."), stammTSL, K::Modeless, table(379));
    c << item(S::Kataloge, 50, QStringLiteral("&Desinfektionsmittel..."), QStringLiteral("Desinfekt"), K::Modeless,
              table(202));
    c << separator(S::Kataloge, 55);
    c << item(S::Kataloge, 60, QStringLiteral("&Objekte und Checkpunkte ..."), QStringLiteral("Checkpoints"),
              K::Modeless, table(201));
    c << item(S::Kataloge, 70, QStringLiteral("&Symbole..."), QStringLiteral("Symbol"), K::Modeless, table(200));
    c << separator(S::Kataloge, 75);
    c << item(S::Kataloge, 80, QStringLiteral("Standardtexte..."), QStringLiteral("STDText"), K::Modeless);
    c << separator(S::Kataloge, 85);
    c << item(S::Kataloge, 90, QStringLiteral("Kataloggruppen..."), QStringLiteral("Gruppe"), K::Modeless, table(10));

    // Extras
    c << item(S::Extras, 5, QStringLiteral("Stationen wechseln..."), QStringLiteral("StatWechsel"),
              K::ModelessAtOnce);
    c << item(S::Extras, 20, QStringLiteral("Planungs&daten übernehmen..."), QStringLiteral("PlanungsÜbernahme"),
              K::Modeless);
    // The same form serves the two delete items of the Wartung menu; the current table, here 15
    // and there 14 or 201, is what the command hands over to tell them apart.
    c << item(S::Extras, 23, QStringLiteral("Merkblätter/Bereiche löschen..."), loeschen, K::Modeless, table(15),
              Right::Edit);
    c << item(S::Extras, 25, QStringLiteral("Suchen und &ersetzen..."), QStringLiteral("SuchErsetz"), K::Modeless);
    c << separator(S::Extras, 30);
    {
        MainCommand rights = item(S::Extras, 31, QStringLiteral("Benutzer&rechte..."), QStringLiteral("UserInst"),
                                  K::Modeless);
        // Evaluated at each run, because the list is built once while the supervisor cell can
        // change later. The result takes precedence over the target given above. No right is set,
        // so a user without the cell is led to UserPass instead of being refused.
        rights.chooseTarget = [] {
            return VBTools::GetGlobalValue(VBTools::GVSupervisor).toBool() ? QStringLiteral("UserInst")
                                                                           : QStringLiteral("UserPass");
        };
        c << rights;
    }
    c << item(S::Extras, 40, QStringLiteral("Systemeinstellungen..."), QStringLiteral("System"), K::Modeless, {},
              Right::Supervisor);
    c << separator(S::Extras, 45);
    c << item(S::Extras, 50, QStringLiteral("Datenbank wechseln..."), QStringLiteral("DBWechsel"), K::Modeless);
    // The routine opens its form itself and returns it, which lets RunMainCommand keep the main
    // window disabled until that form is gone.
    c << item(S::Extras, 60, QStringLiteral("Datenbank e&xportieren"), QStringLiteral("MeravoBAS.ShowDBExport"),
              K::ShowsForm);
    c << separator(S::Extras, 65);
    c << item(S::Extras, 70, QStringLiteral("Auf andere Bank Wechseln"), QStringLiteral("MeravoBAS.WechselHerstellerDB"),
              K::InPlace);
    c << separator(S::Extras, 71);
    // RunMainCommand and allowedBeforeLogin recognise the database check by Extras and index 72,
    // so a new number here must be changed there as well.
    c << item(S::Extras, 72, QStringLiteral("Datenbankstruktur prüfen ..."), QString(), K::BuiltIn);
    c << item(S::Extras, 73, QStringLiteral("Datenbankstruktur überarbeiten ..."),
              QStringLiteral("MeravoBAS.UeberarbeiteDatenbank"), K::InPlace, {}, Right::Edit);
    c << separator(S::Extras, 75);
    c << item(S::Extras, 80, QStringLiteral("Import Desinfektionsmittel"),
              QStringLiteral("Import.ImportDesinfektionsmittel"), K::InPlace, {}, Right::Edit);

    // Info
    {
        MainCommand about = item(S::Info, 10, QStringLiteral("&Info"), info, K::Modal);
        // The strings are made when the command runs. Made here, they would keep the folders as
        // they were when the list was first built.
        about.arguments = [] { return QVariantList{InfoTitlesFromMenu(), InfoValuesFromMenu()}; };
        c << about;
    }
    // Opened without an owner and without disabling the main window, so both can be used side by
    // side.
    c << item(S::Info, 20, QStringLiteral("&iSQL starten..."), isql, K::NoOwner, {}, Right::Supervisor);

    // Wartung
    c << item(S::Pro, 50, QStringLiteral("&Häufigkeiten löschen..."), loeschen, K::Modeless, table(14));
    c << item(S::Pro, 51, QStringLiteral("&Objekte löschen..."), loeschen, K::Modeless, table(201));
    c << item(S::Pro, 52, QStringLiteral("&Interactive SQL..."), isql, K::NoOwner, {}, Right::Supervisor);

    // Toolbar
    c << button(1, QStringLiteral("Druck"), QStringLiteral("Druck Pläne"), stammDru, K::Modeless,
                printDialog(0, true, true));
    c << button(2, QStringLiteral("HTML"), QStringLiteral("HTML-Ausgabe Pläne"), stammDru, K::Modeless,
                printDialog(3, true, false));
    c << separator(S::Toolbar, 3);
    c << button(4, QStringLiteral("Bereich"), QStringLiteral("Planung Bereich"), QStringLiteral("Planung"),
                K::Modeless, planKind(1, true, false));
    c << button(5, QStringLiteral("Merkblatt"), QStringLiteral("Planung Merkblätter"), planungAW, K::Modeless,
                planKind(2, false, false));
    c << button(6, QStringLiteral("Pflege"), QStringLiteral("Planung Pflegestandards"), planungAW, K::Modeless,
                planKind(3, false, true));
    c << button(7, QStringLiteral("Haut"), QStringLiteral("Planung Hautschutz"), QStringLiteral("PLANHand"),
                K::Modeless);
    c << separator(S::Toolbar, 8);
    c << button(9, QStringLiteral("Ber/An"), QStringLiteral("HTML Layout Bereiche && Anwendungen"), layouter,
                K::Modeless, htmlLayout(0));
    c << button(10, QStringLiteral("Haut"), QStringLiteral("HTML Layout Hautschutz"), layouter, K::Modeless,
                htmlLayout(1));
    c << separator(S::Toolbar, 11);
    c << button(12, QStringLiteral("Layout"), QStringLiteral("Druck Layout"), designer, K::InPlace, {}, Right::Layout);
    c << separator(S::Toolbar, 13);
    c << button(14, QStringLiteral("Ende"), QStringLiteral("Programm beenden"), QString(), K::BuiltIn);

    // Status bar
    {
        MainCommand status = item(S::StatusBar, 1, QString(), info, K::Modal);
        // Also made at run time, since this list includes the current database, which can change
        // while the program runs.
        status.arguments = [] { return QVariantList{InfoTitlesFromStatusBar(), InfoValuesFromStatusBar()}; };
        c << status;
    }
    return c;
}

}  // namespace

const QList<MainCommand> &MainCommands()
{
    // Built on the first call and never changed afterwards, so references and pointers into it
    // stay valid until the program ends.
    static const QList<MainCommand> commands = buildCommands();
    return commands;
}

// Searches from the front and returns a pointer into the static list, which the caller must not
// delete. Separators and hidden items are found as well, so a result is not proof that the command
// can run.
const MainCommand *FindMainCommand(CommandSource source, int index)
{
    for (const MainCommand &c : MainCommands()) {
        if (c.source == source && c.index == index)
            return &c;
    }
    return nullptr;
}

QString SourceName(CommandSource source)
{
    // Has no default branch, so a compiler can warn when a new CommandSource lacks a name. The
    // empty string below is for values outside the enum.
    switch (source) {
    case CommandSource::Datei:
        return QStringLiteral("MenuDatei");
    case CommandSource::Bearbeiten:
        return QStringLiteral("MenuBearbeiten");
    case CommandSource::Kataloge:
        return QStringLiteral("MenuKataloge");
    case CommandSource::Extras:
        return QStringLiteral("MenuExtras");
    case CommandSource::Info:
        return QStringLiteral("MenuInfo");
    case CommandSource::Pro:
        return QStringLiteral("MenuPro");
    case CommandSource::Toolbar:
        return QStringLiteral("Toolbar1");
    case CommandSource::StatusBar:
        return QStringLiteral("StatusBar1");
    }
    return QString();
}

QString CommandObjectName(CommandSource source, int index)
{
    return SourceName(source) + QLatin1Char('_') + QString::number(index);
}

// The titles pair with InfoValuesFromMenu by position: six titles, six folders. Adding, removing
// or moving an entry means doing the same in both.
QString InfoTitlesFromMenu()
{
    return QStringLiteral("System|Daten|Symbole|HTML-Pläne|HTML-Plan Symbole|Produkte||");
}

QString InfoValuesFromMenu()
{
    return folderList({16, 1, 17, 10, 9, 15});
}

QString InfoTitlesFromStatusBar()
{
    return QStringLiteral("System|Daten|Symbole|HTML-Pläne|Produkte|Aktuelle Datenbank||");
}

// Five folders come first and the current database follows as the sixth value, under the title
// "Aktuelle Datenbank".
QString InfoValuesFromStatusBar()
{
    return folderList({16, 1, 17, 11, 15}, AktuelleDatenbank(), true);
}

}  // namespace shell
