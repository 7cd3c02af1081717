// The print dialog's catalogue range ("von"/"bis") on the PostgreSQL test
// server through the profile of a SQL Server: the boxes hold values, never
// statement text, compare without regard to case and sort umlauts beside
// their letters, and the numeric group range keeps its open ends.

#include "tests/printing/PrintDialogFixture.h"

#include "data/DBTOOLSState.h"
#include "tests/odbc/OdbcFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Prints a catalogue through the dialog against a database made anew for each test and checks the
// text of the PDF. makeDatabase steers the connection through an INI profile and leaves it in the
// global DBTOOLS state; SetUp adds rows on top, and TearDown has to unwind that state before the
// database goes. One parameterised test body takes its dialog settings and expected texts from a
// table of ServerRangeCase values.
class PrintDialogOnServer : public PrintDialog {
protected:
    void SetUp() override
    {
        if (!OdbcTestDatabase::available())
            GTEST_SKIP() << OdbcTestDatabase::kSkipReason;
        PrintDialog::SetUp();
        // An ASSERT returns only from the function it stands in, so a failure in the inherited
        // set-up has to be noticed here before any row is inserted.
        if (HasFatalFailure())
            return;
        // Texts that mean something to the server, its driver or the
        // statement rewriter when they leave a literal.
        int n = 10;
        // n is raised before use, so the rows get the ids 11 and 12 and the codes G11 and G12.
        // SQLString has to supply the quotes, as %2 stands bare in the statement.
        for (const char *g : {"Back\\slash", "Dollar $$ {fn now()}"})
            ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("INSERT INTO MV_GRUPPEN (GRP_RECID, GRP_CODE, GRP_BEZEICH, GRP_GRUPPE, GRP_POSITION) VALUES (%1, 'G%1', %2, 201, %1)")
                                             .arg(++n)
                                             .arg(DBTOOLS::SQLString(QString::fromUtf8(g), false, false, true))))
                << DBTOOLS::GetLastErrorText().toStdString();
        // Objects in the groups 1, 3 and 5 for the numeric range.
        for (const auto &[name, group] : QList<QPair<const char *, int>>{{"Eimer", 1}, {"Türgriff", 3}, {"Waschbecken", 5}})
            exec(QStringLiteral("INSERT INTO MV_CHECKPOINT (CHE_CODE, CHE_BEZEICH, CHE_GRUPPE) VALUES ('%1', '%2', %3)")
                     .arg(QString::fromUtf8(name).left(3).toUpper(), QString::fromUtf8(name))
                     .arg(group));
    }
    // GoogleTest calls this after a skipped SetUp too, hence the same availability test. The
    // connection and workspace leave the global state before the engine is reset, and the drop
    // comes last because PostgreSQL refuses to drop a database that still has sessions.
    void TearDown() override
    {
        if (!OdbcTestDatabase::available())
            return;
        PrintDialog::TearDown();
        DBTOOLS::detail::state().odbcConnection.reset();
        DBTOOLS::detail::state().odbcWorkspace = nullptr;
        scopedEngine.reset();
        server.drop();
    }

    // The database must exist before its name goes into the profile, and the profile must be
    // complete before OpenDB. The closing type check keeps the tests from passing on a connection
    // that did not take up the SQL Server profile.
    void makeDatabase() override
    {
        std::string error;
        ASSERT_TRUE(server.create(&error)) << error;
        scopedEngine = std::make_unique<db::ScopedEngine>(db::createDefaultEngine());
        const QString ini = path("config/Meravo.INI");
        const QString section = QStringLiteral("SQL Server");
        win::PrivateProfile::writeString(ini, section, QStringLiteral("Servertype"), QStringLiteral("MSSERVER"));
        win::PrivateProfile::writeString(ini, section, QStringLiteral("DSNName"), OdbcTestDatabase::item(QStringLiteral("DSN")));
        win::PrivateProfile::writeString(ini, section, QStringLiteral("UID"), OdbcTestDatabase::item(QStringLiteral("UID")));
        win::PrivateProfile::writeString(ini, section, QStringLiteral("DataBaseName"), server.name());
        win::PrivateProfile::writeString(ini, section, QStringLiteral("ServerPassword"),
                                         DBTOOLS::EncodeText(OdbcTestDatabase::item(QStringLiteral("PWD"))));
        DBTOOLS::ResetServerDefinition();
        ASSERT_TRUE(DBTOOLS::OpenDB(QString(), QString(), 0, true, false))
            << DBTOOLS::GetLastErrorText().toStdString() << errorText(db::engine().errors());
        ASSERT_EQ(DBTOOLS::GetServerType(), ServerType::MSSQL);
    }
    DataSchema::NewDatabase schemaOptions() const override
    {
        DataSchema::NewDatabase options;
        options.route = DataSchema::Route::EngineDefinitions;
        return options;
    }

    OdbcTestDatabase server;
    std::unique_ptr<db::ScopedEngine> scopedEngine;
};

struct ServerRangeCase {
    const char *label;
    int topic;
    const char *sortOrder;
    // An empty string leaves that end of the range open.
    const char *from;
    const char *to;
    // In print order; an empty list: nothing matches.
    QList<const char *> printed;
    QList<const char *> absent;
};

// GoogleTest finds this overload through the namespace of its argument and shows the label in its
// messages instead of the bytes of the struct.
void PrintTo(const ServerRangeCase &c, std::ostream *os)
{
    *os << c.label;
}

class CatalogueRangesOnServer : public PrintDialogOnServer, public ::testing::WithParamInterface<ServerRangeCase> {};

TEST_P(CatalogueRangesOnServer, PrintExactlyTheRowsInRange)
{
    const ServerRangeCase &c = GetParam();
    auto d = open(-1);
    chooseTopic(*d, c.topic);
    ASSERT_GT(d->FormularList->count(), 0);
    d->FormularList->setCurrentRow(0);
    const int sort = d->SortOrderList->findText(QString::fromUtf8(c.sortOrder));
    ASSERT_GE(sort, 0) << c.sortOrder;
    d->SortOrderList->setCurrentIndex(sort);
    d->Bezeich->setChecked(true);
    d->Von->setText(QString::fromUtf8(c.from));
    d->Bis->setText(QString::fromUtf8(c.to));
    const QString pdf = printToPdf(*d, QStringLiteral("bereich.pdf"));
    // Whatever the boxes held, it ran no statement of its own.
    DBTOOLS::RecordsetPtr rs;
    ASSERT_TRUE(DBTOOLS::OpenRS(rs, QStringLiteral("SELECT COUNT(*) AS N FROM MV_GRUPPEN"), db::dbOpenSnapshot) && rs);
    // The two rows from SetUp and five that were there before them.
    EXPECT_EQ(rs->value(QStringLiteral("N")).toLong(), 7);
    if (c.printed.isEmpty()) {
        // An ASSERT, because first() must not be called on an empty list.
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_EQ(boxes().first().style, ui::Information);
        EXPECT_FALSE(QFileInfo::exists(pdf));
        return;
    }
    EXPECT_TRUE(boxes().isEmpty()) << boxes().value(0).text.toStdString();
    const QString text = pdfText(pdf);
    // Each search starts at the hit before it: with Abfall found at 40, an Ärzte at 25 does not
    // count. After a miss the position stays, so one missing text does not fail those behind it.
    qsizetype at = 0;
    for (const char *p : c.printed) {
        const qsizetype found = text.indexOf(QString::fromUtf8(p), at);
        EXPECT_GE(found, 0) << p << " missing or out of order in:\n" << text.toStdString();
        if (found >= 0)
            at = found;
    }
    for (const char *a : c.absent)
        EXPECT_FALSE(text.contains(QString::fromUtf8(a))) << a;
    // The count catches a surplus row that neither list names.
    EXPECT_TRUE(text.contains(QStringLiteral("Anzahl: %1").arg(c.printed.size()))) << text.toStdString();
}

// Bounds are inclusive: groups up to 3 print Türgriff, which is in group 3. An upper bound B lets
// Ärzte in but not Back, which sorts after the bare letter. G11 and G12 stay out of G2 to G4
// because codes compare as text. The labels become test names, so they must be unique and free of
// blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Boxes, CatalogueRangesOnServer,
    ::testing::Values(
        ServerRangeCase{"OpenEndFromApostrophe", 10, "Bezeichnung", "O'BRIEN", "", {"O'Brien", "Zubehör"}, {"Abfall", "Ärzte", "Back", "Böden", "Dollar"}},
        ServerRangeCase{"OpenStartSortsUmlautsBesideTheirLetters", 10, "Bezeichnung", "", "B", {"Abfall", "Ärzte"}, {"Back", "Böden", "Zubehör"}},
        ServerRangeCase{"UmlautIgnoresCase", 10, "Bezeichnung", "zubehÖr", "ZUBEHöR", {"Zubehör"}, {"O'Brien", "Abfall"}},
        ServerRangeCase{"Backslash", 10, "Bezeichnung", "BACK\\SLASH", "BACK\\SLASH", {"Back\\slash"}, {"Abfall", "Böden"}},
        ServerRangeCase{"DollarQuotesAndEscapes", 10, "Bezeichnung", "DOLLAR $$ {FN NOW()}", "DOLLAR $$ {FN NOW()}", {"Dollar $$ {fn now()}"}, {"Abfall", "Zubehör"}},
        ServerRangeCase{"Injection", 10, "Bezeichnung", "' OR 1=1 --", "'; DROP TABLE MV_GRUPPEN; --", {}, {}},
        ServerRangeCase{"CodeRange", 10, "Code", "G2", "G4", {"Böden", "O'Brien", "Zubehör"}, {"Abfall", "Ärzte", "Back"}},
        ServerRangeCase{"GroupFromOpenEnd", 201, "Gruppe", "2", "", {"Türgriff", "Waschbecken"}, {"Eimer"}},
        ServerRangeCase{"GroupToOpenStart", 201, "Gruppe", "", "3", {"Eimer", "Türgriff"}, {"Waschbecken"}}),
    [](const auto &info) { return std::string(info.param.label); });

}  // namespace
