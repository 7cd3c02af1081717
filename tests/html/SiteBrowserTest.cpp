// The published site as a browser sees it: every page and the frame page are
// loaded by headless chromium, and what its DOM links to must exist in the
// exported files (with the names' case as written), anchors must land, German
// letters must arrive as such, hostile texts must stay text and the menu must
// be drawn. They run when MERAVO_BROWSER_TESTS is set (the ctest entry
// labelled "browser") and are skipped without chromium.

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include "tests/html/HtmlExportFixture.h"
#include "tests/support/CaseSlice.h"
#include "util/VBToolsText.h"

namespace {

QString chromium()
{
    for (const char *name : {"chromium", "chromium-browser"}) {
        const QString found = QStandardPaths::findExecutable(QLatin1String(name));
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

class SiteInBrowser : public HtmlExportFixture {
protected:
    void SetUp() override
    {
        HtmlExportFixture::SetUp();
        if (qEnvironmentVariableIsEmpty("MERAVO_BROWSER_TESTS"))
            GTEST_SKIP() << "browser cases run in their own labelled entry";
        browser = chromium();
        if (browser.isEmpty())
            GTEST_SKIP() << "chromium is not installed";
    }

    // The DOM after the page's scripts ran.
    QString dom(const QString &file)
    {
        QProcess p;
        p.start(browser, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                          QStringLiteral("--user-data-dir=") + profile.path(), QStringLiteral("--dump-dom"),
                          QUrl::fromLocalFile(file).toString()});
        EXPECT_TRUE(p.waitForFinished(60000)) << file.toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    void expectSiteWorks()
    {
        int pages = 0;
        for (const QString &name : siteFiles()) {
            if (!name.endsWith(QLatin1String(".htm")))
                continue;
            ++pages;
            const QString text = dom(root() + name);
            ASSERT_FALSE(text.isEmpty()) << name.toStdString();
            EXPECT_EQ(brokenLinks(root() + name, text), QStringList()) << name.toStdString();
            if (name != QLatin1String("index.htm"))
                EXPECT_FALSE(text.contains(QLatin1String("<script"), Qt::CaseInsensitive)) << name.toStdString();
        }
        EXPECT_GT(pages, 3);
    }

    QString browser;
    QTemporaryDir profile;
};

}  // namespace

TEST_F(SiteInBrowser, PagesPerAreaLinkOnlyToExportedFiles)
{
    dialog.on.insert(QStringLiteral("RTFchk"), false);
    dialog.on.insert(QStringLiteral("StationNewSZ"), true);
    dialog.templates.insert(1, QStringLiteral("BEISPIEL.MV4"));
    run();
    expectSiteWorks();

    const QString page = dom(root() + QStringLiteral("hygieneplan/s0001.htm"));
    EXPECT_TRUE(page.contains(QStringLiteral("Hände waschen &amp; trocknen"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("&lt;script&gt;x&lt;/script&gt;")));
    EXPECT_TRUE(page.contains(QStringLiteral("Intensiv &lt;b&gt;3&lt;/b&gt;")));
    EXPECT_TRUE(page.contains(QStringLiteral("Köln")));

    // The menu is drawn: the first kind's folder is open with its areas.
    const QString index = dom(root() + QStringLiteral("index.htm"));
    EXPECT_TRUE(index.contains(QStringLiteral("<div id=\"menu\"><ul>"))) << index.toStdString();
    EXPECT_TRUE(index.contains(QStringLiteral("Intensiv &lt;b&gt;3&lt;/b&gt;</a>")));
    EXPECT_TRUE(index.contains(QStringLiteral("href=\"hygieneplan/s0001.htm\"")));
    EXPECT_TRUE(index.contains(QStringLiteral(">Desinfektionsplan</a>")));
}

// Every page mode, with links to products, leaflets and object documents.
TEST_F(SiteInBrowser, EveryPageModeLinksOnlyToExportedFiles)
{
    dialog.on.insert(QStringLiteral("RTFchk"), false);
    for (const PageMode &mode : pageModes()) {
        SCOPED_TRACE(mode.name);
        usePageMode(mode);
        linkEverywhere(!dialog.option(QStringLiteral("LongName")));
        run();
        // Every mode writes its pages, so that each slice checks the folder
        // as a whole run leaves it.
        if (testsupport::inCaseSlice(std::size_t(&mode - pageModes().data())))
            expectSiteWorks();
    }
}

TEST_F(SiteInBrowser, GroupPagesWithLongNamesResolve)
{
    dialog.on.insert(QStringLiteral("RTFchk"), false);
    dialog.on.insert(QStringLiteral("LongName"), true);
    dialog.setOption(QStringLiteral("GruppenSW"), true);
    run();
    expectSiteWorks();
    const QString index = dom(root() + QStringLiteral("index.htm"));
    EXPECT_TRUE(index.contains(QStringLiteral("Zentral OP"))) << index.toStdString();
}
