// The demo installation publishes its plans as a site with PDF copies: the
// install step makes the demo, start-up logs in, and the main window's
// command opens the real print dialog, offscreen. The written site is then
// read as a browser would follow it.

#include "tests/shell/ShellFixture.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QRegularExpression>
#include <QUrl>

#include "app/Register.h"
#include "framework/HtmlExport.h"
#include "framework/Targets.h"
#include "platform/db/Engine.h"
#include "platform/report/OutputService.h"
#include "platform/ui/DocumentOpener.h"
#include "shell/MainMenuDispatch.h"

namespace {

void copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(file, target);
    }
}

QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The links of a page: href and src of its tags (scripts left out) and, in
// the menu's script, each entry's page. Each with the page it stands on.
struct Link {
    QString page, target;
};

QList<Link> linksOf(const QString &page, QString *menuScript = nullptr)
{
    QString text = QString::fromUtf8(contents(page));
    QList<Link> links;
    static const QRegularExpression script(QStringLiteral("<script[^>]*>(.*?)</script>"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    for (auto it = script.globalMatch(text); it.hasNext();) {
        const QString body = it.next().captured(1);
        static const QRegularExpression entry(
            QStringLiteral("theMenu\\.add(?:Entry|Child)\\([^,]*, '[^']*', '(?:[^'\\\\]|\\\\.)*', '([^']*)'"));
        for (auto e = entry.globalMatch(body); e.hasNext();) {
            const QString url = e.next().captured(1);
            if (!url.isEmpty())
                links.append({page, url});
        }
        if (menuScript)
            *menuScript += body;
    }
    text.remove(script);
    static const QRegularExpression tag(QStringLiteral("<[a-z][^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression attribute(QStringLiteral("\\s(?:href|src)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
                                              QRegularExpression::CaseInsensitiveOption);
    for (auto t = tag.globalMatch(text); t.hasNext();) {
        const QString whole = t.next().captured(0);
        for (auto a = attribute.globalMatch(whole); a.hasNext();) {
            const auto m = a.next();
            links.append({page, m.captured(1) + m.captured(2) + m.captured(3)});
        }
    }
    return links;
}

class DemoSiteApp : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The program folder as the build lays it out beside the program.
        copyTree(QStringLiteral(MERAVO_HTML_RESOURCES "/"), path("prog/html/"));
        copyTree(QStringLiteral(MERAVO_LAYOUT_DIR "/"), path("prog/layouts/"));
        testsupport::resetServices();
        framework::Targets::instance().clear();
        app::RegisterAllTargets();
        ui::DocumentOpener::install(&opener);
        report::OutputService::install(&output);
        output.onUnscripted = [] { ADD_FAILURE() << "the print options were asked"; };
    }

    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("StammDru"))
                delete w;
        report::OutputService::install(nullptr);
        ui::DocumentOpener::install(nullptr);
        framework::HtmlExport::install(nullptr);
        framework::Targets::instance().clear();
        ShellFixture::TearDown();
    }

    // The print dialog that the main window's command opened.
    QWidget *runCommand(const QString &caption)
    {
        for (const shell::MainCommand &c : shell::MainCommands()) {
            if (c.caption != caption)
                continue;
            EXPECT_TRUE(shell::RunMainCommand(window, c));
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("StammDru"))
                    return w;
        }
        return nullptr;
    }

    // Areas of the demo with plan lines: name of each.
    QStringList plannedAreas()
    {
        QStringList names;
        auto d = db::engine().workspace(0)->openDatabase(dbFolder() + QStringLiteral("Meravo50.mdb"));
        auto rs = d ? d->openRecordset(QStringLiteral("SELECT BA_BEZEICH FROM MV_BEREICH WHERE BA_NOPRINT = 0 AND "
                                                      "BA_RECID IN (SELECT PR_STATION FROM MV_PLANRELA)"),
                                       db::dbOpenSnapshot)
                    : nullptr;
        for (; rs && !rs->eof(); rs->moveNext())
            names << rs->value(0).toString().trimmed();
        return names;
    }

    ui::RecordingDocumentOpener opener;
    report::ScriptedOutputService output;
};

TEST_F(DemoSiteApp, TheDemoPublishesEveryPlanWithPdfCopiesAndEveryLinkLands)
{
    install(true);
    whenLoginDialog([](Login &login) { typeLogin(login, QStringLiteral("SUPERVISOR"), QStringLiteral("quorta")); });
    ASSERT_TRUE(runMain());
    const QStringList areas = plannedAreas();
    ASSERT_FALSE(areas.isEmpty());

    QWidget *dialog = runCommand(QStringLiteral("HTML Pläne ausgeben..."));
    ASSERT_TRUE(dialog);
    // The demo's target folder as the install step made it.
    const QString root = iniValue("Default Directory", "HTML-PLAN") + QStringLiteral("html-plan/");
    EXPECT_EQ(dialog->findChild<QLineEdit *>(QStringLiteral("VerzTXT"))->text() + QLatin1Char('/'), root);
    auto *pdf = dialog->findChild<QCheckBox *>(QStringLiteral("PDFChk"));
    ASSERT_TRUE(pdf);
    pdf->setChecked(true);
    auto *print = dialog->findChild<QPushButton *>(QStringLiteral("BMDrucken(0)"));
    ASSERT_TRUE(print);
    ASSERT_TRUE(print->isEnabled());
    print->click();

    // No box, no print window, no printer needed; the site opens.
    EXPECT_EQ(shownTexts(), QStringList());
    EXPECT_TRUE(output.previews().isEmpty());
    EXPECT_EQ(opener.opened, QStringList({root + QStringLiteral("index.htm")}));
    for (const char *fixed : {"index.htm", "home.htm", "menu.htm"})
        EXPECT_TRUE(QFileInfo(root + QLatin1String(fixed)).isFile()) << fixed;

    QString menu;
    QList<Link> links = linksOf(root + QStringLiteral("index.htm"), &menu);
    // Every planned area has its page in the menu, once per plan kind it has.
    for (const QString &area : areas)
        EXPECT_TRUE(menu.contains(QStringLiteral("'Document', '") + area + QStringLiteral("', '"))) << area.toStdString();

    QStringList planPages, productPages;
    QDirIterator it(root, {QStringLiteral("*.htm")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString page = it.next();
        const QString relative = QDir(root).relativeFilePath(page);
        if (relative == QLatin1String("index.htm"))
            continue;
        links += linksOf(page);
        if (relative.startsWith(QLatin1String("produkte/")))
            productPages << relative;
        else if (relative.contains(QLatin1Char('/')))
            planPages << relative;
    }
    ASSERT_FALSE(planPages.isEmpty());
    ASSERT_FALSE(productPages.isEmpty());

    // Every link of the site lands on a written file (exact letter case) and,
    // with an anchor, on a name of that page.
    QSet<QString> pdfCopies, menuPages;
    for (const Link &link : links) {
        SCOPED_TRACE(QDir(root).relativeFilePath(link.page).toStdString() + " -> " + link.target.toStdString());
        const QUrl url(link.target);
        EXPECT_FALSE(link.target.startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive));
        if (!url.scheme().isEmpty() || link.target == QLatin1String("#"))
            continue;
        const QString file = QDir::cleanPath(QFileInfo(link.page).absolutePath() + QLatin1Char('/') + url.path());
        // The file system tells letter cases apart: a link in other letters misses.
        EXPECT_TRUE(QFileInfo(file).isFile());
        EXPECT_TRUE(file.startsWith(QDir::cleanPath(root) + QLatin1Char('/')));
        if (url.hasFragment())
            EXPECT_TRUE(contents(file).contains("NAME=\"" + url.fragment().toUtf8() + "\""));
        const QString relative = QDir(root).relativeFilePath(file);
        if (relative.startsWith(QLatin1String("pdf/")))
            pdfCopies.insert(relative);
        if (link.page.endsWith(QLatin1String("/index.htm")))
            menuPages.insert(relative);
    }
    // Each plan page is in the menu and links to its PDF copy, a PDF file.
    for (const QString &page : planPages) {
        EXPECT_TRUE(menuPages.contains(page)) << page.toStdString();
        EXPECT_TRUE(contents(root + page).contains("../pdf/")) << page.toStdString();
    }
    const QStringList written = QDir(root + QStringLiteral("pdf")).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    EXPECT_GE(written.size(), planPages.size());
    for (const QString &name : written)
        EXPECT_TRUE(contents(root + QStringLiteral("pdf/") + name).startsWith("%PDF-")) << name.toStdString();
    for (const QString &copy : pdfCopies)
        EXPECT_TRUE(written.contains(QFileInfo(copy).fileName())) << copy.toStdString();

    // The product pages show the clinic's logo.
    EXPECT_TRUE(contents(root + QStringLiteral("images/logo.gif")).startsWith("GIF8"));
}

}  // namespace
