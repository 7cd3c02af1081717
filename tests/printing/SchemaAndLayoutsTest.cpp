// The report schema per layout kind and every shipped layout printed.

#include "tests/printing/PrintFixture.h"

#include "printing/HygienePrinting.h"

namespace {

// Reads declarations back from the engine after a schema is defined, so the tests below can check
// names, types and samples without printing anything.
class Schema : public PrintFixture {
protected:
    // The definitions of a kind in design mode, by name.
    QHash<QString, report::Definition> declared(qint16 kind, bool field)
    {
        // Design mode outlasts this call unless it is switched off, so it goes on before the
        // schema is defined and off again before the return. An early return added between the two
        // would leave the following code in design mode.
        PRNTOOLS::SetDesignMode(true);
        HygienePrinting::DefineSchemaForDBID(kind);
        QHash<QString, report::Definition> out;
        // Fields and variables are separate lists and may share a name: kind 218 has Station in
        // both. The caller therefore says which list is meant. Within one list a repeated name
        // keeps the later definition, because inserting into a QHash replaces the value.
        for (const report::Definition &d : field ? engine.fields() : engine.variables())
            out.insert(d.name, d);
        PRNTOOLS::SetDesignMode(false);
        return out;
    }
};

// One row of the schema table: a kind, a name to look up and the type it must have, looked up
// among the fields or, with field false, among the variables.
struct SchemaCase {
    const char *label;
    qint16 kind;
    const char *name;
    bool field;
    qint32 type;  // 0: must not be declared
};

class SchemaNames : public Schema, public ::testing::WithParamInterface<SchemaCase> {};

TEST_P(SchemaNames, AreDeclaredWithTheirKindAndType)
{
    const SchemaCase &c = GetParam();
    const auto names = declared(c.kind, c.field);
    const QString name = QString::fromUtf8(c.name);
    // The hash compares names by case, so a name that must be absent is looked for both as written
    // and in lower case, for example Druckbereich and druckbereich for kind 228. The return is
    // needed because zero is no type to compare with.
    if (c.type == 0) {
        EXPECT_FALSE(names.contains(name.toLower()) || names.contains(name)) << c.name;
        return;
    }
    // Stops here when the name is missing. Otherwise value() would hand back a default definition,
    // and the next check would report a wrong type instead of a missing name.
    ASSERT_TRUE(names.contains(name)) << c.name;
    // A definition can carry the footer flag on top of its type, so the flag is masked out and a
    // footer field compares equal to a plain one.
    EXPECT_EQ(names.value(name).type & ~report::TypeFooterFlag, c.type) << c.name;
}

// The type belongs to the kind as well as to the name: Zeilentyp is a number in kind 211 but text
// in kind 218. The label becomes part of the test name, so it must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SchemaNames,
    ::testing::Values(SchemaCase{"GroupCode", 10, "Code", true, PRNTOOLS::PrintTypeText},
                      SchemaCase{"GroupSort", 10, "Sortierung", true, PRNTOOLS::PrintTypeText},
                      SchemaCase{"AreaType", 15, "Typ", true, PRNTOOLS::PrintTypeNumber},
                      SchemaCase{"AreaKind", 15, "Stationsart", true, PRNTOOLS::PrintTypeText},
                      SchemaCase{"StdTextRtf", 19, "StandardTextRTF", true, PRNTOOLS::PrintTypeRTF},
                      SchemaCase{"SymbolPicture", 200, "Symbol", true, PRNTOOLS::PrintTypeDrawing},
                      SchemaCase{"DisinfectantBoth", 202, "KonzEinwCode", true, PRNTOOLS::PrintTypeText},
                      SchemaCase{"DisinfectantDeclared", 202, "KonzEinwirkCode", true, PRNTOOLS::PrintTypeText},
                      SchemaCase{"PlanLineType", 211, "Zeilentyp", true, PRNTOOLS::PrintTypeNumber},
                      SchemaCase{"PlanRtf", 211, "WieRTF", true, PRNTOOLS::PrintTypeRTF},
                      SchemaCase{"PlanRange", 211, "Druckbereich", false, PRNTOOLS::PrintTypeText},
                      SchemaCase{"PlanNumber", 215, "Nr.", true, PRNTOOLS::PrintTypeText},
                      SchemaCase{"SkinLineType", 218, "Zeilentyp", true, PRNTOOLS::PrintTypeText},
                      SchemaCase{"SkinStationField", 218, "Station", true, PRNTOOLS::PrintTypeText},
                      SchemaCase{"SkinStationVariable", 218, "Station", false, PRNTOOLS::PrintTypeText},
                      SchemaCase{"SheetNoRange", 228, "Druckbereich", false, 0},
                      SchemaCase{"SheetNoSort", 228, "Sortierung", false, 0},
                      SchemaCase{"SheetLink", 228, "HTMLLink", false, PRNTOOLS::PrintTypeText},
                      SchemaCase{"ContentsTo", 234, "ContSeiteBis", true, PRNTOOLS::PrintTypeText},
                      SchemaCase{"ContentsPrinting", 234, "ContPrinting", false, PRNTOOLS::PrintTypeNumber}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(Schema, DesignModeShowsNamesAsTheirOwnSamples)
{
    // In design mode a text entry shows its own name as its content, so GruppenCode reads
    // GruppenCode. Symbol differs: its sample is 0.
    const auto fields = declared(201, true);
    EXPECT_EQ(fields.value(QStringLiteral("GruppenCode")).content, QStringLiteral("GruppenCode"));
    EXPECT_EQ(fields.value(QStringLiteral("Symbol")).content, QStringLiteral("0"));
    const auto vars = declared(211, false);
    EXPECT_EQ(vars.value(QStringLiteral("Druckbereich")).content, QStringLiteral("Druckbereich"));
}

TEST_F(Schema, KindZeroDefinesNothing)
{
    // The id is set to 15 beforehand so that a change would show. Defining kind 0 must leave that
    // id standing and declare no variables.
    PRNTOOLS::SetDBID(15);
    HygienePrinting::DefineSchemaForDBID(0);
    EXPECT_EQ(PRNTOOLS::GetDBID(), 15);
    EXPECT_TRUE(engine.variables().isEmpty());
}

TEST_F(Schema, CommonVariablesClearTheFieldFlagAndCountTheLines)
{
    // The flag goes in as true and must come back as false, so the call writes to the caller's
    // variable. Code that uses the flag after the call sees the changed value.
    bool asFields = true;
    qint32 count = 0;
    HygienePrinting::DefineCommonVariables(asFields, count);
    EXPECT_FALSE(asFields);
    QHash<QString, QString> fields;
    for (const auto &d : engine.fields())
        fields.insert(d.name, d.content);
    // With a count of 0 handed in, the field Anzahl holds a dash.
    EXPECT_EQ(fields.value(QStringLiteral("Anzahl")), QStringLiteral("-"));
    EXPECT_TRUE(fields.contains(QStringLiteral("Leerfeld")));
}

struct ShippedLayout {
    const char *file;
    qint16 kind;
    // Texts that must be found in the printed PDF: headings from the layout, and field values that
    // the test body builds from a field name and a line number, such as Code-1.
    QList<const char *> expected;
};

class ShippedLayouts : public PrintFixture, public ::testing::WithParamInterface<ShippedLayout> {};

TEST_P(ShippedLayouts, PrintASmallFixtureOfTheirKind)
{
    const ShippedLayout &c = GetParam();
    const QString file = QString::fromLatin1(c.file);
    // The print takes the layout from the test's own layouts folder, so the shipped file is copied
    // there first. QFile::copy does not overwrite, so a file of that name already in place would
    // end the test here.
    ASSERT_TRUE(QFile::copy(QStringLiteral(MERAVO_LAYOUT_DIR "/") + file, path("layouts/") + file));
    const QString pdf = exportToPdf(QStringLiteral("out.pdf"));
    PRNTOOLS::SetFormularName(file);
    // The schema comes first, then these variables get their content on top of it. Headings such
    // as "Hygieneplan Station 3" and "Datenblatt Sterillium" in the table depend on these values.
    HygienePrinting::DefineSchemaForDBID(c.kind);
    PRNTOOLS::DefineVariable(QStringLiteral("Wo"), QStringLiteral("Station 3"));
    PRNTOOLS::DefineVariable(QStringLiteral("Station"), QStringLiteral("Station 3"));
    PRNTOOLS::DefineVariable(QStringLiteral("Bezeichnung"), QStringLiteral("Sterillium"));
    // Keeps its own list of the schema's fields, since the loop below defines fields in the engine
    // while it walks this list.
    const QList<report::Definition> fields = engine.fields();
    bool box = true, quiet = true;
    qint16 config = 0;
    ASSERT_TRUE(PRNTOOLS::PrintStart(nullptr, box, true, quiet, config));
    PRNTOOLS::Print();
    // Two lines are printed with different values, so an expected text ending in -2 proves that
    // the second line reached the paper as well.
    for (int line = 1; line <= 2; ++line) {
        for (const report::Definition &d : fields) {
            // The footer flag is removed only to choose the branch. Text fields are defined again
            // with the full d.type, so a footer field stays one. Fields of other types, such as
            // numbers and drawings, keep the content the schema gave them.
            const qint32 type = d.type & ~report::TypeFooterFlag;
            if (type == PRNTOOLS::PrintTypeRTF)
                PRNTOOLS::DefineField(d.name, QStringLiteral("{\\rtf1\\ansi %1-%2}").arg(d.name).arg(line), PRNTOOLS::PrintTypeRTF);
            else if (type == PRNTOOLS::PrintTypeText)
                PRNTOOLS::DefineField(d.name, QStringLiteral("%1-%2").arg(d.name).arg(line), d.type);
        }
        // Zero means that the line was printed, and both lines must give it.
        EXPECT_EQ(PRNTOOLS::PrintLine(), 0);
    }
    PRNTOOLS::PrintEnd(nullptr);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().value(0).text.toStdString();
    // The file is read after PrintEnd has finished the job. simplified() turns line breaks and
    // runs of blanks into single blanks, so a heading of several words is found even when the PDF
    // text breaks it up.
    const QString text = pdfText(pdf).simplified();
    for (const char *e : c.expected)
        EXPECT_TRUE(text.contains(QString::fromUtf8(e))) << e << " in " << text.left(600).toStdString();
}

// The table has 21 layouts, and the install test further down relies on that number. A layout
// added to the shipped folder needs a row here and a higher count there.
INSTANTIATE_TEST_SUITE_P(
    All, ShippedLayouts,
    ::testing::Values(ShippedLayout{"grup0000.lst", 10, {"Katalog Gruppen", "Code-1", "Bezeichnung-2"}},
                      ShippedLayout{"HAEU0000.lst", 14, {"Katalog Häufigkeiten", "Code-2"}},
                      ShippedLayout{"konz0000.lst", 16, {"Konzentration", "Bezeichnung-1"}},
                      ShippedLayout{"PERS0000.lst", 379, {"Katalog Personal", "Code-1"}},
                      ShippedLayout{"STAT0000.lst", 15, {"Katalog Bereiche", "Stationsart-1"}},
                      ShippedLayout{"TEXT0000.lst", 19, {"Standardtexte", "StandardTextRTF-2"}},
                      ShippedLayout{"SYMB0000.lst", 200, {"Katalog Symbole", "Bezeichnung-1"}},
                      ShippedLayout{"OBJE0000.lst", 201, {"Objekte", "GruppenBezeichnung-1"}},
                      ShippedLayout{"desi0000.lst", 202, {"Desinfektionsmittel", "Wirkstoff-2"}},
                      ShippedLayout{"HYGP0000.lst", 211, {"Hygieneplan Station 3", "WieRTF-1", "Was-2"}},
                      ShippedLayout{"PROP0000.lst", 212, {"Protokollliste Station 3", "Womit-1"}},
                      ShippedLayout{"DESP0000.lst", 213, {"Desinfektionsplan Station 3", "Wieviel-2"}},
                      ShippedLayout{"AUSP0000.lst", 214, {"Aushang Station 3", "WomitWieviel-1"}},
                      ShippedLayout{"PLAN0000.lst", 215, {"Planungsdaten", "Nr.-1", "Station-2"}},
                      ShippedLayout{"ANWE0000.lst", 221, {"Merkblatt Station 3", "WarumRTF-1"}},
                      ShippedLayout{"PSTD0000.lst", 231, {"Pflegestandard Station 3", "WarumRTF-2"}},
                      ShippedLayout{"AUFB0000.lst", 233, {"Aufbereitung Station 3", "Was-1"}},
                      ShippedLayout{"HAUT0000.lst", 218, {"Hautschutzplan Station 3", "Hautpflege-1", "HinweisRTF-2"}},
                      ShippedLayout{"PLHA0000.lst", 220, {"Planungsdaten Hautschutz", "Objekte-2"}},
                      ShippedLayout{"DESC0000.lst", 228, {"Datenblatt Sterillium", "Thema-1", "Text-2"}},
                      ShippedLayout{"mqco-Meravo-Inhalt1.lst", 234, {"Inhaltsverzeichnis", "ContBezeichnungMitPunkte-1"}}),
    [](const auto &info) {
        // Test names may hold only letters, digits and underscores, so "mqco-Meravo-Inhalt1.lst"
        // becomes "mqco_Meravo_Inhalt1_lst". The cast is needed because isalnum is undefined for
        // negative char values.
        std::string s = info.param.file;
        for (char &ch : s)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return s;
    });

TEST_F(Schema, InstallCopiesMissingLayoutsWithSketchesAndKeepsTheUsersFiles)
{
    QDir(tmp.path()).mkpath(QStringLiteral("neu"));
    // A file of the user's with the name of a shipped layout is in place before the install, with
    // content that no copy could produce.
    QFile own(path("neu/grup0000.lst"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("mein Formular");
    own.close();
    const int copied = HygienePrinting::InstallDefaultLayouts(path("neu/"), QStringLiteral(MERAVO_LAYOUT_DIR "/"));
    // Of the 21 layouts in the table above, grup0000.lst is already there, which leaves 20. The
    // sketch files copied along, such as HYGP0000.lsV, are not part of the count.
    EXPECT_EQ(copied, 20);
    QFile again(path("neu/grup0000.lst"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("mein Formular"));
    EXPECT_TRUE(QFileInfo::exists(path("neu/HYGP0000.lsV")));
    // A second run finds every layout in place and copies nothing, so the install can be repeated.
    EXPECT_EQ(HygienePrinting::InstallDefaultLayouts(path("neu/"), QStringLiteral(MERAVO_LAYOUT_DIR "/")), 0);
}

}  // namespace

namespace {

class UserSections : public PrintFixture {};

TEST_F(UserSections, EmptyRecordsetDefinesBlankItemsAndDesignModeNamesTheTwin)
{
    // The variant goes in holding a table name and reads as 0 after the call, so a caller cannot
    // use it for the name afterwards.
    vb::Variant table(QStringLiteral("MV_PATIENT"));
    PRNTOOLS::SetUserSection(table, QStringLiteral("Pat"), QStringLiteral("PAT_"));
    EXPECT_EQ(table.toLong(), 0);
    // Without a recordset the item is still declared, under the section's prefix plus its own
    // name: Pat and Name give PatName. Its content is empty.
    PRNTOOLS::SetUserRecordset(nullptr, false, false);
    PRNTOOLS::DefineUserItem(QStringLiteral("Name"), QStringLiteral("NAME"));
    QHash<QString, QString> vars;
    for (const auto &d : engine.variables())
        vars.insert(d.name, d.content);
    // Presence is checked first, because value() returns an empty string for a missing name too
    // and the next check alone would pass.
    EXPECT_TRUE(vars.contains(QStringLiteral("PatName")));
    EXPECT_TRUE(vars.value(QStringLiteral("PatName")).isEmpty());

    PRNTOOLS::SetDesignMode(true);
    // With these modes the item is declared among the fields instead of the variables. One RTF
    // item then gives two fields: PatInfo as text and its twin PatInfoRTF as RTF.
    PRNTOOLS::SetUserModes(true, false);
    PRNTOOLS::DefineUserItem(QStringLiteral("Info"), QStringLiteral("INFO"), PRNTOOLS::PrintTypeRTF, nullptr, true);
    QHash<QString, report::Definition> fields;
    for (const auto &d : engine.fields())
        fields.insert(d.name, d);
    PRNTOOLS::SetDesignMode(false);
    ASSERT_TRUE(fields.contains(QStringLiteral("PatInfo")));
    ASSERT_TRUE(fields.contains(QStringLiteral("PatInfoRTF")));
    EXPECT_EQ(fields.value(QStringLiteral("PatInfo")).type, PRNTOOLS::PrintTypeText);
    EXPECT_EQ(fields.value(QStringLiteral("PatInfoRTF")).type, PRNTOOLS::PrintTypeRTF);
}

}  // namespace
