// The demo installation publishes its plans as a site with PDF copies: the
// main window's "HTML" commands open the real print dialog in its site mode,
// offscreen, and the written site is read as a browser would follow it.

#include "tests/app/DemoAppFixture.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

#include "platform/db/Engine.h"
#include "printing/StammDru.h"

namespace {

using shell::CommandSource;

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

class DemoSiteApp : public DemoAppFixture {
protected:
    // The print dialog that a command of the main window opens.
    StammDru *openDialog(CommandSource source, int index)
    {
        QAction *a = mainWindow->action(source, index);
        EXPECT_NE(a, nullptr) << index;
        if (!a)
            return nullptr;
        a->trigger();
        QApplication::processEvents();
        return shownForm<StammDru>();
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
};

TEST_F(DemoSiteApp, TheDemoPublishesEveryPlanWithPdfCopiesAndEveryLinkLands)
{
    const QStringList areas = plannedAreas();
    ASSERT_FALSE(areas.isEmpty());
    // The demo's target folder as the install step made it.
    const QString root = iniValue("Default Directory", "HTML-PLAN") + QStringLiteral("html-plan/");

    // Menu item and toolbar button open the dialog for the site, showing its root.
    for (const auto &[source, index] : {std::pair{CommandSource::Datei, 31}, std::pair{CommandSource::Toolbar, 2}}) {
        SCOPED_TRACE(index);
        QPointer<StammDru> d = openDialog(source, index);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->mode(), 3);
        EXPECT_EQ(d->VerzTXT->text() + QLatin1Char('/'), root);
        EXPECT_TRUE(d->BMDrucken[0]->isEnabled());
        d->BMEnd->click();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    StammDru *dialog = openDialog(CommandSource::Datei, 31);
    ASSERT_TRUE(dialog);
    dialog->PDFChk->setChecked(true);
    dialog->BMDrucken[0]->click();

    // No box, no print window, no printer needed; the site opens.
    EXPECT_EQ(shownTexts(), QStringList());
    EXPECT_TRUE(output.previews().isEmpty());
    EXPECT_EQ(opener.opened, QStringList({root + QStringLiteral("index.htm")}));
    for (const char *fixed : {"index.htm", "home.htm", "menu.htm"})
        EXPECT_TRUE(QFileInfo(root + QLatin1String(fixed)).isFile()) << fixed;

    QString menu;
    QList<Link> links = linksOf(root + QStringLiteral("index.htm"), &menu);
    // Every planned area has its page in the menu.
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

    // A plan line as the demo wrote it: objects and frequencies one a line
    // without separators, product and concentration apart, paragraphs of the
    // rich text one break apart.
    const QString station = QString::fromUtf8(contents(root + QStringLiteral("hygieneplan/s0001.htm")));
    EXPECT_TRUE(station.contains(QStringLiteral("Patientennahe Flächen <BR> Patientenbett")));
    EXPECT_TRUE(station.contains(QStringLiteral(">täglich <BR> nach Kontamination<")));
    EXPECT_TRUE(station.contains(QStringLiteral("Flächendesinfektion</A> 0,5 %")));
    EXPECT_TRUE(station.contains(QStringLiteral("einreiben.<br>Fingerkuppen")));
    EXPECT_FALSE(station.contains(QStringLiteral("<BR><font")));

    // The product pages show the clinic's logo.
    EXPECT_TRUE(contents(root + QStringLiteral("images/logo.gif")).startsWith("GIF8"));
}

}  // namespace
