// Publishing the plans as a site through the print dialog's choices and the
// plan printer, on a small plan database.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cstdio>
#include <functional>
#include <optional>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/db/RowRecordset.h"
#include "tests/html/HtmlExportFixture.h"
#include "framework/MeravoBAS.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/FolderContents.h"
#include "tests/support/GroupFolder.h"
#include "tests/support/HeldWrite.h"
#include "util/SystemReason.h"
#include "util/VBToolsIni.h"

namespace {

using Page = QString;

// Every page is UTF-8 with CR LF line ends only.
void expectWellFormedLines(const QString &text, const QString &name)
{
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[^\r]\n")))) << name.toStdString();
}

}  // namespace

class SiteExport : public HtmlExportFixture {};

TEST_F(SiteExport, OnePagePerAreaWritesPagesMenuAndFixedFiles)
{
    dialog.on.insert(QStringLiteral("RTFchk"), false);
    dialog.on.insert(QStringLiteral("PlanAnzeigecHK"), true);
    run();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().value(0).text.toStdString();
    const QStringList files = siteFiles();
    for (const char *name : {"index.htm", "menu.htm", "home.htm", "hygieneplan/s0001.htm", "hygieneplan/s0002.htm",
                             "images/hand.jpg", "images/menu/folder.svg", "images/menu/document.svg"})
        EXPECT_TRUE(files.contains(QLatin1String(name))) << name << " in " << files.join(QLatin1Char(' ')).toStdString();
    for (const QString &f : files)
        EXPECT_EQ(f, f.toLower());

    const Page page = read(root() + QStringLiteral("hygieneplan/s0001.htm"));
    expectWellFormedLines(page, QStringLiteral("s0001"));
    EXPECT_TRUE(page.contains(QLatin1String("<meta charset=\"utf-8\">")));
    EXPECT_TRUE(page.contains(QLatin1String("<A NAME=\"000001\"></A>")));
    EXPECT_TRUE(page.contains(QLatin1String("<IMG SRC=\"../images/hand.jpg\">")));
    EXPECT_TRUE(page.contains(QStringLiteral("Hände waschen &amp; trocknen")));
    EXPECT_TRUE(page.contains(QStringLiteral("Hände &quot;sauber&quot; &lt;script&gt;x&lt;/script&gt;")));
    EXPECT_TRUE(page.contains(QLatin1String("Intensiv &lt;b&gt;3&lt;/b&gt;")));
    EXPECT_TRUE(page.contains(QLatin1String("Klinik &lt;Nord&gt;")));
    EXPECT_FALSE(page.contains(QLatin1String("<script>")));
    EXPECT_FALSE(page.contains(QLatin1String("<b>3")));
    EXPECT_TRUE(page.contains(QLatin1String("</BODY></HTML>")));
    // The product link of the printer's marked list, its name escaped.
    EXPECT_TRUE(page.contains(QLatin1String("<A HREF=\"../produkte/pro1.htm\">Des &lt;1&gt;</A>")));
    // The section anchor of the area and its first group.
    EXPECT_TRUE(page.contains(QStringLiteral("NAME=\"intensiv&lt;b&gt;3&lt;/b&gt;haende\"")));

    // The product page, written once for both rows that list the product.
    const Page product = read(root() + QStringLiteral("produkte/pro1.htm"));
    expectWellFormedLines(product, QStringLiteral("pro1"));
    EXPECT_TRUE(product.contains(QStringLiteral("<BR> Des &lt;1&gt;")));
    EXPECT_TRUE(product.contains(QStringLiteral("<TD width=65%>Firma &amp; Söhne </TD>")));
    EXPECT_TRUE(product.contains(QStringLiteral("<TD width=65%>Zeile 1 <BR> Zeile &lt;2&gt; </TD>")));
    EXPECT_TRUE(product.contains(QStringLiteral("Zusammen-<BR>setzung</TD> <TD width=65%><BR> </TD>")));

    const Page index = read(root() + QStringLiteral("index.htm"));
    expectWellFormedLines(index, QStringLiteral("index"));
    EXPECT_TRUE(index.contains(QLatin1String("Hygieneplan = theMenu.addEntry(-1, 'Folder', 'Hygieneplan', '', '');")));
    EXPECT_TRUE(index.contains(QLatin1String(
        "Station = theMenu.addChild(Hygieneplan, 'Document', 'Intensiv \\u003cb\\u003e3\\u003c/b\\u003e', "
        "'hygieneplan/s0001.htm', '');")));
    EXPECT_TRUE(index.contains(QLatin1String(
        "Station = theMenu.addEntry(Station, 'Document', 'Zentral OP', 'hygieneplan/s0002.htm', '');")));
    EXPECT_TRUE(index.contains(QLatin1String("theMenu.entry[Hygieneplan].isopen = true;")));
    EXPECT_TRUE(index.endsWith(QLatin1String("</html>\r\n")));
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened.first(), root() + QStringLiteral("index.htm"));
    EXPECT_EQ(printer.clears, 1);
}

TEST_F(SiteExport, SiteThatNoProgramShowsIsNamedWithTheLaunchersReason)
{
    dialog.on.insert(QStringLiteral("RTFchk"), false);
    dialog.on.insert(QStringLiteral("PlanAnzeigecHK"), true);
    opener.result = false;
    opener.reason = QStringLiteral("xdg-open: no method available for opening 'index.htm'");
    run();
    EXPECT_FALSE(exporter.failed());
    EXPECT_TRUE(QFileInfo(root() + QStringLiteral("index.htm")).isFile());
    ASSERT_EQ(boxes().size(), 1);
    const QString text = boxes().first().text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Fehler bei Anzeige\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(root() + QStringLiteral("index.htm"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(opener.reason)) << text.toStdString();
    EXPECT_EQ(ui::symbolOf(boxes().first().style), ui::Information);
}

TEST_F(SiteExport, PageModesNameTheirPages)
{
    const struct {
        const char *name;
        const char *breakOn;
        std::vector<std::pair<const char *, bool>> options;
        std::vector<const char *> pages;
        std::vector<const char *> absent;
    } cases[] = {
        {"one page per kind", "StationSW", {{"StationNewDatei", false}}, {"hygieneplan/00001.htm"},
         {"hygieneplan/s0001.htm"}},
        {"one page per area and group",
         "GruppenSW",
         {},
         {"hygieneplan/s0001g001.htm", "hygieneplan/s0001g002.htm", "hygieneplan/s0002g002.htm"},
         {"hygieneplan/s0002g001.htm", "hygieneplan/00001.htm"}},
        {"long names", "StationSW", {{"LongName", true}}, {"hygieneplan/intensiv b3b.htm", "hygieneplan/zentral~op.htm"},
         {"hygieneplan/s0001.htm"}},
        {"everything on one page", "NoSW", {}, {"index.htm"}, {"hygieneplan/s0001.htm", "hygieneplan/00001.htm"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dialog.setOption(QLatin1String(c.breakOn), true);
        dialog.on.insert(QStringLiteral("RTFchk"), false);
        dialog.on.insert(QStringLiteral("LongName"), false);
        dialog.on.insert(QStringLiteral("StationNewDatei"), true);
        for (const auto &[name, value] : c.options)
            dialog.on.insert(QLatin1String(name), value);
        run();
        const QStringList files = siteFiles();
        for (const char *p : c.pages)
            EXPECT_TRUE(files.contains(QLatin1String(p))) << p << " in " << files.join(QLatin1Char(' ')).toStdString();
        for (const char *p : c.absent)
            EXPECT_FALSE(files.contains(QLatin1String(p))) << p;
        // The page-break choice is given back as it was.
        EXPECT_TRUE(dialog.option(QLatin1String(c.breakOn)));
    }
}

// In every page mode each link of each page leads to a file the site holds
// (relative to the page that holds it), and no page closes a table, row,
// cell or link it did not open.
TEST_F(SiteExport, EveryPageModeLinksWhereItsFilesAreAndBalancesItsTags)
{
    dialog.on.insert(QStringLiteral("RTFchk"), false);
    for (const PageMode &mode : pageModes()) {
        SCOPED_TRACE(mode.name);
        usePageMode(mode);
        const bool longNames = dialog.option(QStringLiteral("LongName"));
        linkEverywhere(!longNames);
        testsupport::messages().clear();
        run();
        EXPECT_FALSE(exporter.failed());
        int pages = 0;
        for (const QString &name : siteFiles()) {
            if (!name.endsWith(QLatin1String(".htm")))
                continue;
            ++pages;
            const Page page = read(root() + name);
            EXPECT_EQ(brokenLinks(root() + name, page), QStringList()) << name.toStdString();
            EXPECT_EQ(unbalancedTags(page), QStringList()) << name.toStdString();
        }
        EXPECT_GE(pages, 4);
        EXPECT_TRUE(QFileInfo::exists(root() + QStringLiteral("merkblaetter/Blatt 1.pdf")))
            << "the documents of the leaflet folder stay";
    }
}

// Where the links of the plan rows point, page mode by page mode.
TEST_F(SiteExport, LinksAreWrittenRelativeToTheirPage)
{
    dialog.on.insert(QStringLiteral("RTFchk"), false);
    const struct {
        const char *mode;
        const char *page;
        std::vector<const char *> links;
    } cases[] = {
        {"NoPageBreaks", "index.htm", {"HREF=\"produkte/pro1.htm\"", "HREF=\"index.htm\""}},
        {"PagePerArea", "hygieneplan/s0002.htm", {"HREF=\"../produkte/pro1.htm\"", "HREF=\"../merkblaetter/m0001.htm\""}},
        {"AreasOnOnePageWithAnchors", "hygieneplan/00001.htm",
         {"HREF=\"../merkblaetter/00004.htm\"", "HREF=\"../merkblaetter/Blatt%201.pdf\""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        for (const PageMode &mode : pageModes())
            if (QLatin1String(mode.name) == QLatin1String(c.mode))
                usePageMode(mode);
        linkEverywhere();
        run();
        const Page page = read(root() + QLatin1String(c.page));
        for (const char *link : c.links)
            EXPECT_TRUE(page.contains(QLatin1String(link), Qt::CaseInsensitive)) << link << "\n" << page.toStdString();
    }
    // An object document that the site lacks leaves the name without a link.
    QFile::remove(root() + QStringLiteral("merkblaetter/Blatt 1.pdf"));
    exec(QStringLiteral("UPDATE MV_CHECKPOINT SET CHE_LINK = 'fehlt.pdf' WHERE CHE_RECID = 7"));
    run();
    EXPECT_FALSE(read(root() + QStringLiteral("hygieneplan/00001.htm")).contains(QLatin1String("fehlt.pdf")));
}

// The first section heading of a page closes no table: the head's is closed.
TEST_F(SiteExport, HeadingsCloseOnlyTheTableOfRows)
{
    dialog.on.insert(QStringLiteral("RTFchk"), false);
    run();
    const Page page = read(root() + QStringLiteral("hygieneplan/s0001.htm"));
    EXPECT_EQ(unbalancedTags(page), QStringList());
    EXPECT_FALSE(page.contains(QRegularExpression(QStringLiteral("</TR></TABLE>\\s*</TABLE>"))));
}

// "Inhalt des HTML Ordners löschen" removes the pages of the leaflet folder
// but keeps the documents placed there.
TEST_F(SiteExport, EmptyingTheSiteKeepsTheLeafletDocuments)
{
    QDir().mkpath(root() + QStringLiteral("merkblaetter"));
    writeFile(root() + QStringLiteral("merkblaetter/Hygiene.PDF"), "%PDF");
    writeFile(root() + QStringLiteral("merkblaetter/m0009.htm"), "alt");
    writeFile(root() + QStringLiteral("alt.htm"), "alt");
    dialog.on.insert(QStringLiteral("DELVChk"), true);
    run();
    EXPECT_TRUE(QFileInfo::exists(root() + QStringLiteral("merkblaetter/Hygiene.PDF")));
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("merkblaetter/m0009.htm")));
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("alt.htm")));
    EXPECT_TRUE(QFileInfo::exists(root() + QStringLiteral("hygieneplan/s0001.htm")));
}

// The disinfection plan keeps the areas ticked for it when the hygiene plan
// is not published.
TEST_F(SiteExport, DisinfectionPlanAloneKeepsItsAreaSelection)
{
    exec(QStringLiteral("INSERT INTO MV_BEREICH VALUES (3, 'C', 'Labor', 1, '', '', 0, '', '', '', '')"));
    exec(QStringLiteral("INSERT INTO MV_PLANRELA VALUES (4, 1, 3, 1, 1)"));
    dialog.on.insert(QStringLiteral("RTFchk"), false);
    dialog.all.insert(QStringLiteral("BereichList"), QStringLiteral("000001|000002|000003|"));
    dialog.selected.insert(QStringLiteral("BereichList"), QStringLiteral("000001|000003|"));
    dialog.templates.clear();
    dialog.templates.insert(1, QStringLiteral("BEISPIEL.MV4"));
    run();
    const QStringList files = siteFiles();
    EXPECT_TRUE(files.contains(QStringLiteral("desinfektionsplan/s0001.htm"))) << files.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(files.contains(QStringLiteral("desinfektionsplan/s0003.htm")));
    EXPECT_FALSE(files.contains(QStringLiteral("desinfektionsplan/s0002.htm")));
}

TEST_F(SiteExport, OnePageHoldsEveryKindWithoutMenuScript)
{
    dialog.setOption(QStringLiteral("NoSW"), true);
    dialog.on.insert(QStringLiteral("RTFchk"), false);
    dialog.templates.insert(1, QStringLiteral("BEISPIEL.MV4"));
    run();
    const Page index = read(root() + QStringLiteral("index.htm"));
    EXPECT_EQ(index.count(QStringLiteral("</BODY></HTML>")), 2);
    EXPECT_FALSE(index.contains(QLatin1String("theMenu")));
    EXPECT_TRUE(index.contains(QLatin1String("<IMG SRC=\"images/hand.jpg\">")));
    // No section headings and no object links on the one page.
    EXPECT_FALSE(index.contains(QLatin1String("<CENTER><B><FONT FACE = 'ARIAL' COLOR=#000000 SIZE=5>")));
}

TEST_F(SiteExport, UserBreakEndsThePageWithTheNotice)
{
    dialog.on.insert(QStringLiteral("RTFchk"), false);
    dialog.on.insert(QStringLiteral("StationNewDatei"), false);
    progress.breakAt = 2;
    run();
    EXPECT_FALSE(exporter.goOn());
    const Page page = read(root() + QStringLiteral("hygieneplan/00001.htm"));
    EXPECT_TRUE(page.contains(QLatin1String("Planungsdruck wurde vom Benutzer abgebrochen !")));
    EXPECT_FALSE(page.contains(QLatin1String("gedruckt am:")));
    EXPECT_EQ(page.count(QStringLiteral("<TR><TD VALIGN")) + page.count(QStringLiteral("<TR>           <TD VALIGN")), 1);
}

TEST_F(SiteExport, MissingTargetFolderWritesNothing)
{
    dialog.target = path("nirgends/");
    run();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().text.startsWith(QLatin1String("Der von Ihnen angegebene Zielpfad")));
    EXPECT_EQ(boxes().first().style & 0xF0, ui::Critical);
    EXPECT_FALSE(QFileInfo::exists(path("nirgends")));
}

TEST_F(SiteExport, NoTemplateChosenWritesTheFixedFilesOnly)
{
    dialog.templates.clear();
    run();
    EXPECT_EQ(siteFiles(), QStringList({"home.htm", "images/menu/document.svg", "images/menu/folder.svg",
                                        "images/menu/folderopen.svg", "index.htm", "menu.htm"}));
    const Page index = read(root() + QStringLiteral("index.htm"));
    EXPECT_TRUE(index.contains(QLatin1String("var theMenu = new TreeMenu();")));
    EXPECT_TRUE(index.contains(QLatin1String("pageFromSearch('home.htm', theMenu, true);")));
}

TEST_F(SiteExport, EmptiesTheOldSiteOnlyWhenAsked)
{
    QDir().mkpath(root() + QStringLiteral("alt"));
    writeFile(root() + QStringLiteral("alt/alt.htm"), "alt");
    // A link inside the site is removed, never followed.
    writeFile(path("draussen.txt"), "bleibt");
    QFile::link(path("draussen.txt"), root() + QStringLiteral("alt/link.txt"));
    dialog.on.insert(QStringLiteral("DELVChk"), false);
    run();
    EXPECT_TRUE(QFileInfo::exists(root() + QStringLiteral("alt/alt.htm")));
    dialog.on.insert(QStringLiteral("DELVChk"), true);
    run();
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("alt/alt.htm")));
    EXPECT_EQ(read(path("draussen.txt")), QStringLiteral("bleibt"));
}

// Anyone may put links into a shared site folder. A publish replaces a link
// at a file it writes by that file and removes the links it clears as links:
// what a link points to keeps its bytes and its mode, and nothing lands in a
// folder outside the site.
TEST_F(SiteExport, LinksInTheSiteAreReplacedNeverFollowed)
{
    dialog.on.insert(QStringLiteral("RTFchk"), false);
    // What stands at the link's name after a publish that writes over the
    // site, and after one that empties it first: 'f' a regular file with new
    // content, 'l' the link as it was, '-' nothing.
    const struct {
        const char *name;
        char writtenOver, emptied;
    } links[] = {
        {"index.htm", 'f', 'f'},
        {"hygieneplan/s0001.htm", 'f', 'f'},
        {"merkblaetter/m0001.htm", 'f', 'f'},
        {"images/hand.jpg", 'f', 'f'},
        {"home.bin", '-', '-'},
        {"merkblaetter/alt.htm", 'l', '-'},
        {"merkblaetter/Blatt 2.pdf", 'l', 'l'},
        {"alt/verweis.htm", 'l', '-'},
    };
    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // The file's mode bits, not what the current user may do with it.
    auto mode = [](const QString &file) {
        return QFile::permissions(file) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    };
    for (const bool emptied : {false, true}) {
        SCOPED_TRACE(emptied ? "emptied first" : "written over");
        QDir(root()).removeRecursively();
        QDir(path("draussen")).removeRecursively();
        QDir().mkpath(path("draussen/ordner"));
        linkEverywhere();
        dialog.on.insert(QStringLiteral("DELVChk"), emptied);
        int n = 0;
        for (const auto &link : links) {
            const QString target = path(QStringLiteral("draussen/ziel%1").arg(++n));
            writeFile(target, "fremd " + QByteArray::number(n));
            ASSERT_TRUE(QFile::setPermissions(target, readOnly));
            QDir().mkpath(QFileInfo(root() + QLatin1String(link.name)).path());
            ASSERT_TRUE(QFile::link(target, root() + QLatin1String(link.name)));
        }
        // The product pages' folder.
        ASSERT_TRUE(QFile::link(path("draussen/ordner"), root() + QStringLiteral("produkte")));
        testsupport::messages().clear();
        run();
        EXPECT_TRUE(boxes().isEmpty()) << boxes().value(0).text.toStdString();
        n = 0;
        for (const auto &link : links) {
            SCOPED_TRACE(link.name);
            const QString target = path(QStringLiteral("draussen/ziel%1").arg(++n));
            EXPECT_EQ(read(target), QStringLiteral("fremd %1").arg(n));
            EXPECT_EQ(mode(target), readOnly);
            const QFileInfo file(root() + QLatin1String(link.name));
            switch (emptied ? link.emptied : link.writtenOver) {
            case 'f':
                EXPECT_TRUE(file.isFile() && !file.isSymLink());
                EXPECT_GT(file.size(), 0);
                EXPECT_NE(read(file.filePath()), read(target));
                break;
            case 'l':
                EXPECT_EQ(file.symLinkTarget(), target);
                break;
            default:
                EXPECT_FALSE(file.isSymLink() || file.exists());
            }
        }
        EXPECT_TRUE(QFileInfo(root() + QStringLiteral("produkte/pro1.htm")).isFile());
        EXPECT_FALSE(QFileInfo(root() + QStringLiteral("produkte")).isSymLink());
        EXPECT_TRUE(QDir(path("draussen/ordner")).isEmpty());
    }
}

namespace {

// A folder of the site swapped for a link at one moment of a run: the folder
// is moved away and a link to the same folder of a copy of the site outside
// it takes its place; or every name in it becomes a link into that copy.
struct FolderSwap {
    MeravoBAS::FolderUse use;
    QString folder, outside, movedTo, root;
    bool namesOnly = false;
    bool done = false;
};
FolderSwap g_swap;

// A folder of the old site that a run empties: the old site is emptied
// where the run put it aside, under a name of its own beside the site root.
std::optional<QString> asideFolder(const QString &folder)
{
    const QString clean = QDir::cleanPath(folder);
    const qsizetype at = clean.indexOf(QLatin1String("/.html-plan."));
    if (at < 0)
        return std::nullopt;
    const qsizetype slash = clean.indexOf(QLatin1Char('/'), at + 1);
    return slash < 0 ? QString() : clean.mid(slash + 1);
}

void swapFolder(MeravoBAS::FolderUse use, const QString &folder)
{
    if (g_swap.done || use != g_swap.use)
        return;
    if (use == MeravoBAS::FolderUse::Emptied) {
        const std::optional<QString> aside = asideFolder(folder);
        if (!aside || *aside != QDir::cleanPath(g_swap.folder).mid(QDir::cleanPath(g_swap.root).size() + 1))
            return;
    } else if (QDir::cleanPath(folder) != QDir::cleanPath(g_swap.folder)) {
        return;
    }
    g_swap.done = true;
    const QString name = QDir::cleanPath(folder);
    if (g_swap.namesOnly) {
        for (const QString &file : QDir(g_swap.outside).entryList(QDir::Files)) {
            QFile::remove(name + QLatin1Char('/') + file);
            QFile::link(g_swap.outside + QLatin1Char('/') + file, name + QLatin1Char('/') + file);
        }
        return;
    }
    QDir().mkpath(QFileInfo(g_swap.movedTo).path());
    if (!QDir().rename(name, g_swap.movedTo) || !QFile::link(g_swap.outside, name))
        g_swap.done = false;
}

// Every entry below a folder with its mode and bytes (or target), one line each.
QStringList entriesBelow(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        struct stat st {};
        ::lstat(QFile::encodeName(file).constData(), &st);
        QString what = file.mid(folder.size()) + QLatin1Char(' ') + QString::number(st.st_mode, 8) + QLatin1Char(' ');
        if (S_ISREG(st.st_mode)) {
            QFile f(file);
            what += f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.read(40)) : QStringLiteral("<unreadable>");
        } else if (S_ISLNK(st.st_mode)) {
            what += QFileInfo(file).symLinkTarget();
        }
        entries << what;
    }
    entries.sort();
    return entries;
}

}  // namespace

// Anyone may swap a folder of a shared site for a link while a publish runs:
// after the folder is made, while the old site put aside is emptied, or
// while a file is copied into it. The publish goes on in the folders it opened, so nothing outside
// the site changes.
TEST_F(SiteExport, FolderSwappedForALinkMidRunChangesNothingOutsideTheSite)
{
    using Use = MeravoBAS::FolderUse;
    const struct {
        const char *name;
        Use use;
        const char *folder;
        bool namesOnly;
    } swaps[] = {
        {"site root made", Use::Made, "", false},
        {"kind folder made", Use::Made, "hygieneplan", false},
        {"picture folder made", Use::Made, "images", false},
        {"menu pictures' folder made", Use::Made, "images/menu", false},
        {"product folder made", Use::Made, "produkte", false},
        {"site root emptied", Use::Emptied, "", false},
        {"old folder emptied", Use::Emptied, "alt", false},
        {"leaflet folder emptied", Use::Emptied, "merkblaetter", false},
        {"picture folder copied into", Use::CopiedInto, "images", false},
        {"pictures made links while copied", Use::CopiedInto, "images", true},
        {"pdf folder made", Use::Made, "pdf", false},
        {"pdf folder copied into", Use::CopiedInto, "pdf", false},
    };
    dialog.on.insert(QStringLiteral("RTFchk"), false);
    dialog.on.insert(QStringLiteral("PDFChk"), true);
    dialog.pdf.insert(0, QStringLiteral("HYGP0000.lst"));
    dialog.on.insert(QStringLiteral("DELVChk"), true);
    const QString outside = path("draussen/");
    int n = 0;
    for (const auto &swap : swaps) {
        SCOPED_TRACE(swap.name);
        MeravoBAS::InstallFolderProbe(nullptr);
        QDir(outside).removeRecursively();
        QFile::remove(root().chopped(1));
        QDir(root()).removeRecursively();
        linkEverywhere();
        run();
        QDir().mkpath(root() + QStringLiteral("alt"));
        writeFile(root() + QStringLiteral("alt/alt.htm"), "alt");
        // The copy outside holds every name of the site, each file with
        // bytes and a mode of its own that a write through a link would
        // change; but no product page, which is only written where missing.
        QDirIterator it(root(), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            if (entry.endsWith(QLatin1String("/pro1.htm")))
                continue;
            const QString copy = outside + entry.mid(root().size());
            if (QFileInfo(entry).isDir()) {
                QDir().mkpath(copy);
            } else {
                QDir().mkpath(QFileInfo(copy).path());
                writeFile(copy, "fremd " + QFile::encodeName(entry.mid(root().size())));
                ASSERT_TRUE(QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                            QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                            QFileDevice::ReadOther));
            }
        }
        const QStringList before = entriesBelow(outside);
        ASSERT_TRUE(QFileInfo::exists(outside + QStringLiteral("hygieneplan/s0001.htm")));
        ASSERT_TRUE(QFileInfo::exists(outside + QStringLiteral("pdf/hyg-s0001.pdf")));
        g_swap = {swap.use, root() + QLatin1String(swap.folder), outside + QLatin1String(swap.folder),
                  path(QStringLiteral("weg/%1").arg(++n)), root(), swap.namesOnly};
        MeravoBAS::InstallFolderProbe(swapFolder);
        testsupport::messages().clear();
        run();
        MeravoBAS::InstallFolderProbe(nullptr);
        EXPECT_TRUE(g_swap.done);
        EXPECT_EQ(entriesBelow(outside), before);
        EXPECT_TRUE(boxes().isEmpty()) << boxes().value(0).text.toStdString();
    }
}

// A page or a copy that cannot be written is named once with the system's
// reason; no file comes after it and the site is not opened. A copy whose
// source is missing is skipped without a word.
TEST_F(SiteExport, AFileThatCannotBeWrittenEndsTheRunAndAMissingSourceIsSkipped)
{
    // The size of the first area's page and of the largest file written
    // before it, from a publish that succeeds.
    dialog.on.insert(QStringLiteral("DELVChk"), false);
    run();
    ASSERT_TRUE(boxes().isEmpty());
    const qint64 pageSize = QFileInfo(root() + QStringLiteral("hygieneplan/s0001.htm")).size();
    qint64 before = 0;
    for (const QString &file : siteFiles())
        if (!file.startsWith(QLatin1String("index.htm")) && !file.startsWith(QLatin1String("hygieneplan/")))
            before = qMax(before, QFileInfo(root() + file).size());
    ASSERT_LT(before, pageSize - 1) << "a size limit must stop the page alone";
    const qint64 firstCopy = QFileInfo(path("vorlagen/menu/document.svg")).size();

    // What stands in the way: a folder or a file at a name of the site, or a
    // source that is missing or emptied.
    enum Block { None, Folder, File, Missing, Emptied };
    const struct {
        const char *name;
        const char *blocked;  // below the site root, or a source below the sandbox
        Block block;
        rlim_t limit;         // files may not grow past this: a write fails
        const char *failing;  // the file named (below the site root); none: the run succeeds
        int reason;
    } cases[] = {
        {"IndexCannotBeOpened", "index.htm", Folder, RLIM_INFINITY, "index.htm", EISDIR},
        {"PageCannotBeOpened", "hygieneplan/s0001.htm", Folder, RLIM_INFINITY, "hygieneplan/s0001.htm", EISDIR},
        {"PageCannotBeWritten", "", None, rlim_t(pageSize - 1), "hygieneplan/s0001.htm", EFBIG},
        {"PageFolderIsAFile", "hygieneplan", File, RLIM_INFINITY, "hygieneplan/s0001.htm", ENOTDIR},
        {"MenuPictureFolderIsAFile", "images/menu", File, RLIM_INFINITY, "images/menu/document.svg", ENOTDIR},
        {"MenuPictureCannotTakeItsName", "images/menu/document.svg", Folder, RLIM_INFINITY,
         "images/menu/document.svg", EISDIR},
        {"MenuPictureCannotBeWritten", "", None, rlim_t(firstCopy - 1), "images/menu/document.svg", EFBIG},
        {"FixedFileCannotTakeItsName", "menu.bin", Folder, RLIM_INFINITY, "menu.bin", EISDIR},
        {"SymbolPictureCannotTakeItsName", "images/hand.jpg", Folder, RLIM_INFINITY, "images/hand.jpg", EISDIR},
        {"NoMenuFile", "vorlagen/menu.bin", Missing, RLIM_INFINITY, nullptr, 0},
        {"NoHomeFile", "vorlagen/home.bin", Missing, RLIM_INFINITY, nullptr, 0},
        {"NoSymbolPicture", "symbole/HAND.jpg", Missing, RLIM_INFINITY, nullptr, 0},
        {"EmptyMenuPictureFolder", "vorlagen/menu", Emptied, RLIM_INFINITY, nullptr, 0},
        {"NoMenuPictureFolder", "vorlagen/menu", Missing, RLIM_INFINITY, nullptr, 0},
    };
    dialog.on.insert(QStringLiteral("PlanAnzeigecHK"), true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root()).removeRecursively();
        fillSources();
        QDir().mkpath(root());
        const bool source = c.block == Missing || c.block == Emptied;
        const QString blocked = (source ? path(QString()) : root()) + QLatin1String(c.blocked);
        if (source) {
            QDir(blocked).removeRecursively();
            QFile::remove(blocked);
        }
        QDir().mkpath(QFileInfo(blocked).path());
        if (c.block == Folder || c.block == Emptied)
            ASSERT_TRUE(QDir().mkpath(blocked));
        if (c.block == File)
            writeFile(blocked, "x");
        testsupport::messages().clear();
        opener.opened.clear();
        const testsupport::ChildRun child = testsupport::runWithFileSizeLimit(c.limit, [this] {
            run();
            QStringList report{QString::number(exporter.failed()), QString::number(opener.opened.size())};
            for (const auto &box : boxes())
                report << QString::number(box.style & 0xF0) + QLatin1Char(' ') + box.text;
            return report.join(QLatin1Char('\n')).toUtf8();
        });
        ASSERT_TRUE(child.finished);
        const QStringList report = QString::fromUtf8(child.report).split(QLatin1Char('\n'));
        if (!c.failing) {
            EXPECT_EQ(report, QStringList({"0", "1"})) << "published without a word";
            EXPECT_TRUE(QFileInfo(root() + QStringLiteral("hygieneplan/s0002.htm")).isFile());
            continue;
        }
        ASSERT_EQ(report.size(), 4) << child.report.toStdString();
        EXPECT_EQ(report[0], QStringLiteral("1")) << "the run failed";
        EXPECT_EQ(report[1], QStringLiteral("0")) << "the site is not opened";
        EXPECT_EQ(report[2], QStringLiteral("%1 MSG27340 [%2|%3]")
                                 .arg(int(ui::Critical))
                                 .arg(root() + QLatin1String(c.failing), util::SystemReason(c.reason)));
        EXPECT_TRUE(report[3].startsWith(QStringLiteral("%1 MSG27341 [%2|").arg(int(ui::Critical)).arg(root().chopped(1))))
            << report[3].toStdString();
        EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("hygieneplan/s0002.htm")));
        if (QLatin1String(c.failing) != QLatin1String("index.htm"))
            EXPECT_FALSE(QFileInfo(root() + QStringLiteral("index.htm")).isFile());
    }
}

TEST_F(SiteExport, KindWithoutRowsIsReportedAndSkipped)
{
    dialog.templates.insert(6, QStringLiteral("BEISPIEL.MV4"));
    run();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().text,
              QStringLiteral("Für die Auswahl für den Planungstyp Aufbereitung existieren keine Planungssätze"));
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("aufbereitung/s0001.htm")));
}

TEST_F(SiteExport, OptionsAreStoredAndPdfCopiesPrintedIntoTheSite)
{
    dialog.on.insert(QStringLiteral("PDFChk"), true);
    dialog.on.insert(QStringLiteral("RTFchk"), false);
    dialog.pdf.insert(0, QStringLiteral("HYGP0000.lst"));
    run();
    EXPECT_EQ(VBTools::ReadIni(QStringLiteral("HTML-Opt"), QStringLiteral("OPTIONS"), QString()).toString(),
              QStringLiteral("1|1|0|1|0|Falsch|Wahr|0|1|Falsch|0|1|0||1||0|0|1|0"));
    ASSERT_EQ(printer.pdfCalls.size(), 1);
    EXPECT_EQ(printer.pdfCalls.first().layout, QStringLiteral("HYGP0000.lst"));
    EXPECT_EQ(printer.pdfCalls.first().kind, QStringLiteral("PDF"));
    // The printer writes by path into a folder of the run, gone after it;
    // the copies land in the site.
    const QString spool = printer.pdfCalls.first().path;
    EXPECT_FALSE(spool.startsWith(path("ziel")));
    EXPECT_FALSE(QFileInfo::exists(spool));
    EXPECT_EQ(read(root() + QStringLiteral("pdf/hyg-s0001.pdf")), QStringLiteral("%PDF-HYGP0000.lst"));
    EXPECT_EQ(QDir(root() + QStringLiteral("pdf")).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("hyg-s0001.pdf"), QStringLiteral("hyg-s0002.pdf")}));
    EXPECT_TRUE(read(root() + QStringLiteral("hygieneplan/s0001.htm"))
                    .contains(QLatin1String("<a href=\"../pdf/hyg-s0001.pdf\">Druckversion</a>")));
}

// The site published under a umask of 0077, PDF copies and product pages
// included: into a folder that a group shares (set-group-ID, the group may
// write there) every folder is the group's to read, write and search, with
// the set-group-ID bit, and every file the group's to read and write; a
// site made private by an earlier run becomes the group's. Into a folder of
// one user's, nothing is the group's or anyone's to write.
TEST_F(SiteExport, UnderAStrictUmaskTheSiteInAGroupsFolderIsTheGroups)
{
    dialog.on.insert(QStringLiteral("PDFChk"), true);
    dialog.on.insert(QStringLiteral("RTFchk"), false);
    dialog.pdf.insert(0, QStringLiteral("HYGP0000.lst"));
    const struct {
        const char *name;
        mode_t target;
        bool shared;
        bool privateBefore;  // an earlier run's site, the folders and files its owner's alone
    } cases[] = {
        {"a group's folder", 02770, true, false},
        {"a group's folder, over an earlier private site", 02770, true, true},
        {"a folder of one user's", 0700, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root()).removeRecursively();
        ASSERT_EQ(::chmod(QFile::encodeName(path("ziel")).constData(), c.privateBefore ? 0700 : c.target), 0);
        const mode_t umaskBefore = ::umask(077);
        if (c.privateBefore) {
            run();
            ASSERT_EQ(::chmod(QFile::encodeName(path("ziel")).constData(), c.target), 0);
        }
        run();
        ::umask(umaskBefore);
        EXPECT_TRUE(boxes().isEmpty()) << boxes().value(0).text.toStdString();
        ASSERT_TRUE(QFileInfo(root() + QStringLiteral("pdf/hyg-s0001.pdf")).isFile());
        ASSERT_TRUE(QFileInfo(root() + QStringLiteral("produkte/pro1.htm")).isFile());
        int looked = 0;
        EXPECT_EQ(testsupport::modesAmiss(root(), c.shared, &looked).join(QLatin1Char('\n')).toStdString(), "");
        EXPECT_GT(looked, 20);
    }
}

// The same as another user of the group would find it: published under a
// umask of 0077, the other user reads every page and publishes the site
// again over it.
TEST_F(SiteExport, AnotherUserOfTheGroupReadsTheSiteAndPublishesItAgain)
{
    if (::geteuid() != 0) {
        std::fprintf(stderr, "passed over: another user needs administrator rights here\n");
        return;
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const gid_t group = 4242;  // a group of the workstations' users
    dialog.on.insert(QStringLiteral("PDFChk"), true);
    dialog.on.insert(QStringLiteral("RTFchk"), false);
    dialog.pdf.insert(0, QStringLiteral("HYGP0000.lst"));
    // The other user reaches the sandbox, its sources, settings and database,
    // and has a temporary folder of its own; only the target is the group's alone.
    ASSERT_TRUE(QDir().mkpath(path("andere")));
    for (QDirIterator it(tmp.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString entry = it.next();
        ASSERT_EQ(::chmod(QFile::encodeName(entry).constData(), QFileInfo(entry).isDir() ? 0777 : 0666), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 0755), 0);
    ASSERT_EQ(::chown(QFile::encodeName(path("ziel")).constData(), uid_t(-1), group), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path("ziel")).constData(), 02770), 0);
    const mode_t umaskBefore = ::umask(077);
    run();
    ::umask(umaskBefore);
    ASSERT_TRUE(boxes().isEmpty()) << boxes().value(0).text.toStdString();
    const QStringList made = siteFiles();
    ASSERT_GT(made.size(), 10);

    EXPECT_EXIT(
        {
            const gid_t groups[] = {group};
            if (::setgroups(1, groups) != 0 || ::setgid(group) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            ::umask(077);
            qputenv("TMPDIR", QFile::encodeName(path("andere")));
            QStringList unread;
            for (const QString &file : made) {
                QFile page(root() + file);
                if (!page.open(QIODevice::ReadOnly) || page.readAll().isEmpty())
                    unread << file;
            }
            const qsizetype shown = boxes().size();
            run();
            struct stat index = {};
            const bool remade = ::stat(QFile::encodeName(root() + QStringLiteral("index.htm")).constData(), &index) == 0 &&
                                index.st_uid == 65534;
            if (unread.isEmpty() && !exporter.failed() && boxes().size() == shown && remade && siteFiles() == made)
                std::fprintf(stderr, "read and published again\n");
            else
                std::fprintf(stderr, "unread: %s; failed %d; box: %s; remade %d\n", qPrintable(unread.join(", ")),
                             int(exporter.failed()), qPrintable(boxes().value(shown).text), int(remade));
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0), "read and published again");
}

namespace {

// The printer whose files vanish as the site's pdf folder is about to take
// their copies.
const FakePlanPrinter *g_vanishing = nullptr;

void emptySpool(MeravoBAS::FolderUse use, const QString &folder)
{
    if (!g_vanishing || g_vanishing->pdfCalls.isEmpty() || use != MeravoBAS::FolderUse::CopiedInto ||
        !folder.endsWith(QLatin1String("/pdf")))
        return;
    const QString spool = g_vanishing->pdfCalls.last().path;
    for (const QString &file : QDir(spool).entryList(QDir::Files))
        QFile::remove(spool + QLatin1Char('/') + file);
}

}  // namespace

// A PDF copy that cannot be made is said with the file where it failed and
// the reason, and the site is left unopened, as after a page that cannot be
// written.
TEST_F(SiteExport, APdfCopyThatCannotBeMadeIsReportedAndEndsTheRun)
{
    dialog.on.insert(QStringLiteral("PDFChk"), true);
    dialog.on.insert(QStringLiteral("RTFchk"), false);
    dialog.on.insert(QStringLiteral("PlanAnzeigecHK"), true);
    dialog.pdf.insert(0, QStringLiteral("HYGP0000.lst"));
    dialog.on.insert(QStringLiteral("DELVChk"), false);
    const QString target = root() + QStringLiteral("pdf/hyg-s0001.pdf");
    const struct {
        const char *name;
        bool atTarget;  // a folder at the copy's name; otherwise the printed file vanishes
        int reason;
    } cases[] = {
        {"CopyCannotTakeItsName", true, EISDIR},
        {"PrintedFileVanished", false, ENOENT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root()).removeRecursively();
        if (c.atTarget)
            ASSERT_TRUE(QDir().mkpath(target));
        testsupport::messages().clear();
        opener.opened.clear();
        printer.pdfCalls.clear();
        g_vanishing = c.atTarget ? nullptr : &printer;
        MeravoBAS::InstallFolderProbe(emptySpool);
        run();
        MeravoBAS::InstallFolderProbe(nullptr);
        g_vanishing = nullptr;
        EXPECT_TRUE(exporter.failed());
        EXPECT_TRUE(opener.opened.isEmpty());
        ASSERT_EQ(boxes().size(), 2);
        EXPECT_TRUE(boxes().last().text.startsWith(QStringLiteral("MSG27341"))) << boxes().last().text.toStdString();
        ASSERT_FALSE(printer.pdfCalls.isEmpty());
        const QString failing = c.atTarget ? target : printer.pdfCalls.first().path + QStringLiteral("/hyg-s0001.pdf");
        EXPECT_EQ(boxes().first().text, QStringLiteral("MSG27340 [%1|%2]").arg(failing, util::SystemReason(c.reason)));
        EXPECT_FALSE(QFileInfo(root() + QStringLiteral("index.htm")).isFile());
    }
}

// A walk of the plan's rows that ends on a read error (as after a wait,
// when another workstation holds the file) is told, and leaves no finished
// site: no index over it, nothing opened.
TEST_F(SiteExport, AWalkOfRowsThatEndsOnAnErrorIsToldAndFinishesNoSite)
{
    dialog.on.insert(QStringLiteral("RTFchk"), false);
    dialog.on.insert(QStringLiteral("PlanAnzeigecHK"), true);
    db::failWalksFromRow(1);
    run();
    db::failWalksFromRow(-1);
    EXPECT_TRUE(exporter.failed());
    EXPECT_TRUE(opener.opened.isEmpty());
    ASSERT_EQ(boxes().size(), 2);
    EXPECT_TRUE(boxes().first().text.contains(QStringLiteral("(Fehler 3187)"))) << boxes().first().text.toStdString();
    EXPECT_TRUE(boxes().last().text.startsWith(QStringLiteral("MSG27341"))) << boxes().last().text.toStdString();
    EXPECT_FALSE(QFileInfo(root() + QStringLiteral("index.htm")).isFile());
}

TEST_F(SiteExport, RichTextsAreConvertedAndEscaped)
{
    QSqlQuery q(QSqlDatabase::database(QSqlDatabase::defaultConnection, false));
    DBTOOLS::ExecSQL(QStringLiteral("UPDATE MV_PLANUNG SET PLA_RTFWIE = '{\\rtf1\\ansi {\\b fett} \\''e4 <x>\\par }' "
                                    "WHERE PLA_RECID = 1"));
    dialog.on.insert(QStringLiteral("RTFchk"), true);
    run();
    const Page page = read(root() + QStringLiteral("hygieneplan/s0001.htm"));
    EXPECT_TRUE(page.contains(QLatin1String("&lt;x&gt;"))) << page.toStdString();
    EXPECT_FALSE(page.contains(QLatin1String("<x>")));
    EXPECT_FALSE(page.contains(QLatin1String("&amp;auml;")));
}

// Stored rich texts keep apostrophes as "~~~"; a tilde of the text itself
// meets the apostrophes' round trip through that form.
TEST_F(SiteExport, ApostrophesAndTildesOfRichTexts)
{
    const struct {
        const char *stored;  // as a SQL literal
        const char *shown;
    } cases[] = {
        {"{\\rtf1\\ansi it''s\\par }", "it's"},
        {"{\\rtf1\\ansi a~~~b\\par }", "a'b"},
        {"{\\rtf1\\ansi 5~ Minuten\\par }", "5~ Minuten"},
        {"{\\rtf1\\ansi x~~''y\\par }", "x'~~y"},
        {"{\\rtf1\\ansi p~''q\\par }", "p'~q"},
    };
    dialog.on.insert(QStringLiteral("RTFchk"), true);
    for (const auto &c : cases) {
        DBTOOLS::ExecSQL(QStringLiteral("UPDATE MV_PLANUNG SET PLA_RTFWIE = '%1' WHERE PLA_RECID = 1")
                             .arg(QString::fromUtf8(c.stored)));
        run();
        const Page page = read(root() + QStringLiteral("hygieneplan/s0001.htm"));
        EXPECT_TRUE(page.contains(QString::fromUtf8(c.shown))) << c.stored << "\n" << page.toStdString();
    }
}

TEST(SiteText, MarkedTextBecomesSafeHtml)
{
    using PlanTextMarkers::Link;
    const struct {
        const char *name;
        QString marked;
        bool isHtml;
        const char *html;
    } cases[] = {
        {"plain escaped", QStringLiteral("a < b & \"c\""), false, "a &lt; b &amp; &quot;c&quot;"},
        {"link", Link(QStringLiteral("../p/x y.htm"), QStringLiteral("X")), false, "<A HREF=\"../p/x y.htm\">X</A>"},
        {"quote in target", Link(QStringLiteral("a'\"><script>"), QStringLiteral("X")), false,
         "<A HREF=\"a&apos;&quot;&gt;&lt;script&gt;\">X</A>"},
        {"script scheme", Link(QStringLiteral(" JavaScript:alert(1)"), QStringLiteral("Wort")), false, "Wort"},
        {"line break", QStringLiteral("a") + PlanTextMarkers::LineBreak + QStringLiteral("b"), false, "a<BR>b"},
        {"anchor", PlanTextMarkers::Anchor(QStringLiteral("000012")), false, "<A NAME=\"000012\"></A>"},
        {"html stays", QStringLiteral("<b>x</b> &amp;") + Link(QStringLiteral("a&amp;b"), QStringLiteral("<i>y</i>")),
         true, "<b>x</b> &amp;<A HREF=\"a&amp;b\"><i>y</i></A>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StammDruHTML::MarkedTextToHtml(c.marked, c.isHtml), QString::fromUtf8(c.html)) << c.name;
}

TEST(SiteText, ScriptStringsAndLinks)
{
    EXPECT_EQ(StammDruHTML::ScriptString(QStringLiteral("O'Neil</script>\\")),
              QStringLiteral("O\\u0027Neil\\u003c/script\\u003e\\u005c"));
    EXPECT_EQ(StammDruHTML::SiteLink(QStringLiteral("aushängeplan/intensiv 3.htm")),
              QStringLiteral("aush%C3%A4ngeplan/intensiv%203.htm"));
    EXPECT_FALSE(StammDruHTML::SafeLinkTarget(QStringLiteral("java\tscript:x")));
    EXPECT_TRUE(StammDruHTML::SafeLinkTarget(QStringLiteral("http://a.de/x")));
}

TEST_F(SiteExport, TemplateValuesAreEscapedAndPicturesStayInTheirFolder)
{
    writeFile(path("vorlagen/Boese.mv4"),
              "[GLOBAL]\r\nVERSION=4\r\nPICTURE=../../Geheim.GIF\r\n"
              "[HEAD2]\r\nTEXT=<script>alert(1)</script> Planart\r\n"
              "FONT=0|Arial'><script>|2|Falsch|Falsch|Falsch|Falsch|0\r\n"
              "[COL1ROW1]\r\nTYP=5\r\nTEXT=<i>Was</i>\r\nCOLWIDTH=40\r\n");
    writeFile(path("htmlsym/geheim.gif"), "gif");
    dialog.templates.insert(0, QStringLiteral("BOESE.MV4"));
    dialog.on.insert(QStringLiteral("RTFchk"), false);
    run();
    const Page page = read(root() + QStringLiteral("hygieneplan/s0001.htm"));
    EXPECT_TRUE(page.contains(QLatin1String("&lt;script&gt;alert(1)&lt;/script&gt; Hygieneplan"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QLatin1String("FACE = 'Arial&apos;&gt;&lt;script&gt;'")));
    EXPECT_TRUE(page.contains(QLatin1String("&lt;i&gt;Was&lt;/i&gt;")));
    EXPECT_FALSE(page.contains(QLatin1String("<script")));
    EXPECT_TRUE(page.contains(QLatin1String("<BODY BACKGROUND=\"../images/geheim.gif\">")));
    EXPECT_TRUE(QFileInfo::exists(root() + QStringLiteral("images/geheim.gif")));
}

namespace {

// The gauge of a kind starts once its rows are counted: there another
// workstation's save can begin, so that the count is read and the page's
// rows are refused.
class ProgressThatStartsASave : public BreakingProgress {
public:
    void start(QWidget *owner, const QString &caption, qint32 rows) override
    {
        BreakingProgress::start(owner, caption, rows);
        if (save && !held)
            held = save->hold();
    }
    HeldWrite *save = nullptr;
    bool held = false;
};

}  // namespace

// A publish while another workstation saves into the database file is not
// published: whether the save refuses the kinds' first count or a page's rows
// after the count, the site published before stays as it was, byte for byte,
// and the user reads why; a refusal is never "no plan lines".
TEST_F(SiteExport, ASiteThatCannotBeReadWholeLeavesThePublishedSiteAsItWas)
{
    dialog.on.insert(QStringLiteral("RTFchk"), false);
    dialog.on.insert(QStringLiteral("PlanAnzeigecHK"), true);
    dialog.templates.insert(1, QStringLiteral("BEISPIEL.MV4"));
    HeldWrite other(path("db/Meravo.mdb"));
    for (const bool emptied : {true, false}) {
        for (const bool afterCount : {true, false}) {
            SCOPED_TRACE(std::string(emptied ? "emptied" : "written over") + (afterCount ? ", rows refused" : ", count refused"));
            QDir(root()).removeRecursively();
            dialog.on.insert(QStringLiteral("DELVChk"), emptied);
            linkEverywhere();
            testsupport::messages().clear();
            run();
            ASSERT_TRUE(boxes().isEmpty()) << boxes().value(0).text.toStdString();
            ASSERT_TRUE(QFileInfo(root() + QStringLiteral("hygieneplan/s0001.htm")).isFile());
            const QStringList before = entriesBelow(root());
            const QStringList files = siteFiles();
            QHash<QString, QByteArray> bytes;
            for (const QString &file : files) {
                QFile f(root() + file);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                bytes.insert(file, f.readAll());
            }
            ASSERT_GT(files.size(), 10);

            testsupport::messages().clear();
            opener.opened.clear();
            ProgressThatStartsASave saving;
            if (afterCount)
                saving.save = &other;
            else
                ASSERT_TRUE(other.hold());
            StammDruHTML::ExportProgress::install(&saving);
            run();
            StammDruHTML::ExportProgress::install(&progress);
            other.release();
            if (afterCount)
                ASSERT_TRUE(saving.held);
            EXPECT_TRUE(exporter.failed());
            EXPECT_TRUE(opener.opened.isEmpty());
            EXPECT_EQ(entriesBelow(root()), before);
            EXPECT_EQ(siteFiles(), files);
            for (const QString &file : files) {
                QFile f(root() + file);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
                EXPECT_EQ(f.readAll(), bytes.value(file)) << file.toStdString();
            }
            // Nothing of the run is left beside the site or in it.
            EXPECT_EQ(QDir(path("ziel")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList{QStringLiteral("html-plan")});
            ASSERT_EQ(boxes().size(), 2);
            EXPECT_TRUE(boxes().first().text.contains(QStringLiteral("(Fehler 3187)"))) << boxes().first().text.toStdString();
            EXPECT_TRUE(boxes().last().text.startsWith(QStringLiteral("MSG27341 [") + root().chopped(1)))
                << boxes().last().text.toStdString();
            for (const auto &box : boxes())
                EXPECT_FALSE(box.text.contains(QStringLiteral("keine Planungssätze"))) << box.text.toStdString();
        }
    }
}

// With "Inhalt des HTML Ordners löschen" the folder then holds exactly the
// new site (and the leaflet documents); without, the new files over the old
// ones, the old files kept. What a killed run left beside the site or in it
// is finished or removed by the next one.
TEST_F(SiteExport, TheNewSiteReplacesTheOldOneWholeAndLeftoversOfAKilledRunGo)
{
    dialog.on.insert(QStringLiteral("RTFchk"), false);
    linkEverywhere();
    run();
    ASSERT_TRUE(boxes().isEmpty());
    const QStringList published = siteFiles();
    writeFile(root() + QStringLiteral("alt.htm"), "alt");
    writeFile(root() + QStringLiteral("hygieneplan/s0001.htm"), "alt");
    // A run killed while writing its new site, one killed inside a swap of
    // the root's entries, and one killed between renaming the old site aside
    // and the new one in.
    QDir().mkpath(path("ziel/.html-plan.neu-irgendwo-1-a/hygieneplan"));
    writeFile(path("ziel/.html-plan.neu-irgendwo-1-a/hygieneplan/s0001.htm"), "halb");
    QDir().mkpath(root() + QStringLiteral(".html-plan.neu-irgendwo-2-b"));

    dialog.on.insert(QStringLiteral("DELVChk"), false);
    run();
    ASSERT_TRUE(boxes().isEmpty()) << boxes().value(0).text.toStdString();
    EXPECT_EQ(read(root() + QStringLiteral("alt.htm")), QStringLiteral("alt"));
    EXPECT_NE(read(root() + QStringLiteral("hygieneplan/s0001.htm")), QStringLiteral("alt"));
    EXPECT_EQ(QDir(path("ziel")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("html-plan")});
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral(".html-plan.neu-irgendwo-2-b")));

    dialog.on.insert(QStringLiteral("DELVChk"), true);
    run();
    ASSERT_TRUE(boxes().isEmpty()) << boxes().value(0).text.toStdString();
    EXPECT_EQ(siteFiles(), published);
    EXPECT_TRUE(QFileInfo(root() + QStringLiteral("merkblaetter/Blatt 1.pdf")).isFile());

    // Killed between the two renames: the whole new site goes in.
    const QString finished = path("ziel/.html-plan.fertig-irgendwo-3-c");
    ASSERT_TRUE(QDir().rename(root(), finished));
    QDir().mkpath(path("ziel/.html-plan.alt-irgendwo-3-d"));
    writeFile(path("ziel/.html-plan.alt-irgendwo-3-d/alt.htm"), "alt");
    run();
    ASSERT_TRUE(boxes().isEmpty()) << boxes().value(0).text.toStdString();
    EXPECT_EQ(siteFiles(), published);
    EXPECT_EQ(QDir(path("ziel")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("html-plan")});

    // Killed inside a swap of the root's entries, after every old entry went
    // aside: the new entries go in, the old ones go.
    const QString inside = root() + QStringLiteral(".html-plan.fertig-irgendwo-4-e/");
    QDir().mkpath(inside);
    writeFile(inside + QStringLiteral("neu.htm"), "neu");
    QDir().mkpath(root() + QStringLiteral(".html-plan.weg-irgendwo-4-f"));
    for (const QString &entry : QDir(root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        ASSERT_TRUE(QDir().rename(root() + entry, root() + QStringLiteral(".html-plan.weg-irgendwo-4-f/") + entry));
    dialog.templates.clear();
    dialog.on.insert(QStringLiteral("DELVChk"), false);
    run();
    ASSERT_TRUE(boxes().isEmpty()) << boxes().value(0).text.toStdString();
    EXPECT_EQ(read(root() + QStringLiteral("neu.htm")), QStringLiteral("neu"));
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("hygieneplan")));
    EXPECT_EQ(QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(QStringLiteral(".html-plan.")),
              QStringList());
}

// A site root that cannot be renamed in its target folder (here: another
// user's root in a folder with the sticky bit; a mount point alike) has its
// entries swapped inside it: the new site replaces the old one whole, and a
// run that fails leaves the old one as it was.
TEST_F(SiteExport, ASiteRootThatCannotBeRenamedHasItsEntriesReplacedInsideIt)
{
    if (::geteuid() != 0) {
        std::fprintf(stderr, "passed over: another user's folder needs administrator rights here\n");
        return;
    }
    dialog.on.insert(QStringLiteral("RTFchk"), false);
    run();
    ASSERT_TRUE(boxes().isEmpty());
    const QStringList published = siteFiles();
    const QByteArray target = QFile::encodeName(path("ziel"));
    const QByteArray site = QFile::encodeName(root().chopped(1));
    ASSERT_EQ(::chown(target.constData(), 65534, uid_t(-1)), 0);
    ASSERT_EQ(::chown(site.constData(), 65534, uid_t(-1)), 0);
    ASSERT_EQ(::chmod(target.constData(), 01777), 0);
    struct stat before {};
    ASSERT_EQ(::stat(site.constData(), &before), 0);
    writeFile(root() + QStringLiteral("alt.htm"), "alt");

    // A failed run: the old site stays, nothing of the run is left in it.
    const QStringList old = entriesBelow(root());
    {
        HeldWrite other(path("db/Meravo.mdb"));
        ASSERT_TRUE(other.hold());
        testsupport::messages().clear();
        run();
    }
    EXPECT_TRUE(exporter.failed());
    EXPECT_EQ(entriesBelow(root()), old);

    testsupport::messages().clear();
    run();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().value(0).text.toStdString();
    struct stat after {};
    ASSERT_EQ(::stat(site.constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the root itself stays";
    EXPECT_EQ(siteFiles(), published);
    EXPECT_EQ(QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(QStringLiteral(".html-plan.")),
              QStringList());
}

// A product's document is part of the site: a publish copies it in and links
// it. One that is there but cannot be read leaves the published site as it
// was, byte for byte, and the user reads which file and why; a publish
// after that brings the document as it now is.
TEST_F(SiteExport, AProductDocumentThatCannotBeReadKeepsThePublishedSite)
{
    dialog.on.insert(QStringLiteral("RTFchk"), false);
    dialog.on.insert(QStringLiteral("PlanAnzeigecHK"), true);
    QDir().mkpath(path("dokumente"));
    const QString document = path("dokumente/Datenblatt.pdf");
    writeFile(document, "%PDF-1 erstes Blatt");
    printer.productDocument = document;
    run();
    ASSERT_TRUE(boxes().isEmpty()) << boxes().value(0).text.toStdString();
    EXPECT_EQ(read(root() + QStringLiteral("produkte/datenblatt.pdf")), QStringLiteral("%PDF-1 erstes Blatt"));
    const QString page = root() + QStringLiteral("hygieneplan/s0001.htm");
    EXPECT_TRUE(read(page).contains(QStringLiteral("../produkte/datenblatt.pdf"))) << read(page).toStdString();
    EXPECT_EQ(brokenLinks(page, read(page)), QStringList());
    const QMap<QString, QByteArray> published = testsupport::folderContents(path("ziel"));

    const struct {
        const char *name;
        std::function<void()> block, unblock;
        int reason;
        bool passedOverAsRoot;  // root reads any file whatever its mode
    } cases[] = {
        {"a document no one may read", [&] { QFile::setPermissions(document, {}); },
         [&] { QFile::setPermissions(document, QFileDevice::ReadOwner | QFileDevice::WriteOwner); }, EACCES, true},
        {"a folder at the document's name",
         [&] {
             QFile::remove(document);
             QDir().mkpath(document);
         },
         [&] {
             QDir(document).removeRecursively();
             writeFile(document, "%PDF-1 erstes Blatt");
         },
         EISDIR, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.passedOverAsRoot && ::geteuid() == 0) {
            std::fprintf(stderr, "passed over: %s (root may read any file)\n", c.name);
            continue;
        }
        c.block();
        testsupport::messages().clear();
        opener.opened.clear();
        run();
        c.unblock();
        EXPECT_TRUE(exporter.failed());
        EXPECT_TRUE(opener.opened.isEmpty()) << "a site not published is not opened";
        EXPECT_EQ(testsupport::folderContents(path("ziel")), published);
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_EQ(boxes().first().text,
                  QStringLiteral("MSG27341 [%1|Die Datei \"%2\" konnte nicht gelesen werden: %3]")
                      .arg(root().chopped(1), document, util::SystemReason(c.reason)));
        EXPECT_FALSE(boxes().first().text.contains(QStringLiteral("keine Planungssätze")));
    }

    // The next publish that can read it brings the document as it now is.
    writeFile(document, "%PDF-2 neues Blatt");
    testsupport::messages().clear();
    run();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().value(0).text.toStdString();
    EXPECT_FALSE(exporter.failed());
    EXPECT_EQ(read(root() + QStringLiteral("produkte/datenblatt.pdf")), QStringLiteral("%PDF-2 neues Blatt"));
    EXPECT_TRUE(read(page).contains(QStringLiteral("../produkte/datenblatt.pdf")));

    // A document removed from the product folder is no longer linked: the
    // emptied site is published without it and without a link to nothing.
    ASSERT_TRUE(QFile::remove(document));
    testsupport::messages().clear();
    run();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().value(0).text.toStdString();
    EXPECT_FALSE(exporter.failed());
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("produkte/datenblatt.pdf")));
    EXPECT_FALSE(read(page).contains(QStringLiteral("../produkte/datenblatt.pdf")));
    EXPECT_TRUE(read(page).contains(QStringLiteral("Datenblatt.pdf")));
    EXPECT_EQ(brokenLinks(page, read(page)), QStringList());
}

// Written over (not emptied), the new site keeps every file of the old one
// that it does not write, byte for byte (a menu page of the user's own and a
// product page among them, which the run then does not write), takes each
// page it writes as written now, and brings back no page it removed.
TEST_F(SiteExport, WrittenOverTheOldSiteKeepsWhatTheRunDoesNotWrite)
{
    dialog.on.insert(QStringLiteral("DELVChk"), false);
    run();
    ASSERT_TRUE(boxes().isEmpty()) << boxes().value(0).text.toStdString();
    ASSERT_TRUE(QFileInfo(root() + QStringLiteral("hygieneplan/s0002.htm")).isFile());
    writeFile(root() + QStringLiteral("menu.htm"), "eigenes Menü");
    writeFile(root() + QStringLiteral("produkte/pro1.htm"), "bisheriges Produkt");
    writeFile(root() + QStringLiteral("hygieneplan/eigene.htm"), "eigene Seite");
    writeFile(root() + QStringLiteral("hygieneplan/s0001.htm"), "alte Seite");
    // The second area has no plan lines now: its page goes.
    exec(QStringLiteral("DELETE FROM MV_PLANRELA WHERE PR_STATION = 2"));
    run();
    EXPECT_FALSE(exporter.failed());
    EXPECT_EQ(read(root() + QStringLiteral("menu.htm")), QStringLiteral("eigenes Menü"));
    EXPECT_EQ(read(root() + QStringLiteral("produkte/pro1.htm")), QStringLiteral("bisheriges Produkt"));
    EXPECT_EQ(read(root() + QStringLiteral("hygieneplan/eigene.htm")), QStringLiteral("eigene Seite"));
    EXPECT_TRUE(read(root() + QStringLiteral("hygieneplan/s0001.htm")).startsWith(QStringLiteral("<HTML>")));
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("hygieneplan/s0002.htm")));
    EXPECT_EQ(QDir(path("ziel")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("html-plan")});
}

// A standard text of a plan text that cannot be read is no missing one: the
// site is not published (the old one stays byte for byte) and the user reads
// why, rather than a page showing the text's reference.
TEST_F(SiteExport, AStandardTextThatCannotBeReadKeepsThePublishedSite)
{
    exec(QStringLiteral("INSERT INTO MV_STDTEXT VALUES (1, 'S1', 'Standard', 'Erst gut waschen', 'Erst gut waschen')"));
    exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_RTFWIE = '{\\rtf1\\ansi Siehe [S1]\\par}' WHERE PLA_RECID = 1"));
    run();
    ASSERT_TRUE(boxes().isEmpty()) << boxes().value(0).text.toStdString();
    const QString page = root() + QStringLiteral("hygieneplan/s0001.htm");
    ASSERT_TRUE(read(page).contains(QStringLiteral("Erst gut waschen"))) << read(page).toStdString();
    const QMap<QString, QByteArray> published = testsupport::folderContents(path("ziel"));

    exec(QStringLiteral("ALTER TABLE MV_STDTEXT RENAME COLUMN STD_CODE TO STD_CODE_ALT"));
    testsupport::messages().clear();
    run();
    EXPECT_TRUE(exporter.failed());
    EXPECT_EQ(testsupport::folderContents(path("ziel")), published);
    ASSERT_EQ(boxes().size(), 2) << boxes().value(0).text.toStdString();
    EXPECT_TRUE(boxes().last().text.startsWith(QStringLiteral("MSG27341 [") + root().chopped(1)))
        << boxes().last().text.toStdString();
    for (const auto &box : boxes())
        EXPECT_FALSE(box.text.contains(QStringLiteral("keine Planungssätze"))) << box.text.toStdString();
}

// A symbol's code or a product text's look-up that cannot be read ends the
// export: the published site stays byte for byte and the user reads why,
// never a page without its symbol or with the text's reference.
TEST_F(SiteExport, ALookUpThatCannotBeReadKeepsThePublishedSite)
{
    run();
    ASSERT_TRUE(boxes().isEmpty()) << boxes().value(0).text.toStdString();
    ASSERT_TRUE(read(root() + QStringLiteral("produkte/pro1.htm")).contains(QStringLiteral("Firma")));
    const struct {
        const char *name;
        std::function<void()> fail, mend;
    } cases[] = {
        {"symbol code",
         [this] { exec(QStringLiteral("ALTER TABLE MV_SYMBOLE RENAME COLUMN SYM_CODE TO SYM_CODE_ALT")); },
         [this] { exec(QStringLiteral("ALTER TABLE MV_SYMBOLE RENAME COLUMN SYM_CODE_ALT TO SYM_CODE")); }},
        {"product text", [this] { printer.failingText = QStringLiteral("Firma"); },
         [this] { printer.failingText.clear(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QMap<QString, QByteArray> published = testsupport::folderContents(path("ziel"));
        c.fail();
        testsupport::messages().clear();
        run();
        c.mend();
        EXPECT_TRUE(exporter.failed());
        EXPECT_EQ(testsupport::folderContents(path("ziel")), published);
        ASSERT_GE(boxes().size(), 2) << "the failed look-up and the site not published are told";
        EXPECT_TRUE(boxes().last().text.startsWith(QStringLiteral("MSG27341 [") + root().chopped(1)))
            << boxes().last().text.toStdString();
        for (const auto &box : boxes())
            EXPECT_FALSE(box.text.contains(QStringLiteral("keine Planungssätze"))) << box.text.toStdString();
    }
    testsupport::messages().clear();
    run();
    EXPECT_FALSE(exporter.failed());
    EXPECT_TRUE(boxes().isEmpty()) << boxes().value(0).text.toStdString();
}
