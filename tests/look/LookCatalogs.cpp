// The catalogue forms with German sample content: each form empty, with a
// record shown, with a search list, while a new record is typed, and the
// pages of the forms that have several.

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "catalogs/Adresse.h"
#include "catalogs/Bereiche.h"
#include "catalogs/Checkpoints.h"
#include "catalogs/Desinfekt.h"
#include "catalogs/Gruppe.h"
#include "catalogs/STDText.h"
#include "catalogs/StammTSL.h"
#include "catalogs/Symbol.h"
#include "data/DBTOOLS.h"
#include "framework/HandOver.h"
#include "framework/OCXTools.h"
#include "platform/grid/SpreadGrid.h"
#include "tests/look/Look.h"
#include "util/Global.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/ShellServices.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsGlobals.h"

namespace {

// Symbol pictures and product documents of the demo installation in the
// sandbox's symbol and product folders; the catalogue rows the pages show.
void prepare()
{
    // The pages share one sandbox, so this runs once per process. A second pass would insert the
    // concentration rows again, because only the symbol table is emptied first.
    static bool done = false;
    if (done)
        return;
    done = true;
    // The hygiene team's user, who may change the catalogues.
    VBTools::SetGlobalValue(VBTools::GVBearbeiten, vb::Variant(true));
    const QString demo = QStringLiteral(MERAVO_DEMO_DIR);
    const struct {
        int folder;
        const char *sub;
    } folders[] = {{17, "symbole"}, {15, "produkte"}};
    // The number is the key under which ShellServices holds the folder, and the name serves both
    // as the source below the demo folder and as the target in the sandbox. The target keeps its
    // trailing slash because file names are appended to it directly.
    for (const auto &f : folders) {
        const QString target = look::sandboxPath(QLatin1String(f.sub) + QLatin1Char('/'));
        QDir().mkpath(target);
        util::ShellServices::instance().setFolder(f.folder, target);
        const QDir source(demo + QLatin1Char('/') + QLatin1String(f.sub));
        for (const QString &name : source.entryList(QDir::Files))
            QFile::copy(source.filePath(name), target + name);
    }
    // The order matters for the symbols: the table is emptied before its rows are inserted under
    // fixed numbers. The updates only enrich sample rows that already exist. The pages below rely
    // on these record numbers, such as symbol 9 without a picture, disinfectant 1 with its texts
    // and standard text 3 with its RTF.
    look::exec({
        // The demo clinic's pictograms, and one symbol without a picture.
        QStringLiteral("DELETE FROM %1").arg(DBTOOLS::GetTabName(200)),
        QStringLiteral("INSERT INTO %1 (SYM_RECID, SYM_CODE, SYM_BEZEICH) VALUES "
                       "(1, 'SYM1', 'Hände desinfizieren'), (2, 'SYM2', 'Flächen desinfizieren'), "
                       "(3, 'SYM3', 'Patientenbett aufbereiten'), (4, 'SYM4', 'Instrumente aufbereiten'), "
                       "(5, 'SYM5', 'Wäsche'), (6, 'SYM6', 'Küche'), (7, 'SYM7', 'Sanitärbereich'), "
                       "(9, 'SYM9', 'Schutzhandschuhe (ohne Bild)')")
            .arg(DBTOOLS::GetTabName(200)),
        QStringLiteral("UPDATE MV_CHECKPOINT SET CHE_GRUPPE = 1, CHE_SYMBOL = 1, CHE_OBJEKT = 1, "
                       "CHE_LINK = 'ABLAUMerkblatt Händedesinfektion' WHERE CHE_RECID = 1"),
        QStringLiteral("UPDATE MV_CHECKPOINT SET CHE_GRUPPE = 2, CHE_OBJEKT = 1 WHERE CHE_RECID > 1"),
        QStringLiteral("INSERT INTO MV_KONZENTRATIONEN (KO_RECID, KO_CODE, KO_BEZEICH) VALUES "
                       "(1, 'K05', '0,5 %'), (2, 'K1', '1 %'), (3, 'GEBR', 'gebrauchsfertig')"),
        QStringLiteral("UPDATE MV_DESINFEKT SET DES_EINWIRK = 3, DES_LINK = 'Lindocid-Sicherheitsdatenblatt.pdf', "
                       "DES_TEXT1 = 'Lindenhain Pharma GmbH, Birkenallee 40, 34567 Lindenhain', "
                       "DES_TEXT2 = 'Hygienische und chirurgische Händedesinfektion', "
                       "DES_TEXT3 = 'Alkoholisches Händedesinfektionsmittel, bakterizid, levurozid, begrenzt "
                       "viruzid.' WHERE DES_RECID = 1"),
        QStringLiteral("UPDATE MV_BEREICH SET BA_PERSONAL = 'Stationsleitung Frau Berning', "
                       "BA_HAEUFIGKEIT0 = '0001\\0003\\', BA_HAEUFIGKEIT1 = '0002\\' WHERE BA_RECID = 1"),
        QStringLiteral("UPDATE MV_GRUPPEN SET GRP_TYP = GRP_RECID, GRP_POSITION = GRP_RECID * 10"),
        QStringLiteral("UPDATE MV_STDTEXT SET STD_RTFTEXT = '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation "
                       "Sans;}}\\f0\\fs20 {\\b Schutzkleidung:} Kittel, Handschuhe und Mund-Nasen-Schutz vor "
                       "Betreten des Zimmers anlegen.\\par Beim Verlassen im Zimmer ablegen, danach "
                       "H\\~~~e4nde desinfizieren.\\par}' WHERE STD_RECID = 3"),
    });
}

// Builds a catalogue form and shows it; the arguments go on to the form, as the kind number does
// for StammTSL. The null parent makes it a top-level widget, which a page has to return.
template <typename Form, typename... Args>
Form *open(Args &&...args)
{
    prepare();
    // The hand-over values are global, so whatever an earlier page left there is cleared before
    // the form is built.
    framework::ResetHandOver();
    auto *form = CatalogueForm::make<Form>(nullptr, std::forward<Args>(args)...);
    look::show(form);
    return form;
}

// Types a criterion into SuchTab's column (4 code, 5 designation) and ends the
// edit as the user does.
void search(CatalogueForm *form, int column, const QString &text)
{
    form->SuchTab->setCellText(column, 1, text);
    // No keystroke ends the edit here, so the signal is emitted by hand. Its column and row must
    // name the cell filled above.
    emit form->SuchTab->editModeChanged(column, 1, 0, true);
    look::settle();
}

// Works on a form that is already open and returns it as a plain widget, so that a page can end
// with this call.
QWidget *shown(CatalogueForm *form, qint32 recid)
{
    form->DisplayStammData(recid);
    look::settle();
    return form;
}

// The form with all its entries listed and one of them shown.
template <typename Form, typename... Args>
QWidget *listed(qint32 recid, Args &&...args)
{
    auto *form = open<Form>(std::forward<Args>(args)...);
    // Column 5 is the designation, and the star lists all entries. The search runs before the
    // record is loaded, so the record is what the form shows last.
    search(form, 5, QStringLiteral("*"));
    return shown(form, recid);
}

// A record shown on the page `index` of the form's tabs (-1: the last).
template <typename Form>
QWidget *onPage(Form *form, qint32 recid, int index)
{
    shown(form, recid);
    // Tab indexes count from zero: 1 is the second tab, and with four tabs -1 would become 3.
    form->SSTab1->setCurrentIndex(index < 0 ? form->SSTab1->count() - 1 : index);
    look::settle();
    return form;
}

QWidget *typingNew(CatalogueForm *form, const QString &code, const QString &designation)
{
    // The button comes first, and code and designation are then typed into the form as the click
    // leaves it.
    form->BMAccept->click();
    form->Code->setText(code);
    form->Bezeich->setText(designation);
    // In Qt, setText() emits textChanged but not textEdited, which stands for typing by the user,
    // so that signal is sent by hand.
    emit form->Bezeich->textEdited(designation);
    look::settle();
    return form;
}

// Does the work of open() for Bereiche, with one step in between: the planning kind must be set
// after the reset, which would wipe it, and before the form is built. The pages use 1 for areas, 2
// for leaflets, 3 for care standards and 4 for reprocessing.
Bereiche *areas(int planungsArt)
{
    prepare();
    framework::ResetHandOver();
    framework::HandOver().PlanungsArt = planungsArt;
    auto *form = CatalogueForm::make<Bereiche>(nullptr);
    look::show(form);
    return form;
}

}  // namespace

// ---- Frequencies, concentrations, staff ----

LOOK_PAGE("catalogs-StammTSL-frequencies-empty")
{
    // The number selects the catalogue this shared form edits: 14 frequencies, 16 concentrations,
    // 379 staff.
    return open<StammTSL>(qint16(14));
}

LOOK_PAGE("catalogs-StammTSL-frequencies-search")
{
    return listed<StammTSL>(1, qint16(14));
}

LOOK_PAGE("catalogs-StammTSL-concentrations-new")
{
    // K2 is not among the codes prepare() inserts (K05, K1, GEBR), so the entry is really a new
    // one.
    return typingNew(open<StammTSL>(qint16(16)), QStringLiteral("K2"), QStringLiteral("2 %"));
}

LOOK_PAGE("catalogs-StammTSL-staff-record")
{
    return shown(open<StammTSL>(qint16(379)), 2);
}

// ---- Areas, leaflets, care standards, reprocessing ----

LOOK_PAGE("catalogs-Bereiche-areas-record")
{
    // listed() would go through open() and leave the planning kind unset, so its search and
    // display steps are repeated here.
    Bereiche *form = areas(1);
    search(form, 5, QStringLiteral("*"));
    return shown(form, 1);
}

LOOK_PAGE("catalogs-Bereiche-areas-frequencies")
{
    // Area 1 is the record that prepare() gives frequencies, so this last tab has something to
    // show.
    return onPage(areas(1), 1, -1);
}

LOOK_PAGE("catalogs-Bereiche-leaflets-record")
{
    return shown(areas(2), 12);
}

LOOK_PAGE("catalogs-Bereiche-carestandards-new")
{
    return typingNew(areas(3), QStringLiteral("PS-DK"), QStringLiteral("Pflegestandard Blasenkatheter"));
}

LOOK_PAGE("catalogs-Bereiche-reprocessing-record")
{
    return shown(areas(4), 30);
}

// ---- Objects and checkpoints ----

LOOK_PAGE("catalogs-Checkpoints-empty")
{
    return open<Checkpoints>();
}

LOOK_PAGE("catalogs-Checkpoints-record")
{
    // Checkpoint 1 is the one prepare() gives a symbol and a linked document; the others only get
    // a group and an object.
    return listed<Checkpoints>(1);
}

LOOK_PAGE("catalogs-Checkpoints-new")
{
    return typingNew(open<Checkpoints>(), QStringLiteral("SPUEL"), QStringLiteral("Steckbeckenspüler"));
}

// ---- Disinfectants ----

LOOK_PAGE("catalogs-Desinfekt-record")
{
    return listed<Desinfekt>(1);
}

LOOK_PAGE("catalogs-Desinfekt-pages")
{
    return onPage(open<Desinfekt>(), 1, 1);
}

LOOK_PAGE("catalogs-Desinfekt-lastpage")
{
    return onPage(open<Desinfekt>(), 1, -1);
}

LOOK_PAGE("catalogs-DesInfo")
{
    // DesInfo is created directly and filled by hand, without open() or a record. It is returned
    // unshown, as the picture program shows the widget itself.
    prepare();
    auto *info = new DesInfo;
    info->Fill({QStringLiteral("Lindenhain Pharma GmbH, Birkenallee 40, 34567 Lindenhain"),
                QStringLiteral("Hygienische und chirurgische Händedesinfektion; 3 ml in die trockenen Hände geben und "
                               "30 Sekunden einreiben, Fingerkuppen, Daumen und Nagelfalze besonders beachten."),
                QStringLiteral("Alkoholisches Händedesinfektionsmittel, bakterizid, levurozid, begrenzt viruzid."),
                QStringLiteral("100 g enthalten 45 g Propan-2-ol, 30 g Propan-1-ol.")});
    return info;
}

// ---- Symbols ----

LOOK_PAGE("catalogs-Symbol-metafile")
{
    return listed<Symbol>(1);
}

LOOK_PAGE("catalogs-Symbol-nopicture")
{
    // Record 9 is shown without a search, so the list stays as the form opened it.
    return shown(open<Symbol>(), 9);
}

// ---- Standard texts ----

LOOK_PAGE("catalogs-STDText-record")
{
    return listed<STDText>(3);
}

// A new text in the program's flat look: the designation is disabled.
LOOK_PAGE("catalogs-STDText-new")
{
    // The flat look is switched on before the form is built and shown, and both settings are taken
    // back straight after open(). Otherwise the pages that follow would be drawn in this style
    // too.
    GLOBAL::ProjektDefaults().NewStyle = true;
    OCXTools::InstallFormStyler();
    auto *form = open<STDText>();
    VBTools::SetFormStyler({});
    GLOBAL::ProjektDefaults().NewStyle = false;
    // typingNew() is not used because it would also write into the designation, which is disabled
    // in this state; only the code is typed.
    form->BMAccept->click();
    form->Code->setText(QStringLiteral("HD"));
    look::settle();
    return form;
}

// ---- Catalogue groups ----

LOOK_PAGE("catalogs-Gruppe-record")
{
    return listed<Gruppe>(1);
}

// ---- Clinic address ----

LOOK_PAGE("catalogs-Adresse")
{
    // Neither a search nor a record number is needed: the form is pictured just as it opens.
    return open<Adresse>();
}
