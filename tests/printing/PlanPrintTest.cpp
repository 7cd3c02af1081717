// Plan prints: the plan query, the composed list texts, standard-text
// references and hyperlinks, hygiene plans with contents and split files,
// planning data and skin-protection plans, on a database made from the
// schema description.

#include "tests/printing/PrintDialogFixture.h"

#include "framework/PlanTextMarkers.h"
#include "platform/grid/SpreadGrid.h"
#include "framework/TabTools.h"
#include "printing/PlanPrinting.h"
#include "platform/db/RowRecordset.h"
#include "platform/db/SqliteBackend.h"
#include "tests/support/GroupFolder.h"
#include "printing/PlanRows.h"
#include "tests/support/HeldWrite.h"

#include <QCheckBox>
#include <functional>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <iostream>

namespace {

// Runs plan prints on a small database and checks the texts composed for a plan line, the query
// that picks the lines, and the finished PDF files. The PlanPrint fixture fills the tables and
// installs the plan printer; a test then sets the hand-over and the dialog's boxes, queues the
// answers of the dialogs to come with answerPdf, and calls printPlan, which defines the common
// values before it starts the print. Global settings, queued answers and captured boxes are shared
// state, so loops over several cases clear them between passes. Later tests block or break the
// database, swap the options dialog or limit the recordsets, and expect a plan that is printed
// whole or dropped with one box.
bool writeBytes(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

class PlanPrint : public PrintDialog {
protected:
    // A product folder holding "Blatt.pdf", the site's folder, and the first
    // disinfectant linked to the document.
    void linkProductDocument()
    {
        // Folder 15 is where product documents are read from and folder 11 is where the site is
        // written. Both are directed into the temporary folder before any link is made.
        QDir(tmp.path()).mkpath(QStringLiteral("produkte"));
        QDir(tmp.path()).mkpath(QStringLiteral("site"));
        // The document is the four bytes "%PDF", a size the link tests later use to recognise the
        // copy. A failed ASSERT leaves only this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(writeBytes(path("produkte/Blatt.pdf"), "%PDF"));
        shell.setFolder(15, path("produkte/"));
        shell.setFolder(11, path("site/"));
        // Product 1 is not among the rows inserted in SetUp below; it has to be in the database
        // before them. An UPDATE that matches no row would leave the product without a link.
        exec(QStringLiteral("UPDATE MV_DESINFEKT SET DES_LINK = 'Blatt.pdf' WHERE DES_RECID = 1"));
    }

    // The layout `from` of the layout folder written as `to` with `what`
    // replaced by `with`; false when `from` lacks `what` or cannot be copied.
    bool deriveLayout(const QString &from, const QString &to, const QString &what, const QString &with)
    {
        QFile in(path("layouts/") + from);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        QString layout = QString::fromUtf8(in.readAll());
        // Without this check a layout that no longer holds the text would be copied unchanged, and
        // the test using it would check the wrong thing without notice.
        if (!layout.contains(what))
            return false;
        // Replaces every occurrence, not just the first, so `what` must be specific enough not to
        // hit other parts of the layout.
        layout.replace(what, with);
        QFile out(path("layouts/") + to);
        return out.open(QIODevice::WriteOnly) && out.write(layout.toUtf8()) > 0;
    }

    void SetUp() override
    {
        PrintDialog::SetUp();
        // The dispatcher's plan printer is a global pointer; TearDown takes it out again.
        framework::PlanPrinter::install(&printing::planPrinter());
        // The rows carry the odd cases the tests lean on: area 2's name begins with "zz", area 3
        // has BA_NOPRINT set, area 10012 ends in the digits of 0012, staff 9999 and 10000 stand
        // for an area's own staff, standard text 2 refers to itself, text 3 has an apostrophe in
        // its code and text 4 leads on to text 1. Changing one of them changes expected texts far
        // below.
        const QStringList rows = {
            "INSERT INTO MV_BEREICH (BA_RECID, BA_CODE, BA_BEZEICH, BA_TYP, BA_PERSONAL, BA_PERSONAL2, BA_NOPRINT, "
            "BA_HAEUFIGKEIT0) VALUES (1, 'N', 'Station Nord', 1, 'Pflege Nord', 'Reinigung Nord', 0, '0001\\')",
            "INSERT INTO MV_BEREICH (BA_RECID, BA_CODE, BA_BEZEICH, BA_TYP, BA_PERSONAL, BA_PERSONAL2, BA_NOPRINT) "
            "VALUES (2, 'S', 'zzStation Süd', 1, '', '', 0)",
            "INSERT INTO MV_BEREICH (BA_RECID, BA_CODE, BA_BEZEICH, BA_TYP, BA_NOPRINT) VALUES (3, 'X', 'Gesperrt', 1, 1)",
            "INSERT INTO MV_BEREICH (BA_RECID, BA_CODE, BA_BEZEICH, BA_TYP, BA_NOPRINT) VALUES (10012, 'F', 'Fern', 1, 0)",
            "INSERT INTO MV_HAEUFIGKEIT (HAE_RECID, HAE_CODE, HAE_BEZEICH) VALUES (1, 'T', 'täglich')",
            "INSERT INTO MV_HAEUFIGKEIT (HAE_RECID, HAE_CODE, HAE_BEZEICH) VALUES (2, 'W', 'wöchentlich')",
            "INSERT INTO MV_CHECKPOINT (CHE_RECID, CHE_CODE, CHE_BEZEICH, CHE_GRUPPE, CHE_SYMBOL) VALUES (1, 'WB', 'Waschbecken', 1, '0')",
            "INSERT INTO MV_CHECKPOINT (CHE_RECID, CHE_CODE, CHE_BEZEICH, CHE_GRUPPE, CHE_SYMBOL) VALUES (2, 'BO', 'Boden', 2, '0')",
            "INSERT INTO MV_CHECKPOINT (CHE_RECID, CHE_CODE, CHE_BEZEICH, CHE_GRUPPE, CHE_SYMBOL) VALUES (3, 'TU', 'Tür', 1, '0')",
            "INSERT INTO MV_CHECKPOINT (CHE_RECID, CHE_CODE, CHE_BEZEICH, CHE_GRUPPE, CHE_SYMBOL) VALUES (4, 'PR', 'Protokollobjekt', 1, '0')",
            "INSERT INTO MV_CHECKPOINT (CHE_RECID, CHE_CODE, CHE_BEZEICH, CHE_GRUPPE, CHE_SYMBOL) VALUES (5, 'ME', 'Merkblattobjekt', 1, '0')",
            "INSERT INTO MV_PERSONAL (PE_RECID, PE_CODE, PE_BEZEICH) VALUES (1, 'A', 'Ärzte')",
            "INSERT INTO MV_PERSONAL (PE_RECID, PE_CODE, PE_BEZEICH) VALUES (9999, 'S1', 'Bereichspersonal')",
            "INSERT INTO MV_PERSONAL (PE_RECID, PE_CODE, PE_BEZEICH) VALUES (10000, 'S2', 'Bereichspersonal 2')",
            "INSERT INTO MV_PERSONAL (PE_RECID, PE_CODE, PE_BEZEICH) VALUES (99990, 'FR', 'Fremdfirma')",
            "INSERT INTO MV_KONZENTRATIONEN (KO_RECID, KO_CODE, KO_BEZEICH) VALUES (1, 'K', '2% 1h')",
            "INSERT INTO MV_DESINFEKT (DES_RECID, DES_CODE, DES_BEZEICH, DES_WIRKSTOFF, DES_EINWIRK) VALUES (2, 'D2', 'Sterillium', 'Propanol', 0)",
            "INSERT INTO MV_STDTEXT (STD_RECID, STD_CODE, STD_BEZEICH, STD_TEXT, STD_RTFTEXT) VALUES (1, 'ABC', 'Alpha', 'Alpha-Text', 'Alpha~~~s')",
            "INSERT INTO MV_STDTEXT (STD_RECID, STD_CODE, STD_BEZEICH, STD_TEXT) VALUES (2, 'SELF', 'Selbst', 'x[SELF]')",
            "INSERT INTO MV_STDTEXT (STD_RECID, STD_CODE, STD_BEZEICH, STD_TEXT) VALUES (3, 'O''K', 'Apo', 'Apostroph')",
            "INSERT INTO MV_STDTEXT (STD_RECID, STD_CODE, STD_BEZEICH, STD_TEXT) VALUES (4, 'NEST', 'Nest', 'n[ABC]')",
        };
        for (const QString &sql : rows)
            exec(sql);
        // Plan lines: 1 hygiene (areas 1 and 2, group 1), 2 hygiene and
        // protocol (area 1, group 2), 3 protocol only (area 2), 4 a leaflet,
        // 5 in the area that never prints, 6 skin protection (area 1).
        plan(1, 0, 1, 0, 1, "0003\\", "0001\\0002\\", "0001\\9999\\10000\\", "0001~0001\\0002~0000\\", "Wie [ABC]", "Warum");
        // The numbers after the id are the process kind, the hygiene and protocol flags and the
        // object. Lists hold four-digit numbers, each closed by a backslash; a product entry such
        // as 0002~0000 pairs product 2 with concentration 0, which means none.
        plan(2, 0, 1, 1, 2, "", "0001\\", "", "0002~0000\\", "Boden wischen", "");
        plan(3, 0, 0, 1, 4, "", "", "", "", "Nur Protokoll", "");
        plan(4, 1, 0, 0, 5, "", "", "", "", "Merkblatt", "");
        plan(5, 0, 1, 0, 1, "", "", "", "", "Gesperrte Zeile", "");
        plan(6, 2, 0, 0, 1, "", "", "", "0001~0001\\", "Hände cremen", "Schutz");
        relate(1, 1, 1, 1);
        relate(2, 2, 1, 2);
        relate(3, 1, 2, 1);
        relate(4, 3, 2, 2);
        relate(5, 4, 1, 1);
        relate(6, 5, 3, 1);
        relate(7, 6, 1, 1);
        // Starts with empty separators, so texts of several entries run together unless a test
        // sets its own; that is why "Mittel; starkSterillium" is expected further down.
        setSeparators({});
    }
    void TearDown() override
    {
        // Only a failed test writes its boxes and the first 600 characters of each output file to
        // the error stream. It happens before the base class tears down, while the files can still
        // be read.
        if (HasFailure()) {
            for (const auto &b : boxes())
                std::cerr << "box: " << b.text.toStdString() << std::endl;
            for (const QString &f : QDir(path("out")).entryList(QDir::Files))
                std::cerr << "out: " << f.toStdString() << "\n" << pdfText(path("out/") + f).left(600).toStdString() << std::endl;
        }
        framework::PlanPrinter::install(nullptr);
        PrintDialog::TearDown();
    }

    // Inserts one plan line. The product list goes into both product columns and the "Wie" text
    // into the plain and the rich column. The texts are put into the SQL unescaped, so they must
    // not hold an apostrophe. The strings are filled in by one arg call, so a percent sign with a
    // digit inside one of them is not taken for a later place.
    void plan(int id, int ablauf, int hyg, int pro, int object, const char *objects, const char *freq, const char *staff,
              const char *products, const char *wie, const char *warum)
    {
        exec(QStringLiteral("INSERT INTO MV_PLANUNG (PLA_RECID, PLA_ABLAUF, PLA_HYGGUELTIGKEIT, PLA_PROGUELTIGKEIT, "
                            "PLA_AUSGUELTIGKEIT, PLA_DESGUELTIGKEIT, PLA_OBJEKT, PLA_OBJEKTEXT, PLA_HAEUFIGKEIT, PLA_PERSONAL, "
                            "PLA_DESINFEKTION, PLA_HANDDES0, PLA_WIE, PLA_RTFWIE, PLA_WARUM, PLA_ZEILENTYP, PLA_STATION) "
                            "VALUES (%1, %2, %3, %4, 0, 0, %5, '%6', '%7', '%8', '%9', '%9', '%10', '%10', '%11', 0, '0001\\0002\\')")
                 .arg(id).arg(ablauf).arg(hyg).arg(pro).arg(object)
                 .arg(QLatin1String(objects), QLatin1String(freq), QLatin1String(staff), QLatin1String(products),
                      QString::fromUtf8(wie), QString::fromUtf8(warum)));
    }
    // The position is the relation's own id, so within a group the lines come in the order in
    // which they were related.
    void relate(int id, int planId, int area, int group)
    {
        exec(QStringLiteral("INSERT INTO MV_PLANRELA (PR_RECID, PR_PLAN, PR_STATION, PR_GRUPPE, PR_POSITION) VALUES (%1, %2, %3, %4, %1)")
                 .arg(id).arg(planId).arg(area).arg(group));
    }
    // A hygiene plan of `lines` lines "Zeile L100L", "Zeile L101L", ... in area 1.
    void hygienePlanOf(int lines)
    {
        // Ids start at 100 to stay clear of the lines made in SetUp. The marker is closed by an L
        // on both sides, so a count of "L100L" cannot hit part of another number.
        for (int i = 0; i < lines; ++i) {
            plan(100 + i, 0, 1, 0, 1, "", "", "", "", QStringLiteral("Zeile L%1L").arg(100 + i).toUtf8().constData(), "");
            relate(100 + i, 100 + i, 1, 1);
        }
        // Without this flag the plan query leaves out the filter by kind, and protocol lines and
        // leaflets would come along.
        framework::HandOver().IstHygieneplan = true;
    }
    struct Separators {
        // A member left out stays an empty string, so setSeparators({}) clears all five.
        QString konz, des, objects, when, staff;
    };
    void setSeparators(const Separators &s)
    {
        // The composing functions read the separators from these global values when they run, so
        // they have to be set before a text is asked for.
        VBTools::SetGlobalValue(VBTools::GVTrennerDesinfektKonzentration, vb::Variant(s.konz));
        VBTools::SetGlobalValue(VBTools::GVTrennerDesinfektDesinfekt, vb::Variant(s.des));
        VBTools::SetGlobalValue(VBTools::GVTrennerObjekte, vb::Variant(s.objects));
        VBTools::SetGlobalValue(VBTools::GVTrennerWann, vb::Variant(s.when));
        VBTools::SetGlobalValue(VBTools::GVTrennerPersonal, vb::Variant(s.staff));
    }
    // The plan print as the dispatcher starts it.
    // How a plan print is asked for, beyond its layout and areas.
    struct PlanRun {
        // Numbers closed by a bar, as in "2|"; empty means the groups are not limited.
        QString groups;
        // Page or file breaks by area and by group, one file per area or group, page numbers
        // restarting, group page breaks inside an area's file, and the table of contents, each off
        // unless a test turns it on.
        bool stationBreak = false, groupBreak = false, split = false, restartPages = false, pdfGroupBreak = false,
             contents = false;
    };
    void printPlan(StammDru &d, const QString &layout, const QString &areas, QString &exportPath, QString &exportKind,
                   const PlanRun &run)
    {
        PRNTOOLS::SetDBID(15);
        PRNTOOLS::DefineVariableStart();
        // The common values are defined in two calls, and before the layout is opened. The
        // database id and the fresh variable list have to come earlier still, since the values are
        // added to that list.
        HygienePrinting::DefineCommonValues(false, 0);
        HygienePrinting::DefineCommonValues(true, 1);
        PRNTOOLS::SetFormularName(layout);
        qint32 first = 1;
        // The first four letters name the kind of layout, so a derived HYGP0001.lst is still
        // treated as "HYGP".
        QString forced = layout.left(4).toUpper();
        // Contents need a counting pass before the real print; both switches start from the same
        // option and are handed over as variables.
        bool counting = run.contents, with = run.contents;
        d.PrintPlan(&d, layout, first, areas, run.groups, run.stationBreak, run.groupBreak, run.split, run.restartPages,
                    false, false, exportPath, exportKind, run.pdfGroupBreak, forced, counting, with);
    }
    // Short form for the common switches; the group list, restarting page numbers and group page
    // breaks keep the defaults of PlanRun.
    void printPlan(StammDru &d, const QString &layout, const QString &areas, QString &exportPath, QString &exportKind,
                   bool stationBreak = false, bool groupBreak = false, bool split = false, bool contents = false)
    {
        PlanRun run;
        run.stationBreak = stationBreak;
        run.groupBreak = groupBreak;
        run.split = split;
        run.contents = contents;
        printPlan(d, layout, areas, exportPath, exportKind, run);
    }
    // The options dialog answers PDF and the file dialog names the file.
    QString answerPdf(const QString &name)
    {
        // The global value turns the options dialog on, so two answers are queued: PDF for the
        // options and a file name for the save dialog. Both must be waiting before the print
        // starts. A plan print takes the PDF only when the dialog's own PDF box is ticked too,
        // which the next overload does.
        VBTools::SetGlobalValue(VBTools::GVDruckbest, vb::Variant(true));
        output.answerNext(true, {QStringLiteral("PDF"), QString(), 1});
        testsupport::dialogs().answerNext(ui::DialogAnswer::file(path("out/") + name));
        return path("out/") + name;
    }
    // The same with "Als PDF Dokument drucken" ticked: PDF is then the only
    // output the plan print allows.
    QString answerPdf(StammDru &d, const QString &name)
    {
        d.ExportPDF->setChecked(true);
        return answerPdf(name);
    }
    // A hygiene plan of areas 1 and 2 to PDF that a failed read drops: one
    // box, never "no plan lines", and no file.
    void expectPlanDroppedWithOneBox(StammDru &d, const QString &pdfName)
    {
        const QString pdf = answerPdf(pdfName);
        // Boxes shown while the test prepared its failure are dropped, so the count of one below
        // belongs to this print alone.
        testsupport::messages().clear();
        QString exportPath, exportKind;
        printPlan(d, QStringLiteral("HYGP0000.lst"), QStringLiteral("1|2|"), exportPath, exportKind);
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_FALSE(boxes().first().text.contains(QStringLiteral("keine Planungssätze")));
        // The size is 0 both for a missing file and for an empty one, so either counts as nothing
        // printed.
        EXPECT_FALSE(QFileInfo(pdf).size() > 0);
    }
};

struct ListCase {
    const char *what;
    // Run inside the loop, after the separators are set, so a failure is reported next to the
    // case's own description.
    std::function<QString()> compose;
    QString expected;
};

TEST_F(PlanPrint, ComposedListTexts)
{
    // In order: between product and concentration, between products, before each object, before
    // each frequency and before each staff entry.
    setSeparators({QStringLiteral(" "), QStringLiteral(";"), QStringLiteral("- "), QStringLiteral("~"), QStringLiteral("* ")});
    // Product 1 with concentration 1, product 2 without one, and product 77, which does not exist
    // and has to be passed over. Kind 3 makes "Mittel; stark 2% 1h;Sterillium" of it: name, blank,
    // concentration, semicolon, next name.
    const QString products = QStringLiteral("0001~0001\\0002~0000\\0077~0001\\");
    // The two area texts are taken by value because the function fills them from the area when
    // they are empty; the cases thus cannot affect each other.
    auto staff = [](const QString &list, QString one, QString two, qint32 area = 0) {
        return StammDru::GetMultiPersonalListText(list, one, two, area);
    };
    const ListCase cases[] = {
        {"frequencies in list order, missing skipped", [] { return StammDru::GetMultiListWannText(QStringLiteral("0002\\0099\\0001\\"), 14, QStringLiteral("BEZEICH")); },
         QStringLiteral("~wöchentlich\r~täglich")},
        {"objects with their separator", [] { return StammDru::GetMultiListOBJText(201, QStringLiteral("0003\\0001\\"), QStringLiteral("BEZEICH")); },
         QStringLiteral("- Tür\r- Waschbecken")},
        {"empty list", [] { return StammDru::GetMultiListOBJText(201, QString(), QStringLiteral("BEZEICH")); }, QString()},
        {"staff: 9999 and 10000 are the area's texts", [&] { return staff(QStringLiteral("0001\\9999\\10000\\"), QStringLiteral("P1"), QStringLiteral("P2")); },
         QStringLiteral("* Ärzte\r* P1\r* P2")},
        {"staff: an empty area text is left out", [&] { return staff(QStringLiteral("9999\\10000\\0001\\"), QStringLiteral("P1"), QStringLiteral(" ")); },
         QStringLiteral("* P1\r* Ärzte")},
        {"staff: texts read from the area", [&] { return staff(QStringLiteral("10000\\"), QString(), QString(), 1); },
         QStringLiteral("* Reinigung Nord")},
        {"staff: 99990 is a person, not the area", [&] { return staff(QStringLiteral("99990\\"), QStringLiteral("P1"), QStringLiteral("P2")); },
         QStringLiteral("* Fremdfirma")},
        {"products kind 1", [&] { return StammDru::GetMultiDESListText(nullptr, products, 1, false); },
         QStringLiteral("Mittel; stark;Sterillium")},
        {"products kind 2, one line each", [&] { return StammDru::GetMultiDESListText(nullptr, products, 2, false); },
         QStringLiteral("2% 1h\r")},
        {"products kind 3", [&] { return StammDru::GetMultiDESListText(nullptr, products, 3, false); },
         QStringLiteral("Mittel; stark 2% 1h;Sterillium")},
        {"products kind 4", [&] { return StammDru::GetMultiDESListText(nullptr, products, 4, false); },
         QStringLiteral("Alkohol\rPropanol")},
        {"areas alphabetical, without ZZ, whole numbers", [] { return StammDru::GetMultiPerListText(QStringLiteral("0002\\10012\\0001\\")); },
         QStringLiteral("Fern\rStation Nord\rStation Süd")},
        {"area 12 is not area 10012", [] { return StammDru::GetMultiPerListText(QStringLiteral("0012\\")); }, QString()},
        {"area designation by number", [] { return StammDru::GetStationsBez(2); }, QStringLiteral("Station Süd")},
        {"one leading ~ goes", [] { return StammDru::ElimDelim(QStringLiteral("~~a")); }, QStringLiteral("~a")},
    };
    for (const ListCase &c : cases)
        EXPECT_EQ(c.compose(), c.expected) << c.what;
    // Zero is turned into 1 and other numbers stay as they are.
    EXPECT_EQ(StammDru::getnummer(0), 1);
    EXPECT_EQ(StammDru::getnummer(7), 7);
}

struct ReferenceCase {
    // Object name of a radio button in the dialog; findChild looks it up, so a name that no longer
    // exists gives a null pointer.
    const char *option;
    QString expected;
};

TEST_F(PlanPrint, ReferencesFollowTheDialogsChoice)
{
    auto d = open(0);
    // With AllesText [ABC] becomes the text, [abc,b] the designation whatever its case, and [NEST]
    // is followed through "n[ABC]" to "nAlpha-Text". With nurText only plain references are
    // filled, with Entfernen all go, with Referenz all stay. The blanks around a removed reference
    // remain, hence the double blanks in the expected texts.
    const ReferenceCase cases[] = {
        {"AllesText", QStringLiteral("a Alpha-Text b Alpha c XABC  d Apostroph nAlpha-Text")},
        {"nurText", QStringLiteral("a Alpha-Text b  c  d Apostroph nAlpha-Text")},
        {"Entfernen", QStringLiteral("a  b  c  d  ")},
        {"Referenz", QStringLiteral("a [ABC] b [abc,b] c [ABC,K] d [O'K] [NEST]")},
    };
    for (const ReferenceCase &c : cases) {
        d->findChild<QRadioButton *>(QLatin1String(c.option))->setChecked(true);
        // Built anew for each option, because Textmaker is given the variable itself and a changed
        // text must not reach the next pass.
        QString text = QStringLiteral("a [ABC] b [abc,b] c [ABC,K] d [O'K] [NEST]");
        QString file;
        EXPECT_EQ(d->Textmaker(text, QString(), 1, 0, file, false), c.expected) << c.option;
        // The nesting level has to be back at 0 after the inner call for [NEST]; a level left over
        // would count against the texts that follow.
        EXPECT_EQ(d->textNesting(), 0) << c.option;
    }
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(PlanPrint, PagePlaceholderLongPairsAndRichTexts)
{
    auto d = open(0);
    d->AllesText->setChecked(true);
    QString file;
    // Three kinds of bracket in one text: the page placeholder takes the string handed over, " 3"
    // with its blank; the fourteen-letter bracket is no reference and stays as it is; [ABC] is
    // filled as usual.
    QString text = QStringLiteral("Seite[LastPage] [ABCDEFGHIJKLMN] [ABC]");
    EXPECT_EQ(d->Textmaker(text, QStringLiteral(" 3"), 1, 0, file, false), QStringLiteral("Seite 3 [ABCDEFGHIJKLMN] Alpha-Text"));
    QString rich = QStringLiteral("{\\rtf1 [ABC]}");
    // For rich text the reference is filled from the rich column, which holds "Alpha~~~s"; the
    // three tildes come out as an apostrophe.
    EXPECT_EQ(d->Textmaker(rich, QString(), 1, 0, file, true), QStringLiteral("{\\rtf1 Alpha's}"));
}

TEST_F(PlanPrint, SelfReferenceStopsWithTheNestingMessage)
{
    auto d = open(0);
    d->AllesText->setChecked(true);
    // Text 2 reads "x[SELF]", so each filling brings up the same reference again, and only the
    // limit on nesting ends it.
    QString text = QStringLiteral("[SELF]");
    QString file;
    // The whole text comes back empty, without the x of the levels already filled, and the
    // unwinding calls add no box of their own.
    EXPECT_EQ(d->Textmaker(text, QString(), 1, 0, file, false), QString());
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().text.startsWith(QStringLiteral("Verschachtelungstiefe")));
    EXPECT_EQ(boxes().first().style, ui::Critical);
    EXPECT_EQ(d->textNesting(), 0);
}

TEST_F(PlanPrint, UnclosedBracketIsAnInvalidReference)
{
    auto d = open(0);
    QString text = QStringLiteral("Text [ABC ohne Ende");
    QString file;
    EXPECT_EQ(d->Textmaker(text, QString(), 42, 0, file, false), QStringLiteral("UNGÜLTIGE REFERENZ: Text [ABC ohne Ende"));
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().text.contains(QLatin1String("Satz-Nr. 00042")));
}

struct LinkCase {
    const char *what;
    QString text;
    QString expected;
    qint32 area = 0;
};

TEST_F(PlanPrint, HyperlinksBecomeLinkMarkersInTheHygieneHtmlMode)
{
    auto d = open(3);
    // Links are made only with this box ticked and in the topic opened here; the same markup in
    // topic 0 is dropped, as a later test shows.
    d->LinkChk->setChecked(true);
    using PlanTextMarkers::Link;
    const LinkCase cases[] = {
        {"site page, lower case, two words", QStringLiteral("[HYPERLINK Seiten\\S0012.HTM,2]mehr Infos hier"),
         Link(QStringLiteral("seiten/s0012.htm"), QStringLiteral("mehr Infos")) + QStringLiteral(" hier")},
        {"outside address keeps its case", QStringLiteral("[HYPERLINK http://Example.org/A,1]Web x"),
         Link(QStringLiteral("http://Example.org/A"), QStringLiteral("Web")) + QStringLiteral(" x")},
        {"fewer blanks than words: to the end", QStringLiteral("[HYPERLINK a.htm,3]nur zwei"),
         Link(QStringLiteral("a.htm"), QStringLiteral("nur zwei")) + QLatin1Char(' ')},
        {"script scheme stays words", QStringLiteral("[HYPERLINK javascript:alert(1),1]böse x"), QStringLiteral("böse x")},
        {"no comma: markup dropped", QStringLiteral("[HYPERLINK ohneKomma]wort"), QStringLiteral("wort")},
        {"no closing bracket: opening dropped", QStringLiteral("[HYPERLINK kaputt wort"), QStringLiteral("kaputt wort")},
        {"line breaks are markers", QStringLiteral("a\r\nb"), QStringLiteral("a") + PlanTextMarkers::LineBreak + QStringLiteral("b")},
        {"old page folders", QStringLiteral("[HYPERLINK ../Anwendungsplan/s0001.htm,1]M x"),
         Link(QStringLiteral("../merkblaetter/m0001.htm"), QStringLiteral("M")) + QStringLiteral(" x")},
        {"plan line on this page", QStringLiteral("[HYPERLINK Planungsatz:000001,1]Zeile x"),
         Link(QStringLiteral("s0001.htm#000001"), QStringLiteral("Zeile")) + QStringLiteral(" x"), 1},
        {"rich text: escapes of the target decoded, visible words counted",
         QStringLiteral("{\\rtf1 [HYPERLINK Merkbl\\\\M\\'e4rz.htm,2]\\b mehr Infos\\b0  hier}"),
         QStringLiteral("{\\rtf1 ") + Link(QStringLiteral("merkbl/märz.htm"), QStringLiteral("\\b mehr Infos\\b0 ")) +
             QStringLiteral(" hier}")},
        {"rich text: unicode escape in the target", QStringLiteral("{\\rtf1 [HYPERLINK \\u214?l.htm,1]Wort x}"),
         QStringLiteral("{\\rtf1 ") + Link(QStringLiteral("öl.htm"), QStringLiteral("Wort")) + QStringLiteral(" x}")},
        {"plan line not on this page", QStringLiteral("[HYPERLINK Planungsatz:000002,1]Zeile x"), QStringLiteral("Zeile x"), 2},
    };
    for (const LinkCase &c : cases) {
        QString text = c.text;
        QString file = QStringLiteral("/site/hygieneplan/s0001.htm");
        EXPECT_EQ(d->GetHTMLLink(text, 7, c.area, file), c.expected) << c.what;
    }
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(PlanPrint, LinkTargetWithACommaKeepsTheWordsAndIsReportedOncePerLine)
{
    auto d = open(3);
    d->LinkChk->setChecked(true);
    // The same text for the same plan line is worked through twice but may show one box only. The
    // unreadable target also takes the second link of the text with it: both come out as bare
    // words.
    for (int i = 0; i < 2; ++i) {
        QString text = QStringLiteral("[HYPERLINK a,b.htm,1]wort x [HYPERLINK c.htm,1]zwei");
        QString file;
        EXPECT_EQ(d->GetHTMLLink(text, 5, 0, file), QStringLiteral("wort x zwei"));
    }
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().text.contains(QLatin1String("Planungssatz 5")));
    d->ClearReportedLinks();
    QString text = QStringLiteral("[HYPERLINK a,b.htm,1]wort");
    QString file;
    d->GetHTMLLink(text, 5, 0, file);
    EXPECT_EQ(boxes().size(), 2);
}

TEST_F(PlanPrint, OutsideTheHtmlModeMarkupsGoAndTheWordsStay)
{
    auto d = open(0);
    // The box alone does not make links: in this topic the markup is removed, and a line break
    // becomes a carriage return in place of the marker used for pages.
    d->LinkChk->setChecked(true);
    QString text = QStringLiteral("[HYPERLINK x.htm,2]mehr Infos hier\r\nweiter");
    QString file;
    EXPECT_EQ(d->GetHTMLLink(text, 1, 0, file), QStringLiteral("mehr Infos hier\rweiter"));
}

TEST_F(PlanPrint, ZoomRaisesFontSizesInPoints)
{
    auto d = open(0);
    // Font sizes in RTF are counted in half points, so 2 points more turn \fs20 into \fs24. An odd
    // size is first cut to whole points: 17 is 8, plus 2 is 10, written as \fs20. \fswiss is a
    // font family and \fs0 no size, so both stay.
    const QList<QPair<QString, QString>> cases = {{QStringLiteral("\\fs20 x"), QStringLiteral("\\fs24 x")},
                                                  {QStringLiteral("\\fs17 x"), QStringLiteral("\\fs20 x")},
                                                  {QStringLiteral("\\fs8x\\fs10"), QStringLiteral("\\fs12x\\fs14")},
                                                  {QStringLiteral("\\fswiss\\fs0 "), QStringLiteral("\\fswiss\\fs0 ")}};
    for (const auto &c : cases) {
        QString text = c.first;
        EXPECT_EQ(d->Zoom(text, 2, true), c.second) << c.first.toStdString();
        QString untouched = c.first;
        // The last argument forces the zoom. Without it the dialog's Fontzoom box decides, and
        // that is still clear here.
        EXPECT_EQ(d->Zoom(untouched, 2, false), c.first) << "without Fontzoom";
    }
    d->Fontzoom->setChecked(true);
    QString text = QStringLiteral("\\fs20");
    // With the box ticked the zoom applies without being forced: 10 points plus 1 is 11, written
    // as \fs22.
    EXPECT_EQ(d->Zoom(text, 1, false), QStringLiteral("\\fs22"));
}

TEST_F(PlanPrint, CleanRtfDropsTrailingEmptyParagraphsOnlyWhenAsked)
{
    const QString rtf = QStringLiteral("{\\rtf1 a\r\n\\par \r\n\\par \r\n\\par }");
    VBTools::SetGlobalValue(VBTools::GVLeerZeilenWeg, vb::Variant(QStringLiteral("0")));
    // With the setting at "0" the text must come back unchanged, its empty paragraphs included.
    EXPECT_EQ(StammDru::GetCleanRTF(rtf), rtf);
    VBTools::SetGlobalValue(VBTools::GVLeerZeilenWeg, vb::Variant(QStringLiteral("1")));
    // The three \par at the end go, the break after the last words stays, and the closing brace is
    // written again with a line end behind it.
    EXPECT_EQ(StammDru::GetCleanRTF(rtf), QStringLiteral("{\\rtf1 a\r\n}\r\n"));
}

struct QueryCase {
    const char *what;
    const char *layout;
    // Goes into the hand-over; only a print marked this way filters the lines by the layout's
    // kind.
    bool hygienePlan;
    QString areas;
    // Plan line numbers in print order, with a line repeated for each area it belongs to.
    QList<qint32> plans;
};

TEST_F(PlanPrint, PlanQuerySelectsByAreaKindAndPrintability)
{
    auto d = open(0);
    const QueryCase cases[] = {
        {"hygiene plan layout", "HYGP0000.lst", true, QStringLiteral("1|2|"), {1, 2, 1}},
        {"protocol layout", "PROP0000.lst", true, QStringLiteral("1|2|"), {2, 3}},
        {"leaflet layout: no kind filter", "ANWE0000.lst", true, QStringLiteral("2|"), {1, 3}},
        {"not a hygiene-plan print: no kind filter", "PROP0000.lst", false, QStringLiteral("1|"), {1, 4, 6, 2}},
        {"area that never prints", "HYGP0000.lst", true, QStringLiteral("3|"), {}},
    };
    for (const QueryCase &c : cases) {
        framework::HandOver().IstHygieneplan = c.hygienePlan;
        QString forced = QString::fromLatin1(c.layout).left(4);
        std::unique_ptr<db::Recordset> rs;
        // An area without lines to print is still a successful query with an empty recordset;
        // false is kept for a query that could not be run.
        ASSERT_TRUE(d->PlanSQLAbfrage(rs, c.areas, QString(), false, forced)) << c.what;
        QList<qint32> plans;
        for (; !rs->eof(); rs->moveNext())
            plans << rs->value(u"PLA_RECID").toLong();
        EXPECT_EQ(plans, c.plans) << c.what;
    }
}

TEST_F(PlanPrint, HygienePlanPrintsToPdfWithItsTexts)
{
    framework::HandOver().IstHygieneplan = true;
    auto d = open(0);
    d->AllesText->setChecked(true);
    const QString pdf = answerPdf(*d, QStringLiteral("plan.pdf"));
    QString exportPath, exportKind;
    printPlan(*d, QStringLiteral("HYGP0000.lst"), QStringLiteral("1|2|"), exportPath, exportKind);
    ASSERT_TRUE(QFileInfo::exists(pdf));
    const QString text = pdfText(pdf);
    for (const char *expected : {"Waschbecken", "Tür", "Wie Alpha", "täglich", "Boden wischen", "Sterillium", "Pflege Nord"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_FALSE(text.contains(QLatin1String("Protokollobjekt")));
    EXPECT_FALSE(text.contains(QLatin1String("Merkblattobjekt")));
}

TEST_F(PlanPrint, ContentsComeFirstWithRomanPageNumbers)
{
    framework::HandOver().IstHygieneplan = true;
    auto d = open(0);
    const QString pdf = answerPdf(*d, QStringLiteral("inhalt.pdf"));
    QString exportPath, exportKind;
    // The switches after the export arguments are area breaks, group breaks, split files and
    // contents.
    printPlan(*d, QStringLiteral("HYGP0000.lst"), QStringLiteral("1|2|"), exportPath, exportKind, true, false, false, true);
    // Rows of the counting pass: per area, per group change, per line.
    QStringList kinds;
    for (int row = 1; row <= d->InhaltTab->DataRowCnt(); ++row)
        kinds << TabTools::GetCellValueByColID(d->InhaltTab, QStringLiteral("ZTYP"), row, true).toString();
    EXPECT_EQ(kinds, (QStringList{"B", "G", "P", "G", "P", "B", "G", "P"}));
    ASSERT_TRUE(QFileInfo::exists(pdf));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QLatin1String("Inhaltsverzeichnis")));
    EXPECT_TRUE(text.contains(QLatin1String("Seite I")));
    EXPECT_TRUE(text.contains(QLatin1String("Waschbecken")));
}

// A layout that cannot show contents: the quiet counting start ends without
// output and the plan prints once, through the options dialog, as without
// the contents option.
TEST_F(PlanPrint, ContentsWithALayoutThatCannotShowThemPrintThePlanOnceWithTheDialog)
{
    // Each mention of the variable in the layout becomes the constant 0, so nothing in it depends
    // on contents being printed any more. The new name keeps the letters HYGP and with them the
    // kind of plan.
    ASSERT_TRUE(deriveLayout(QStringLiteral("HYGP0000.lst"), QStringLiteral("HYGP0001.lst"), QStringLiteral("ContPrinting"),
                             QStringLiteral("0")));

    framework::HandOver().IstHygieneplan = true;
    auto d = open(0);
    const QString pdf = answerPdf(*d, QStringLiteral("ohne.pdf"));
    QString exportPath, exportKind;
    printPlan(*d, QStringLiteral("HYGP0001.lst"), QStringLiteral("1|2|"), exportPath, exportKind, true, false, false, true);
    // The quiet counting start must not use up the answer, and the real print must: none left over
    // means the dialog came exactly where it should.
    EXPECT_EQ(output.pendingAnswers(), 0) << "the options dialog was shown";
    EXPECT_TRUE(output.previews().isEmpty());
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().text.contains(QLatin1String("INHALTSVERZEICHNIS")));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QLatin1String("Waschbecken"))) << text.toStdString();
    EXPECT_EQ(text.count(QLatin1String("Waschbecken")), 2) << "each area once: " << text.toStdString();
}

TEST_F(PlanPrint, SplitExportWritesOneFilePerAreaInTheChosenFolder)
{
    framework::HandOver().IstHygieneplan = true;
    auto d = open(0);
    QDir(tmp.path()).mkpath(QStringLiteral("split"));
    // The first job only chooses the output: the folder is the one question.
    d->ExportPDF->setChecked(true);
    d->NoZTCHK->setChecked(true);
    VBTools::SetGlobalValue(VBTools::GVDruckbest, vb::Variant(true));
    output.answerNext(true);
    // A split export needs a folder and not a file name, so a folder answer is queued and
    // answerPdf is not used.
    testsupport::dialogs().answerNext(ui::DialogAnswer::folder(path("split")));
    QString exportPath, exportKind;
    printPlan(*d, QStringLiteral("HYGP0000.lst"), QStringLiteral("1|2|"), exportPath, exportKind, true, false, true);
    EXPECT_EQ(QDir(path("split")).entryList(QDir::Files), (QStringList{"hyg-s0001.pdf", "hyg-s0002.pdf"}));
    EXPECT_TRUE(pdfText(path("split/hyg-s0002.pdf")).contains(QStringLiteral("Station Süd")));
    EXPECT_FALSE(pdfText(path("split/hyg-s0002.pdf")).contains(QLatin1String("Boden wischen")));
}

// The page-break and new-file rules of a split export into a given folder:
// area 1 holds groups 1 and 2, area 2 group 1.
TEST_F(PlanPrint, SplitExportBreaksPagesAndFilesByItsRules)
{
    framework::HandOver().IstHygieneplan = true;
    const struct {
        const char *name;
        bool stationSW, gruppenSW, pdfGroupSW;
        QStringList files;
        // Pages of the first file by name, which is always area 1's. Its two groups take one page
        // together unless group page breaks are on, and then they take two.
        int firstFilePages;
    } cases[] = {
        {"area breaks", true, false, false, {"hyg-s0001.pdf", "hyg-s0002.pdf"}, 1},
        {"group breaks", false, true, false, {"hyg-s0001-g0001.pdf", "hyg-s0001-g0002.pdf", "hyg-s0002-g0001.pdf"}, 1},
        {"group page breaks in the area's file", true, false, true, {"hyg-s0001.pdf", "hyg-s0002.pdf"}, 2},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A folder of its own for each case, so the list of files shows this case's output only.
        const QString folder = QStringLiteral("split%1").arg(++n);
        QDir(tmp.path()).mkpath(folder);
        auto d = open(0);
        // Folder and kind are given in advance, so no question is asked and no answer is queued.
        // The folder ends in a slash, since file names are added to it directly.
        QString exportPath = path(folder) + QLatin1Char('/'), exportKind = QStringLiteral("PDF");
        PlanRun run;
        run.stationBreak = c.stationSW;
        run.groupBreak = c.gruppenSW;
        run.split = true;
        run.pdfGroupBreak = c.pdfGroupSW;
        printPlan(*d, QStringLiteral("HYGP0000.lst"), QStringLiteral("1|2|"), exportPath, exportKind, run);
        const QStringList files = QDir(path(folder)).entryList(QDir::Files);
        EXPECT_EQ(files, c.files);
        // entryList sorts by name, so the first file is that of area 1. The check for an empty
        // list keeps first() from being called on nothing when the export made no files.
        if (!files.isEmpty())
            EXPECT_EQ(pdfPages(path(folder) + QLatin1Char('/') + files.first()), c.firstFilePages);
    }
}

// Page numbers restart at each area with "StationNewSZ" and run on without it.
TEST_F(PlanPrint, PageNumbersRestartAtAreaBreaksWhenAsked)
{
    framework::HandOver().IstHygieneplan = true;
    for (const bool restart : {true, false}) {
        SCOPED_TRACE(restart ? "restart" : "run on");
        auto d = open(0);
        const QString pdf = answerPdf(*d, restart ? QStringLiteral("neu.pdf") : QStringLiteral("weiter.pdf"));
        QString exportPath, exportKind;
        PlanRun run;
        run.stationBreak = true;
        run.restartPages = restart;
        printPlan(*d, QStringLiteral("HYGP0000.lst"), QStringLiteral("1|2|"), exportPath, exportKind, run);
        EXPECT_EQ(pdfPages(pdf), 2);
        const QString text = pdfText(pdf);
        // Each area fills one page. Restarted, both footers read "Seite 1"; running on, the second
        // one reads "Seite 2".
        EXPECT_EQ(text.count(QLatin1String("Seite 1")), restart ? 2 : 1) << text.toStdString();
        EXPECT_EQ(text.contains(QLatin1String("Seite 2")), !restart);
    }
}

// A group list limits the plan to those groups.
TEST_F(PlanPrint, PlanQueryWithAGroupList)
{
    framework::HandOver().IstHygieneplan = true;
    auto d = open(0);
    const QString pdf = answerPdf(*d, QStringLiteral("gruppe.pdf"));
    QString exportPath, exportKind;
    PlanRun run;
    run.groups = QStringLiteral("2|");
    printPlan(*d, QStringLiteral("HYGP0000.lst"), QStringLiteral("1|2|"), exportPath, exportKind, run);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QLatin1String("Boden wischen"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("Waschbecken")));
}

TEST_F(PlanPrint, CancelledSplitFolderWritesNothing)
{
    framework::HandOver().IstHygieneplan = true;
    auto d = open(0);
    d->ExportPDF->setChecked(true);
    testsupport::dialogs().answerNext(ui::DialogAnswer::cancel());
    QString exportPath, exportKind;
    printPlan(*d, QStringLiteral("HYGP0000.lst"), QStringLiteral("1|2|"), exportPath, exportKind, true, false, true);
    // The folder is handed back through this argument, so it has to be empty after a cancel;
    // anything else would look like a chosen folder to the caller.
    EXPECT_TRUE(exportPath.isEmpty());
    // A cancelled choice must not be remembered as the folder last used.
    EXPECT_TRUE(VBTools::ReadIni(QStringLiteral("Directory"), QStringLiteral("ExportPrint"), QString()).toString().isEmpty());
}

// "Als PDF Dokument drucken" makes a PDF file, asked once with the plan's
// title in the folder last used, with or without the options dialog (which
// then offers PDF alone) and with the two passes of a table of contents.
TEST_F(PlanPrint, PdfBoxWritesOneTitledPdfAskedOnceInTheFolderLastUsed)
{
    framework::HandOver().IstHygieneplan = true;
    QDir(tmp.path()).mkpath(QStringLiteral("zuletzt"));
    QDir(tmp.path()).mkpath(QStringLiteral("neu"));
    const struct {
        const char *what;
        bool confirmPrinter, contents;
    } cases[] = {
        {"without the options dialog", false, false},
        {"with the options dialog", true, false},
        {"with contents, without the dialog", false, true},
        {"with contents and the dialog", true, true},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::dialogs().clear();
        // Offers and shown dialogs add up over the passes, while the checks below count those of
        // one print.
        output.clear();
        // Each pass moves the remembered folder on to "neu", so it is set back before the next
        // one.
        VBTools::WriteIni(QStringLiteral("Directory"), QStringLiteral("ExportPrint"), vb::Variant(path("zuletzt/")));
        auto d = open(0);
        d->ExportPDF->setChecked(true);
        VBTools::SetGlobalValue(VBTools::GVDruckbest, vb::Variant(c.confirmPrinter));
        if (c.confirmPrinter)
            output.answerNext(true);
        const QString pdf = path("neu/") + QStringLiteral("plan%1.pdf").arg(++n);
        testsupport::dialogs().answerNext(ui::DialogAnswer::file(pdf));
        QString exportPath, exportKind;
        printPlan(*d, QStringLiteral("HYGP0000.lst"), QStringLiteral("1|2|"), exportPath, exportKind, false, false, false,
                  c.contents);
        // One dialog that offers PDF alone, or none at all; with contents the counting pass must
        // not add a second offer.
        EXPECT_EQ(output.offers(), c.confirmPrinter ? QList<QStringList>{{QStringLiteral("PDF")}} : QList<QStringList>{});
        ASSERT_EQ(testsupport::dialogs().shown().size(), 1);
        const ui::DialogRequest asked = testsupport::dialogs().shown().first();
        EXPECT_EQ(asked.kind, ui::DialogKind::Save);
        EXPECT_EQ(asked.fileName, QStringLiteral("Hygieneplan.pdf"));
        // Compared as QDir, so that a slash at the end of one path makes no difference.
        EXPECT_EQ(QDir(asked.folder), QDir(path("zuletzt")));
        EXPECT_TRUE(output.previews().isEmpty());
        EXPECT_TRUE(boxes().isEmpty());
        ASSERT_TRUE(QFileInfo::exists(pdf));
        EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Title")), QStringLiteral("Hygieneplan"));
        const QString text = pdfText(pdf);
        EXPECT_TRUE(text.contains(QLatin1String("Waschbecken"))) << text.toStdString();
        EXPECT_EQ(text.contains(QLatin1String("Inhaltsverzeichnis")), c.contents);
        // The files of earlier passes stay in the folder, so after pass n there are n of them; a
        // leftover from a counting pass would show up here.
        EXPECT_EQ(QDir(path("neu")).entryList(QDir::Files).size(), n) << "one file a print";
        EXPECT_EQ(QDir(VBTools::ReadIni(QStringLiteral("Directory"), QStringLiteral("ExportPrint"), QString()).toString()),
                  QDir(path("neu")));
    }
}

// The options dialog offers what the box allows; a cancelled file choice
// prints nothing and says nothing.
TEST_F(PlanPrint, PdfBoxDecidesWhetherPdfIsOfferedAndACancelledFileChoicePrintsNothing)
{
    framework::HandOver().IstHygieneplan = true;
    VBTools::SetGlobalValue(VBTools::GVDruckbest, vb::Variant(true));
    {
        SCOPED_TRACE("box cleared");
        auto d = open(0);
        // The scripted answer names PDF although the dialog does not offer it while the box is
        // clear.
        output.answerNext(true, {QStringLiteral("PDF"), QString(), 1});
        QString exportPath, exportKind;
        printPlan(*d, QStringLiteral("HYGP0000.lst"), QStringLiteral("1|2|"), exportPath, exportKind);
        EXPECT_EQ(output.offers(), (QList<QStringList>{{QStringLiteral("PRN"), QStringLiteral("PRV")}}));
        // A PDF chosen against the offer is not taken: the plan goes to the preview.
        EXPECT_EQ(output.previews().size(), 1);
        EXPECT_TRUE(testsupport::dialogs().shown().isEmpty());
    }
    output.clear();
    {
        SCOPED_TRACE("file choice cancelled");
        auto d = open(0);
        d->ExportPDF->setChecked(true);
        output.answerNext(true);
        // The options are accepted and only the file name is refused, which is a later point of
        // the print than the cancel tested last.
        testsupport::dialogs().answerNext(ui::DialogAnswer::cancel());
        QString exportPath, exportKind;
        printPlan(*d, QStringLiteral("HYGP0000.lst"), QStringLiteral("1|2|"), exportPath, exportKind);
        EXPECT_EQ(testsupport::dialogs().pendingAnswers(), 0);
        EXPECT_EQ(testsupport::dialogs().shown().size(), 1);
        EXPECT_TRUE(output.previews().isEmpty());
        EXPECT_TRUE(boxes().isEmpty());
        EXPECT_TRUE(QDir(path("out")).entryList(QDir::Files).isEmpty());
        // The temporary folder is looked at too, since a PDF begun before the question would be
        // left there and not in the output folder.
        EXPECT_TRUE(QDir(path("temp")).entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty());
        EXPECT_FALSE(PRNTOOLS::IsPrinting());
    }
    output.clear();
    testsupport::dialogs().clear();
    {
        SCOPED_TRACE("options dialog cancelled");
        auto d = open(0);
        d->ExportPDF->setChecked(true);
        // Here the options dialog itself is cancelled, so no answer for a file dialog is queued.
        output.answerNext(false);
        QString exportPath, exportKind;
        printPlan(*d, QStringLiteral("HYGP0000.lst"), QStringLiteral("1|2|"), exportPath, exportKind);
        EXPECT_EQ(output.offers().size(), 1);
        EXPECT_TRUE(testsupport::dialogs().shown().isEmpty()) << "no file is asked after a cancel";
        EXPECT_TRUE(boxes().isEmpty());
    }
}

struct PlanDataCase {
    const char *what;
    // Object names of the check boxes to tick; they have to match the dialog's names exactly, as
    // they are looked up by name.
    QList<const char *> ticked;
    QList<const char *> printed;
    QList<const char *> absent;
};

TEST_F(PlanPrint, PlanningDataSelectsByTheTickedKinds)
{
    const PlanDataCase cases[] = {
        {"hygiene plan", {"HYGchk"}, {"Waschbecken", "Boden"}, {"Protokollobjekt", "Merkblattobjekt"}},
        {"protocol", {"PROchk"}, {"Boden", "Protokollobjekt"}, {"Tür", "Merkblattobjekt"}},
        {"leaflets alone select their own lines", {"Ablaufplanung"}, {"Merkblattobjekt"}, {"Boden"}},
    };
    int n = 0;
    for (const PlanDataCase &c : cases) {
        auto d = open(2);
        // Clears whatever the dialog opens with, so that a case selects exactly the kinds it
        // names.
        for (QCheckBox *box : d->PLANFr->findChildren<QCheckBox *>())
            box->setChecked(false);
        for (const char *name : c.ticked)
            d->findChild<QCheckBox *>(QLatin1String(name))->setChecked(true);
        d->All->setChecked(true);
        const QString pdf = answerPdf(QStringLiteral("daten%1.pdf").arg(++n));
        // The same steps that printPlan takes, written out here because PrintPlanDat has no layout
        // argument and uses the one named before it is called.
        PRNTOOLS::DefineVariableStart();
        HygienePrinting::DefineCommonValues(false, 0);
        HygienePrinting::DefineCommonValues(true, 1);
        PRNTOOLS::SetFormularName(QStringLiteral("PLAN0000.lst"));
        d->PrintPlanDat();
        const QString text = pdfText(pdf);
        for (const char *expected : c.printed)
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << c.what << ": " << expected;
        for (const char *unexpected : c.absent)
            EXPECT_FALSE(text.contains(QString::fromUtf8(unexpected))) << c.what << ": " << unexpected;
    }
}

// Under the sort order "Code" the range counts plan line numbers, not object groups.
TEST_F(PlanPrint, PlanningDataRangeUnderCodeFiltersLineNumbers)
{
    auto d = open(2);
    for (QCheckBox *box : d->PLANFr->findChildren<QCheckBox *>())
        box->setChecked(false);
    d->findChild<QCheckBox *>(QStringLiteral("PROchk"))->setChecked(true);
    const int code = d->SortOrderList->findText(QStringLiteral("Code"));
    // findText gives -1 when the entry is missing, and setting that index would clear the choice
    // and test another order.
    ASSERT_GE(code, 0);
    d->SortOrderList->setCurrentIndex(code);
    d->Bezeich->setChecked(true);
    d->Von->setText(QStringLiteral("3"));
    d->Bis->setText(QStringLiteral("3"));
    const QString pdf = answerPdf(QStringLiteral("bereich.pdf"));
    PRNTOOLS::DefineVariableStart();
    HygienePrinting::DefineCommonValues(false, 0);
    HygienePrinting::DefineCommonValues(true, 1);
    PRNTOOLS::SetFormularName(QStringLiteral("PLAN0000.lst"));
    d->PrintPlanDat();
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QLatin1String("Protokollobjekt"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("Boden")));
}

// In the skin-protection planning data "formatierte Schrift (RTF) vergrössern"
// enlarges the rich texts by the INI's zoom factors, as in the plan print.
TEST_F(PlanPrint, SkinProtectionPlanningDataTakeTheRichTextZoom)
{
    // The derived layout shows the rich note text in the place of the product column, which puts
    // the text to be measured on the page.
    ASSERT_TRUE(deriveLayout(QStringLiteral("PLHA0000.lst"), QStringLiteral("PLHA0001.lst"),
                             QStringLiteral("Text=Desinfektionsmittel"), QStringLiteral("Text=HinweisRTF")));
    VBTools::WriteIni(QStringLiteral("TEXT"), QStringLiteral("ZoomFaktorWie"), vb::Variant(8));

    // The height of the rich text's word "cremen" on the page, in points.
    auto printedHeight = [this](bool zoom, const QString &name) {
        auto d = open(6);
        // The dialog has to be shown, as a widget inside a hidden window is not visible and a
        // mouse click is meant to reach it.
        d->show();
        EXPECT_TRUE(d->Fontzoom->isVisible());
        if (zoom)
            QTest::mouseClick(d->Fontzoom, Qt::LeftButton, {}, QPoint(8, d->Fontzoom->height() / 2));
        EXPECT_EQ(d->Fontzoom->isChecked(), zoom);
        const QString pdf = answerPdf(name);
        PRNTOOLS::DefineVariableStart();
        HygienePrinting::DefineCommonValues(false, 0);
        HygienePrinting::DefineCommonValues(true, 1);
        PRNTOOLS::SetFormularName(QStringLiteral("PLHA0001.lst"));
        d->PrintPlanDat();
        QProcess p;
        // With -bbox pdftotext lists every word with the corners of its rectangle, which allows
        // its height to be measured.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        p.waitForFinished(30000);
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">cremen<"))
                .match(QString::fromUtf8(p.readAllStandardOutput()));
        EXPECT_TRUE(m.hasMatch()) << pdfText(pdf).toStdString();
        // Height is yMax minus yMin. A word that was not found gives 0, and the failed expectation
        // above carries the page text.
        return m.hasMatch() ? m.captured(2).toDouble() - m.captured(1).toDouble() : 0.0;
    };
    const double plain = printedHeight(false, QStringLiteral("ohne-zoom.pdf"));
    const double zoomed = printedHeight(true, QStringLiteral("mit-zoom.pdf"));
    // A plain height of 0 would let nearly any zoomed height pass the comparison below.
    ASSERT_GT(plain, 0);
    // 8 points more: well over one and a half times the size.
    EXPECT_GT(zoomed, plain * 1.5);
}

TEST_F(PlanPrint, PlanningDataWithoutAKindSaysSo)
{
    auto d = open(2);
    for (QCheckBox *box : d->PLANFr->findChildren<QCheckBox *>())
        box->setChecked(false);
    // The missing choice is noticed before anything is printed, so neither a layout nor an answer
    // is prepared.
    d->PrintPlanDat();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().text, QStringLiteral("Sie müssen mindestens einen Plantyp auswählen!"));
}

// A plan print while another workstation saves into the database file: the
// refused read is told once, with the database's reason, and is never "no
// plan lines"; nothing is printed.
TEST_F(PlanPrint, PlansReadDuringASaveAreToldOnceAndNeverNoPlanLines)
{
    framework::HandOver().IstHygieneplan = true;
    const struct {
        const char *name;
        int topic;
        bool skin;
    } cases[] = {{"hygiene plan", 0, false}, {"skin-protection plan", 4, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto d = open(c.topic);
        const QString pdf = answerPdf(QStringLiteral("gesperrt.pdf"));
        testsupport::messages().clear();
        {
            // The other connection holds its write until the end of this block, so the whole print
            // runs against the blocked database and the checks come after the release.
            HeldWrite other(path("db/Meravo.mdb"));
            ASSERT_TRUE(other.hold());
            QString exportPath, exportKind;
            if (c.skin)
                d->PrintHautschutz(d.get(), QStringLiteral("HAUT0000.lst"), 1, QStringLiteral("1|2|"), false, exportPath,
                                   exportKind);
            else
                printPlan(*d, QStringLiteral("HYGP0000.lst"), QStringLiteral("1|2|"), exportPath, exportKind);
        }
        ASSERT_EQ(boxes().size(), 1);
        // The database's own error number has to reach the box; a text that only said the plan
        // failed would hide that trying again helps.
        EXPECT_TRUE(boxes().first().text.contains(QStringLiteral("(Fehler 3187)"))) << boxes().first().text.toStdString();
        EXPECT_FALSE(boxes().first().text.contains(QStringLiteral("keine Planungssätze")));
        EXPECT_FALSE(QFileInfo(pdf).size() > 0);
    }
}

// A standard text of a plan line that cannot be read is told once and the
// plan is not printed, never printed with the reference left in its place.
TEST_F(PlanPrint, AStandardTextThatCannotBeReadIsToldOnceAndNothingIsPrinted)
{
    framework::HandOver().IstHygieneplan = true;
    // With its code column renamed, the standard text cannot be read, while the plan query itself
    // still works. The failure thus comes in the middle of composing a line.
    exec(QStringLiteral("ALTER TABLE MV_STDTEXT RENAME COLUMN STD_CODE TO STD_CODE_ALT"));
    auto d = open(0);
    // Only an option that fills references reads the standard texts at all.
    d->AllesText->setChecked(true);
    expectPlanDroppedWithOneBox(*d, QStringLiteral("ohnetext.pdf"));
}

// The look-ups of a plan line's area name, its area's own staff and its
// symbol that the database refuses are told and drop the print under way,
// never give a blank name, no staff or no symbol.
TEST_F(PlanPrint, ARefusedLookUpOfAnAreaOrASymbolIsToldAndDropsThePrint)
{
    // Table 200 holds the symbols; the row gives the third look-up something to find once the
    // database can be read again.
    exec(QStringLiteral("INSERT INTO %1 (SYM_RECID, SYM_CODE, SYM_BEZEICH) VALUES (5, 'HAND', 'Hand')")
             .arg(DBTOOLS::GetTabName(200)));
    const struct {
        const char *name;
        // Called with the database blocked and again when it is free, so it must not keep anything
        // from one call to the next.
        std::function<QString()> lookUp;
        QString whenRead;
    } cases[] = {
        {"area name", [] { return StammDru::GetStationsBez(1); }, QStringLiteral("Station Nord")},
        {"area staff",
         [] {
             // Both texts start empty, which makes the function read them from area 1 although the
             // staff list is empty.
             QString one, two;
             StammDru::GetMultiPersonalListText(QString(), one, two, 1);
             return one;
         },
         QStringLiteral("Pflege Nord")},
        {"symbol code", [] { return PlanRows::symbolCode(5); }, QStringLiteral("HAND")},
    };
    auto d = open(0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // What has been told is kept between calls, so without this the second case would show no
        // box.
        d->ClearReportedLinks();  // as a print begins
        testsupport::messages().clear();
        auto refused = [&] {
            // Local to the lambda, so the write is released when it returns and the look-up after
            // it can succeed.
            HeldWrite other(path("db/Meravo.mdb"));
            ASSERT_TRUE(other.hold());
            EXPECT_EQ(c.lookUp(), QString());
        };
        // The counter is not set back by reading it, so the test compares it with its value from
        // just before.
        quint64 before = StammDru::FailedLookups();
        refused();
        EXPECT_EQ(StammDru::FailedLookups(), before + 1) << "the print under way is dropped";
        ASSERT_EQ(boxes().size(), 1) << "the refusal is told";
        EXPECT_TRUE(boxes().first().text.contains(QStringLiteral("(Fehler 3187)"))) << boxes().first().text.toStdString();
        // Told once in a print: a second refusal adds no box.
        refused();
        EXPECT_EQ(boxes().size(), 1);
        testsupport::messages().clear();
        before = StammDru::FailedLookups();
        // The refusal must not be remembered as an empty result: the same look-up gives the real
        // value as soon as the database can be read.
        EXPECT_EQ(c.lookUp(), c.whenRead);
        EXPECT_EQ(StammDru::FailedLookups(), before);
        EXPECT_TRUE(boxes().isEmpty());
    }

    // A plan whose line's symbol cannot be read: one box, nothing printed.
    framework::HandOver().IstHygieneplan = true;
    // Object 1 now points to symbol 5, and the next statement renames the column its code is read
    // from. The plan query works, and the look-up of the symbol fails.
    exec(QStringLiteral("UPDATE MV_CHECKPOINT SET CHE_SYMBOL = '5' WHERE CHE_RECID = 1"));
    exec(QStringLiteral("ALTER TABLE %1 RENAME COLUMN SYM_CODE TO SYM_CODE_ALT").arg(DBTOOLS::GetTabName(200)));
    expectPlanDroppedWithOneBox(*d, QStringLiteral("ohnesymbol.pdf"));
}

// Over two areas with page breaks by area: each area starts its own page
// with its own header row.
TEST_F(PlanPrint, SkinProtectionPlanOverTwoAreasStartsAPagePerArea)
{
    relate(8, 6, 2, 1);
    auto d = open(4);
    // PrintHautschutz takes no switch for area breaks in its arguments here; the dialog's own box
    // is set for it.
    d->StationSW->setChecked(true);
    const QString pdf = answerPdf(QStringLiteral("haut2.pdf"));
    QString exportPath, exportKind;
    d->PrintHautschutz(d.get(), QStringLiteral("HAUT0000.lst"), 1, QStringLiteral("1|2|"), false, exportPath, exportKind);
    ASSERT_TRUE(QFileInfo::exists(pdf));
    EXPECT_EQ(pdfPages(pdf), 2);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QLatin1String("Station Nord"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Station Süd")));
    // The leading "zz" only serves the sorting of areas and must not reach the paper.
    EXPECT_FALSE(text.contains(QStringLiteral("zzStation")));
    EXPECT_EQ(text.count(QLatin1String("Waschbecken")), 2);
}

// A skin-protection line whose note runs over several pages: every word once,
// in order, and each page with its own number.
TEST_F(PlanPrint, SkinProtectionPlanOverSeveralPagesNumbersEachPage)
{
    constexpr int Words = 1200;
    QString note;
    // Each word is closed by w and x, so w1x is not found inside w11x, and every thirtieth word
    // ends a paragraph.
    for (int i = 1; i <= Words; ++i)
        note += QStringLiteral("w%1x").arg(i) + (i % 30 == 0 ? QStringLiteral("\r\n") : QStringLiteral(" "));
    // Written to the plain and the rich column, so the result does not depend on which of the two
    // the layout prints.
    exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_WIE = '%1', PLA_RTFWIE = '%1' WHERE PLA_RECID = 6").arg(note.trimmed()));
    auto d = open(4);
    const QString pdf = answerPdf(QStringLiteral("hautlang.pdf"));
    QString exportPath, exportKind;
    d->PrintHautschutz(d.get(), QStringLiteral("HAUT0000.lst"), 1, QStringLiteral("1|"), false, exportPath, exportKind);
    ASSERT_TRUE(QFileInfo::exists(pdf));
    const QString text = pdfText(pdf);
    QStringList printed, expected;
    const QRegularExpression word(QStringLiteral("w\\d+x"));
    for (auto it = word.globalMatch(text); it.hasNext();)
        printed << it.next().captured(0);
    for (int i = 1; i <= Words; ++i)
        expected << QStringLiteral("w%1x").arg(i);
    // Comparing the complete lists finds words that are lost, repeated or out of order at a page
    // turn, which a mere count would not.
    EXPECT_EQ(printed, expected);
    expectEachPageNumbered(text, 3);
}

TEST_F(PlanPrint, SkinProtectionPlanHasAHeaderRowPerArea)
{
    auto d = open(4);
    const QString pdf = answerPdf(QStringLiteral("haut.pdf"));
    QString exportPath, exportKind;
    d->PrintHautschutz(d.get(), QStringLiteral("HAUT0000.lst"), 1, QStringLiteral("1|"), false, exportPath, exportKind);
    ASSERT_TRUE(QFileInfo::exists(pdf));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("täglich")));  // the area's frequency in the header row
    EXPECT_TRUE(text.contains(QLatin1String("Waschbecken")));
    EXPECT_TRUE(text.contains(QLatin1String("Mittel; stark")));
}

}  // namespace

namespace {

// A product document linked under a umask of 0077 into a site in a folder
// that a group shares (set-group-ID, the group may write there): the site's
// folders and the copy are the group's. In a folder of one user's nothing is
// the group's or anyone's to write.
TEST_F(PlanPrint, UnderAStrictUmaskTheProductCopyInAGroupsFolderIsTheGroups)
{
    ASSERT_NO_FATAL_FAILURE(linkProductDocument());
    auto d = open(3);
    d->LinkChk->setChecked(true);
    for (const bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "a group's folder" : "a folder of one user's");
        // Removed before each pass, so that folders and copy are created again under the mode
        // being tested.
        QDir(path("site/html-plan")).removeRecursively();
        // 02770 sets the set-group-ID bit, which hands the folder's group down to what is created
        // in it; 0700 leaves the folder to its owner alone.
        ASSERT_EQ(::chmod(QFile::encodeName(path("site")).constData(), shared ? 02770 : 0700), 0);
        // A umask of 077 takes the group's rights from new files and folders, so the copy has to
        // grant them itself. The old value is set back before the first check, as a failing ASSERT
        // would leave the test with the strict one.
        const mode_t umaskBefore = ::umask(077);
        const QString text = StammDru::GetMultiDESListText(d.get(), QStringLiteral("0001~0000\\"), 1, true);
        ::umask(umaskBefore);
        ASSERT_TRUE(text.contains(QLatin1String("../produkte/blatt.pdf"))) << text.toStdString();
        int looked = 0;
        EXPECT_EQ(testsupport::modesAmiss(path("site/html-plan"), shared, &looked).join(QLatin1Char(' ')).toStdString(), "");
        // The three are html-plan, its product folder and the copy. Without this count an empty
        // list of complaints could also mean that nothing was looked at.
        EXPECT_EQ(looked, 3);
    }
}

TEST_F(PlanPrint, ProductLinksInTheHtmlModeCopyOnlyPlainDocumentNames)
{
    ASSERT_NO_FATAL_FAILURE(linkProductDocument());
    // Product 2 gets a link that leads out of the product folder; it has to print its plain name,
    // next to product 1, which is linked.
    exec(QStringLiteral("UPDATE MV_DESINFEKT SET DES_LINK = '../Blatt.pdf' WHERE DES_RECID = 2"));
    auto d = open(3);
    d->LinkChk->setChecked(false);
    const QString list = QStringLiteral("0001~0000\\0002~0000\\");
    // Kind 4 lists the active substances, and these carry no links even in the HTML mode.
    EXPECT_EQ(StammDru::GetMultiDESListText(d.get(), list, 4, true), QStringLiteral("Alkohol\rPropanol"));
    EXPECT_EQ(StammDru::GetMultiDESListText(d.get(), list, 1, true), QStringLiteral("Mittel; starkSterillium"))
        << "without LinkChk the names stay plain";
    d->LinkChk->setChecked(true);
    EXPECT_EQ(StammDru::GetMultiDESListText(d.get(), list, 1, true),
              PlanTextMarkers::Link(QStringLiteral("../produkte/blatt.pdf"), QStringLiteral("Mittel; stark")) +
                  QStringLiteral("Sterillium"));
    // The copy's name is in lower case like the link's target, although the document is called
    // "Blatt.pdf".
    EXPECT_TRUE(QFileInfo::exists(path("site/html-plan/produkte/blatt.pdf")));
    EXPECT_EQ(QDir(path("site/html-plan/produkte")).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(StammDru::GetMultiDESListText(d.get(), list, 1, false), QStringLiteral("Mittel; starkSterillium"))
        << "print texts never carry links";

    // A backslash is a separator too: nothing from beside the product folder is copied.
    QDir(tmp.path()).mkpath(QStringLiteral("produkte/sub"));
    // The file really exists, so a link that was followed would produce a copy and be noticed.
    ASSERT_TRUE(writeBytes(path("outside.txt"), "x"));
    // From produkte/sub two steps up lead beside the product folder, to outside.txt. The subfolder
    // was made so that the path can be resolved, and the forms mix both kinds of slash.
    for (const char *link : {"sub\\..\\..\\outside.txt", "sub/../../outside.txt", "..\\outside.txt"}) {
        exec(QStringLiteral("UPDATE MV_DESINFEKT SET DES_LINK = '%1' WHERE DES_RECID = 2").arg(QLatin1String(link)));
        EXPECT_EQ(StammDru::GetMultiDESListText(d.get(), QStringLiteral("0002~0000\\"), 1, true), QStringLiteral("Sterillium"))
            << link;
        EXPECT_FALSE(QFileInfo::exists(path("site/html-plan/outside.txt"))) << link;
        EXPECT_EQ(QDir(path("site/html-plan/produkte")).entryList(QDir::Files), QStringList{QStringLiteral("blatt.pdf")})
            << link;
    }
}

// A folder of a shared site may be a link by the time a product document is
// copied into it: the copy lands in the site, nothing outside it changes.
TEST_F(PlanPrint, ProductDocumentsNeverGoThroughAFolderSwappedForALink)
{
    const struct {
        const char *name;
        const char *link;  // below the site's folder, to the same folder outside
    } cases[] = {
        {"product folder a link", "html-plan/produkte"},
        {"site root a link", "html-plan"},
    };
    ASSERT_NO_FATAL_FAILURE(linkProductDocument());
    auto d = open(3);
    d->LinkChk->setChecked(true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both trees are built anew, so that the second case does not begin with the folder the
        // first one left behind.
        QDir(path("site")).removeRecursively();
        QDir(path("draussen")).removeRecursively();
        QDir(tmp.path()).mkpath(QStringLiteral("site/html-plan"));
        QDir(tmp.path()).mkpath(QStringLiteral("draussen/html-plan/produkte"));
        const QString foreign = path("draussen/html-plan/produkte/blatt.pdf");
        // Five bytes outside against the four of the product document, so the two can be told
        // apart by size and by content.
        ASSERT_TRUE(writeBytes(foreign, "fremd"));
        const QString at = path("site/") + QLatin1String(c.link);
        // The real folder has to go first, as a link cannot be created where something already
        // exists.
        QDir(at).removeRecursively();
        ASSERT_TRUE(QFile::link(path("draussen/") + QLatin1String(c.link), at));

        // The text of the plan is the same as with an ordinary folder; the swap shows only on
        // disk.
        EXPECT_EQ(StammDru::GetMultiDESListText(d.get(), QStringLiteral("0001~0000\\"), 1, true),
                  PlanTextMarkers::Link(QStringLiteral("../produkte/blatt.pdf"), QStringLiteral("Mittel; stark")));
        QFile outside(foreign);
        ASSERT_TRUE(outside.open(QIODevice::ReadOnly));
        EXPECT_EQ(outside.readAll(), QByteArray("fremd"));
        // Hidden files are listed as well, so that a temporary file written through the link would
        // be seen.
        EXPECT_EQ(QDir(path("draussen/html-plan/produkte")).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("blatt.pdf")});
        const QFileInfo copy(path("site/html-plan/produkte/blatt.pdf"));
        // The link itself has been replaced by a real folder, and the copy then stands inside the
        // site.
        EXPECT_FALSE(QFileInfo(at).isSymLink());
        EXPECT_TRUE(copy.isFile());
        EXPECT_EQ(copy.size(), 4);
    }
}

}  // namespace

namespace {

// The options dialog, during which the program waits for a person (and a
// recordset lets go of its read), and `meanwhile` runs.
class WaitingOutput : public report::ScriptedOutputService {
public:
    bool optionsDialog(QWidget *owner, const QString &hint, report::PrintChoice &choice) override
    {
        // Lets idle reads go before the change is made, as would happen while the program waits; a
        // recordset has to have its remaining rows in hand by then.
        db::endIdleStatements();
        if (meanwhile)
            meanwhile();
        return ScriptedOutputService::optionsDialog(owner, hint, choice);
    }
    // What happens to the database while the dialog is open; when empty, the dialog is just the
    // scripted one.
    std::function<void()> meanwhile;
};

}  // namespace

// A plan longer than its recordset keeps and holds in memory, with "Drucker
// bestätigen" on: while the options dialog waits for its answer a line's
// relation is removed and a line added; the plan prints each line of the
// open still there once, and neither the line removed nor the one added.
TEST_F(PlanPrint, APlanLongerThanItsRecordsetHoldsPrintsWholeAfterTheOptionsDialog)
{
    constexpr int kLines = 40;
    hygienePlanOf(kLines);
    // Set after the rows are inserted and before the print, since it applies to recordsets opened
    // from then on. Forty lines are far more than these limits let one hold in memory.
    db::limitNewRecordsets(4, 512);
    WaitingOutput waiting;
    waiting.onUnscripted = [] { ADD_FAILURE() << "print options dialog with no scripted answer"; };
    waiting.meanwhile = [this] {
        exec(QStringLiteral("DELETE FROM MV_PLANRELA WHERE PR_RECID = 120"));
        plan(500, 0, 1, 0, 1, "", "", "", "", "Zeile L500L", "");
        relate(500, 500, 1, 1);
    };
    report::OutputService::install(&waiting);
    // Declared after the waiting output, so it runs first when the test ends: the fixture's
    // service is back in place before the local one is destroyed.
    const auto restore = qScopeGuard([this] {
        db::limitNewRecordsets(-1, -1);
        report::OutputService::install(&output);
    });
    auto d = open(0);
    d->AllesText->setChecked(true);
    d->ExportPDF->setChecked(true);
    VBTools::SetGlobalValue(VBTools::GVDruckbest, vb::Variant(true));
    // answerPdf queues its options answer with the fixture's service, which is not installed now,
    // so the answers are given by hand.
    waiting.answerNext(true, {QStringLiteral("PDF"), QString(), 1});
    const QString pdf = path("out/") + QStringLiteral("lang.pdf");
    testsupport::dialogs().answerNext(ui::DialogAnswer::file(pdf));
    QString exportPath, exportKind;
    printPlan(*d, QStringLiteral("HYGP0000.lst"), QStringLiteral("1|2|"), exportPath, exportKind);
    EXPECT_EQ(waiting.pendingAnswers(), 0) << "the options dialog was not shown";
    EXPECT_TRUE(boxes().isEmpty());
    ASSERT_TRUE(QFileInfo::exists(pdf));
    const QString text = pdfText(pdf);
    ASSERT_TRUE(text.contains(QLatin1String("Waschbecken"))) << text.toStdString();
    // Each marker must occur once, index 20 not at all. A row lost where memory ends and the
    // temporary store begins, or one read twice, would show by its number.
    for (int i = 0; i < kLines; ++i)
        EXPECT_EQ(text.count(QStringLiteral("L%1L").arg(100 + i)), i == 20 ? 0 : 1)
            << "line " << 100 + i << ": " << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("L500L")));
}

namespace {

// Adds a message text to the fixture so that the values put into the box can be read in the test.
class HeldRowsPlanPrint : public PlanPrint {
protected:
    QList<Message> messages() const override
    {
        QList<Message> list = PlanPrint::messages();
        // The two places are filled with the folder and the system's reason; the brackets and the
        // bar mark where each begins and ends.
        list.append({9540, 1, "MSG9540 [<VAR>|<VAR1>]"});
        return list;
    }
};

}  // namespace

// A plan longer than its recordset keeps and holds in memory, with TMPDIR
// naming a file, so that the rest of its rows cannot be held: the print is
// dropped with a German box that names the folder and the system's reason,
// never printed short as if whole.
TEST_F(HeldRowsPlanPrint, APlanWhoseRowsTheTemporaryFolderRefusesIsDroppedWithTheReason)
{
    constexpr int kLines = 40;
    hygienePlanOf(kLines);
    // A plain file stands where the folder should be, so no temporary file can be created below
    // it, whatever rights the test runs with.
    const QString notAFolder = path("kein-ordner");
    ASSERT_TRUE(writeBytes(notAFolder, "x"));
    const QByteArray tempBefore = qgetenv("TMPDIR");
    db::limitNewRecordsets(4, 512);
    // Set only after the fixture has done its own work, so that just the recordset's store is
    // affected.
    qputenv("TMPDIR", QFile::encodeName(notAFolder));
    // Limits and environment hold for the whole process, so they are put back on every way out of
    // the test, a failed ASSERT included.
    const auto restore = qScopeGuard([&] {
        db::limitNewRecordsets(-1, -1);
        qputenv("TMPDIR", tempBefore);
    });
    auto d = open(0);
    d->AllesText->setChecked(true);
    d->ExportPDF->setChecked(true);
    QString exportPath, exportKind;
    printPlan(*d, QStringLiteral("HYGP0000.lst"), QStringLiteral("1|2|"), exportPath, exportKind);
    ASSERT_EQ(boxes().size(), 1);
    const QString box = boxes().first().text;
    // The folder has to stand directly behind the opening bracket and be followed by the bar, so
    // the box names the folder itself and not merely some text containing it.
    EXPECT_TRUE(box.contains(QStringLiteral("MSG9540 [") + notAFolder + QLatin1Char('|'))) << box.toStdString();
    EXPECT_TRUE(box.contains(QStringLiteral("(Fehler 3219)"))) << box.toStdString();
    // The job has to be closed as well, or the next print would be refused as a second start.
    EXPECT_FALSE(PRNTOOLS::IsPrinting());
    EXPECT_TRUE(QDir(path("out")).entryList(QDir::Files).isEmpty());
}
