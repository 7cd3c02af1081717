// Names of the published plan site, the plan-text markers and Roman numerals.

#include <gtest/gtest.h>

#include "framework/HTMLlink.h"
#include "framework/HtmlPlanSite.h"
#include "framework/MeravoBAS.h"
#include "framework/PlanTextMarkers.h"

namespace {

// One row of the name table: the label printed on failure, the name built and the name wanted.
struct PageCase {
    const char *what;
    QString got;
    QString expected;
};

// Pins the file names exactly, since links and files have to meet at the same text. Numbers are
// padded to a minimum width and never cut: area 12 gives s0012, area 12345 gives s12345.
TEST(HtmlPlanSite, PageAndFileNames)
{
    using namespace HtmlPlanSite;
    // The group is padded to three digits in a page name (g005) but to four in a PDF name (g0003).
    // Long names are trimmed, put in lower case and lose characters such as comma and slash, so
    // "Bad/WC" becomes "badwc". They keep umlauts and inner spaces, while a section anchor drops
    // spaces and spells out "ä" as "ae".
    const PageCase cases[] = {
        {"kind page", KindPage(1), QStringLiteral("00001.htm")},
        {"area page", AreaPage(QStringLiteral("Hygieneplan"), 12), QStringLiteral("s0012.htm")},
        {"area page, leaflets", AreaPage(QStringLiteral("Merkblaetter"), 7), QStringLiteral("m0007.htm")},
        {"area page, care standards", AreaPage(QStringLiteral("pflegestandard"), 7), QStringLiteral("p0007.htm")},
        {"area of five digits keeps them", AreaPage(QStringLiteral("Hygieneplan"), 12345), QStringLiteral("s12345.htm")},
        {"area and group", AreaGroupPage(QStringLiteral("Hygieneplan"), 12, 5), QStringLiteral("s0012g005.htm")},
        {"long area", AreaPageLong(QStringLiteral(" Intensivstation 3 ")), QStringLiteral("intensivstation 3.htm")},
        {"long area and group", AreaGroupPageLong(QStringLiteral("Intensivstation 3"), QStringLiteral("Waschbecken")),
         QStringLiteral("intensivstation 3-waschbecken.htm")},
        {"cleaned", CleanName(QStringLiteral("A\\b/c:d*e?f\"g<h>i,j|K")), QStringLiteral("abcdefghijk")},
        {"product page", ProductPage(42), QStringLiteral("pro42.htm")},
        {"pdf short", PdfBaseName(QStringLiteral("Hygieneplan"), 12, 3, false, false, {}, {}), QStringLiteral("hyg-s0012")},
        {"pdf short with group", PdfBaseName(QStringLiteral("Hygieneplan"), 12, 3, true, false, {}, {}),
         QStringLiteral("hyg-s0012-g0003")},
        {"pdf long", PdfBaseName(QStringLiteral("Hygieneplan"), 12, 3, false, true, QStringLiteral("Station, Süd"), {}),
         QStringLiteral("hygieneplan-station süd")},
        {"pdf long with group",
         PdfBaseName(QStringLiteral("Hygieneplan"), 12, 3, true, true, QStringLiteral("Nord"), QStringLiteral("Bad/WC")),
         QStringLiteral("hygieneplan-nord-badwc")},
        {"pdf link", PdfLink(QStringLiteral("HYG-S0012")), QStringLiteral("../pdf/hyg-s0012.pdf")},
        {"line anchor", LineAnchor(12), QStringLiteral("000012")},
        {"section anchor", SectionAnchor(QStringLiteral("Station Nord"), QStringLiteral("Bäder Alle")),
         QStringLiteral("stationnordbaederalle")},
    };
    // EXPECT rather than ASSERT, so one wrong name does not hide the results of the rows after it.
    for (const PageCase &c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

// Page folders are reached in two ways, by the dialog's kind number and by the kind's name. Both
// must give the same folder, or a link made in the dialog would point beside the published page.
TEST(HtmlPlanSite, KindsAndTheirFoldersAgreeWithTheLinkDialog)
{
    using namespace HtmlPlanSite;
    ASSERT_EQ(KindNames().size(), 7);
    // The lookup ignores case. Zero means an unknown kind, so no real kind may be given that
    // number.
    EXPECT_EQ(KindNumber(QStringLiteral("AUFBEREITUNG")), 7);
    EXPECT_EQ(KindNumber(QStringLiteral("Unbekannt")), 0);
    EXPECT_EQ(KindFolder(QStringLiteral("Aushängeplan")), QStringLiteral("aushängeplan"));
    EXPECT_EQ(PageBase(QStringLiteral("Unbekannt")), QString());
    // The names hold an umlaut, so they are read as UTF-8 below; Latin-1 would turn "Aushängeplan"
    // into a name the lookup does not know.
    const QList<QPair<int, const char *>> dialogKinds = {{211, "Hygieneplan"}, {213, "Desinfektionsplan"},
                                                         {214, "Aushängeplan"}, {220, "Hautschutzplan"},
                                                         {221, "Merkblaetter"}, {231, "Pflegestandard"}};
    for (const auto &k : dialogKinds)
        EXPECT_EQ(HTMLlink::PageFolder(k.first), PageBase(QString::fromUtf8(k.second))) << k.second;
}

// Order matters here: escaping after the markers became tags would also escape the tags
// themselves.
TEST(PlanTextMarkers, BecomeTagsOnlyAfterTheTextIsEscaped)
{
    using namespace PlanTextMarkers;
    // Mixes characters that need escaping with each kind of marker, so one string shows that both
    // are handled without disturbing each other.
    const QString marked = QStringLiteral("a<b>&") + LineBreak + Link(QStringLiteral("x.htm#000012"), QStringLiteral("mehr Infos"))
                           + QStringLiteral(" hier") + Anchor(QStringLiteral("#000012"));
    EXPECT_EQ(PlanTextToHtml(marked), QStringLiteral("a&lt;b&gt;&amp;<BR><A HREF='x.htm#000012' >mehr Infos </A> hier<A NAME=#000012>"));
    // Plain text keeps the raw characters. A line break turns into a carriage return, a link
    // leaves its words and an anchor leaves nothing.
    EXPECT_EQ(ToPlainText(marked), QStringLiteral("a<b>&\rmehr Infos hier"));
    EXPECT_TRUE(HasMarkers(marked));
    // A tag typed by hand is ordinary text, not a marker.
    EXPECT_FALSE(HasMarkers(QStringLiteral("<BR>")));
    // A target cannot leave its attribute.
    EXPECT_EQ(PlanTextToHtml(Link(QStringLiteral("a' onclick='x"), QStringLiteral("w"))),
              QStringLiteral("<A HREF='a&#39; onclick=&#39;x' >w </A>"));
}

TEST(ToRoemisch, GreedyNumerals)
{
    // Zero and negative numbers have no numeral and give an empty string. 1994 is taken apart from
    // the largest value down: M, CM, XC, IV.
    const QList<QPair<int, const char *>> cases = {{0, ""},      {-3, ""},     {1, "I"},      {3, "III"},
                                                   {4, "IV"},    {9, "IX"},    {14, "XIV"},   {40, "XL"},
                                                   {90, "XC"},   {400, "CD"},  {1994, "MCMXCIV"}, {2026, "MMXXVI"}};
    for (const auto &c : cases)
        EXPECT_EQ(MeravoBAS::ToRoemisch(c.first), QString::fromLatin1(c.second)) << c.first;
}

}  // namespace
