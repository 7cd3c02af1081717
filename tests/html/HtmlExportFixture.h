/*
 * Lets a test run the site export without a real dialog, printer or installation, and checks the
 * pages it writes. SetUp creates and fills the folders, gives the fake dialog its defaults,
 * installs the fakes and the exporter as the current instances and supplies the database; TearDown
 * removes the instances again. In between, a test adjusts the dialog, for instance through
 * usePageMode and linkEverywhere, calls run, and reads the result below root(). The fakes answer
 * the exporter's questions from plain hashes and keep lists and counters of the calls, so a test
 * can also check what the export asked for. The free functions take page text and return a list of
 * findings, empty when nothing is wrong.
 */
#pragma once

// A sandbox for the site export: the framework sandbox with a template folder
// (the site's fixed files and a layout template), a symbol folder, a target
// folder, a small plan database, a fake print dialog, a fake plan printer and
// a progress whose break button a test can press.

#include "tests/framework/FrameworkFixture.h"

#include "data/DBTOOLSExec.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QUrl>
#include <vector>

#include "framework/HtmlExport.h"
#include "framework/PlanPrinter.h"
#include "framework/PlanTextMarkers.h"
#include "html/StammDruHTML.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/DocumentOpener.h"
#include "util/VBToolsText.h"

// The dialog's controls as a test sets them.
class FakeDialog : public framework::PrintDialogChoices {
public:
    // Of the page breaks, StationSW is on. None of the four text choices is: ClkNurText is a name
    // of its own and not a member of that group.
    FakeDialog()
    {
        for (const char *name : {"LinkChk", "RTFchk", "DELVChk", "StationNewDatei", "GruppeNewDatei", "StationSW",
                                 "ClkNurText"})
            on.insert(QLatin1String(name), true);
    }
    // A name that was not set reads as false, so a misspelt option does not fail but looks
    // switched off.
    bool option(const QString &name) const override { return on.value(name); }
    // Behaves like radio buttons for the two groups: with StationSW on, setting GruppenSW to true
    // clears all three page breaks and then sets GruppenSW. Setting a member to false leaves the
    // others alone, so a group can end up with none chosen. Writing to the hash directly skips
    // both the group rule and the record of changes.
    void setOption(const QString &name, bool value) override
    {
        static const QList<QStringList> groups = {
            {QStringLiteral("NoSW"), QStringLiteral("StationSW"), QStringLiteral("GruppenSW")},
            {QStringLiteral("AllesText"), QStringLiteral("nurText"), QStringLiteral("Referenz"),
             QStringLiteral("Entfernen")}};
        for (const QStringList &g : groups)
            if (value && g.contains(name))
                for (const QString &other : g)
                    on.insert(other, false);
        // Must follow the loop, which clears the chosen name along with the rest of its group.
        on.insert(name, value);
        // Recorded even when the value stays the same, so the list shows the calls in order and
        // not the differences.
        changes.append(name);
    }
    // An empty selection means the whole list; selectedItems returns the bare selection without
    // this fallback.
    QString listSelection(const QString &name) const override
    {
        const QString s = selected.value(name);
        return s.isEmpty() ? all.value(name) : s;
    }
    QString selectedItems(const QString &name) const override { return selected.value(name); }
    QString allItems(const QString &name) const override { return all.value(name); }
    // A kind without an entry gives an empty string. SetUp fills kind 0, and linkEverywhere adds
    // kind 3.
    QString templateName(int kind) const override { return templates.value(kind); }
    QString pdfLayout(int kind) const override { return pdf.value(kind); }
    QString startPage() const override { return start; }
    QString targetFolder() const override { return target; }
    qint32 firstPage() const override { return 1; }
    qint32 fontZoomSize() const override { return 10; }
    QWidget *gaugeOwner() const override { return nullptr; }

    QHash<QString, bool> on;
    QHash<QString, QString> selected, all;
    QHash<int, QString> templates, pdf;
    QString start, target;
    QStringList changes;
};

// Plan texts as the printing folder composes them, kept simple: lists come
// back as their ids, texts as stored, product lists as one product link.
class FakePlanPrinter : public framework::PlanPrinter {
public:
    // One request to print PDF files, with the arguments as they arrived; skin tells
    // PrintHautschutz from PrintPlan.
    struct PdfCall {
        QString layout, areas, path, kind;
        bool skin;
    };
    void PrintPlan(QWidget *, const QString &layout, qint32 &, const QString &areas, const QString &, bool, bool,
                   bool, bool, bool, bool, QString &exportPath, QString &exportKind, bool, QString &, bool &,
                   bool &) override
    {
        // Recorded before the files are written, so the request is on the list even if the folder
        // cannot be written to.
        pdfCalls.append({layout, areas, exportPath, exportKind, false});
        writePdfs(layout, areas, exportPath);
    }
    void PrintPlanDat(QWidget *, const QString &, qint32 &) override {}
    void PrintHautschutz(QWidget *, const QString &layout, qint32, const QString &areas, bool, QString &exportPath,
                         QString &exportKind) override
    {
        pdfCalls.append({layout, areas, exportPath, exportKind, true});
        writePdfs(layout, areas, exportPath);
    }
    // One file per area into the export folder by path, as the printer
    // writes its split copies.
    static void writePdfs(const QString &layout, const QString &areas, const QString &folder)
    {
        // The area list ends each id with a bar, so the empty piece after the last bar must be
        // skipped or it would yield a file for area 0.
        for (const QString &area : areas.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            // Layout "Plan A" with areas "000001|000002|" gives pla-s0001.pdf and pla-s0002.pdf:
            // three letters of the layout in lower case, then the id as a number padded to four
            // digits. Two layouts that share their first three letters write to the same names.
            QSaveFile file(QDir(folder).filePath(
                QStringLiteral("%1-s%2.pdf").arg(layout.left(3).toLower()).arg(area.toInt(), 4, 10, QLatin1Char('0'))));
            // The file appears under its final name at commit. If opening or writing fails,
            // nothing is left there and no error is raised, so a test notices it by the missing
            // file.
            if (file.open(QIODevice::WriteOnly) && file.write("%PDF-" + layout.toUtf8()) > 0)
                file.commit();
        }
    }
    QString GetMultiListOBJText(qint16, const QString &ids, const QString &) override { return objects.value(ids); }
    QString GetMultiListWannText(qint16, const QString &ids, const QString &) override
    {
        // The tilde in front is the mark that ElimDelim takes off: ids "0001|" give "~täglich
        // 0001|".
        return ids.isEmpty() ? QString() : QStringLiteral("~täglich ") + ids;
    }
    QString GetMultiPersonalListText(const QString &ids, QString &staff1, QString &, qint32) override
    {
        // Without ids of its own a plan line falls back to the staff text the caller passed in;
        // with ids the answer is fixed, whatever they are.
        return ids.isEmpty() ? staff1 : QStringLiteral("~Pflege");
    }
    // The product of record 1 through the installed export, as the
    // printing folder links products in HTML form.
    // With a product document set, its copy into the site and a link to
    // it, or its name alone when it was not copied, as the printing folder
    // links a product's document.
    QString GetMultiDESListText(const framework::PrintDialogChoices *dialog, const QString &list, int, bool) override
    {
        // The dialog is dereferenced further down, so a null one has to end here, as an empty
        // product list does.
        if (list.isEmpty() || !dialog)
            return QString();
        if (!productDocument.isEmpty()) {
            const QString name = QFileInfo(productDocument).fileName();
            bool copied = false;
            // Both the return value and the flag must be true before a link is made. The link
            // target is in lower case while the visible name keeps its spelling: "Info.PDF"
            // becomes ../produkte/info.pdf shown as Info.PDF. On a case-sensitive file system the
            // copy needs the lower-case name for the link to resolve.
            if (framework::HtmlExport::instance().CopyProductDocument(productDocument, copied) && copied)
                return PlanTextMarkers::Link(QStringLiteral("../produkte/") + name.toLower(), name);
            return name;
        }
        // The ids in the list are not looked at; any non-empty list leads to record 1. The text
        // comes from the installed export, so this calls back into the exporter that is asking.
        DBTOOLS::RecordsetPtr rs;
        if (!DBTOOLS::OpenRS(rs, QStringLiteral("SELECT * FROM MV_DESINFEKT WHERE DES_RECID = 1"), db::dbOpenSnapshot))
            return QString();
        return framework::HtmlExport::instance().GeneriereHTMLDesinfekt(*dialog, *rs);
    }
    QString GetMultiPerListText(const QString &ids) override { return ids; }
    // Takes off one leading tilde and leaves tildes further inside, as in "Zentral~OP", where they
    // are.
    QString ElimDelim(const QString &text) override { return text.startsWith(QLatin1Char('~')) ? text.mid(1) : text; }
    QString ElimZZ(const QString &text) override
    {
        return text.startsWith(QLatin1String("ZZ"), Qt::CaseInsensitive) ? text.mid(2) : text;
    }
    qint32 getnummer(qint32 n) override { return n == 0 ? 1 : n; }
    QString Textmaker(const framework::PrintDialogChoices &, QString &text, const QString &, qint32, qint32,
                      QString &, bool) override
    {
        // A text holding failingText meets a look-up that fails: told, and
        // counted as the printing folder counts it.
        if (!failingText.isEmpty() && text.contains(failingText)) {
            ++failedLookups;
            ui::MessageService::instance().show(QStringLiteral("Der Standardtext kann nicht gelesen werden."),
                                                QStringLiteral("Meravo"), ui::Critical);
        }
        // Returned unchanged even after a failed look-up, so the failure shows in the counter and
        // the message, not in the text.
        return text;
    }
    quint64 FailedLookups() const override { return failedLookups; }
    QString GetTextPart(db::Recordset &, const QString &kind) override { return kind; }
    QString GetHTMLLink(const framework::PrintDialogChoices &, QString &text, qint32, qint32, QString &) override
    {
        return text;
    }
    void ClearReportedLinks(const framework::PrintDialogChoices &) override { ++clears; }
    void DefineVariableStart() override {}
    void SetFormularName(const QString &) override {}
    void DefineCommonVariables(bool, qint32) override {}

    // Keyed by the id list exactly as it is passed, bar included: "0007|" is found, "0007" gives
    // an empty text.
    QHash<QString, QString> objects;
    QString productDocument;
    QString failingText;
    quint64 failedLookups = 0;
    QList<PdfCall> pdfCalls;
    int clears = 0;
};

// Logs each start and close, so a test can compare the two numbers after a run, whether it ended
// normally or by a break.
class BreakingProgress : public StammDruHTML::ExportProgress {
public:
    void start(QWidget *, const QString &caption, qint32 rows) override { starts.append({caption, rows}); }
    // False means break. With breakAt 3, rows 1 and 2 go on and row 3 and later ones stop; 0, the
    // default, lets every row pass.
    bool step(qint32 row) override { return breakAt <= 0 || row < breakAt; }
    void close(QWidget *) override { ++closes; }
    int breakAt = 0;
    QList<QPair<QString, qint32>> starts;
    int closes = 0;
};

// The page modes of the export: the page-break choice and the options that
// go with it.
struct PageMode {
    const char *name;
    const char *breakOn;
    // Written straight into the dialog's hash by usePageMode, after the page break has been
    // chosen.
    std::vector<std::pair<const char *, bool>> options;
};

// Options a mode does not list are off, because usePageMode clears its five options before it
// applies these. A new mode that needs another option must have it added to that clearing list
// too, or its value stays on when the mode changes within a test.
inline const std::vector<PageMode> &pageModes()
{
    static const std::vector<PageMode> modes = {
        {"NoPageBreaks", "NoSW", {}},
        {"PagePerArea", "StationSW", {{"StationNewDatei", true}}},
        {"PagePerAreaLongNames", "StationSW", {{"StationNewDatei", true}, {"LongName", true}}},
        {"AreasOnOnePageWithAnchors", "StationSW", {{"StationNewDatei", false}, {"StationNewSZ", true}}},
        {"PagePerAreaAndGroup", "GruppenSW", {{"GruppeNewDatei", true}}},
        {"PagePerAreaAndGroupLongNames", "GruppenSW", {{"GruppeNewDatei", true}, {"LongName", true}}},
        {"GroupsOnOnePageWithAnchors", "GruppenSW", {{"GruppeNewDatei", false}, {"GruppeNewSZ", true}}},
    };
    return modes;
}

// Tags of TABLE, TR, TD and A that close what is not open, or stay open.
inline QStringList unbalancedTags(const QString &page)
{
    QStringList found;
    // The word boundary keeps longer names out: without it "<abbr>" would count as an A and
    // "<track>" as a TR.
    static const QRegularExpression tag(QStringLiteral("<(/?)(table|tr|td|a)\\b[^>]*>"),
                                        QRegularExpression::CaseInsensitiveOption);
    // Each tag name has its own counter, so the numbers are compared and not the nesting:
    // "<td><a></td></a>" gives no finding.
    QHash<QString, int> depth;
    for (auto it = tag.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(2).toUpper();
        int &d = depth[name];
        if (m.captured(1).isEmpty()) {
            ++d;
        } else if (--d < 0) {
            found << QStringLiteral("</%1> at %2").arg(name).arg(m.capturedStart());
            // Back to zero so that one stray closing tag is reported once. For "</td><td></td>" a
            // counter left at -1 would reach 0 at the opening tag and -1 again at the last one,
            // giving a second finding for a correct pair.
            d = 0;
        }
    }
    for (auto it = depth.cbegin(); it != depth.cend(); ++it)
        if (it.value() > 0)
            found << QStringLiteral("%1 <%2> left open").arg(it.value()).arg(it.key());
    return found;
}

// Every href and src of a page that does not lead to a file of the site,
// and every anchor that lands nowhere.
inline QStringList brokenLinks(const QString &file, const QString &text)
{
    QStringList broken;
    static const QRegularExpression attribute(QStringLiteral("\\b(?:href|src|background)=[\"']([^\"']*)[\"']"),
                                              QRegularExpression::CaseInsensitiveOption);
    // Relative links are resolved against the page's own address, so "../merkblaetter/x.htm"
    // starts from the folder the page is in, and "#top" leads back to the page itself.
    const QUrl base = QUrl::fromLocalFile(file);
    for (auto it = attribute.globalMatch(text); it.hasNext();) {
        QString link = it.next().captured(1);
        // Undoes the HTML form of the ampersand before the link is read as an address;
        // "a&amp;b.htm" would otherwise be looked for under that literal name.
        link.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        if (link.isEmpty() || link == QLatin1String("#"))
            continue;
        const QUrl target = base.resolved(QUrl(link));
        // Web addresses and schemes such as javascript: end here, so a link of that kind counts as
        // broken even if it would work in a browser.
        if (!target.isLocalFile()) {
            broken << link + QStringLiteral(" (not a file of the site)");
            continue;
        }
        const QString path = target.toLocalFile();
        if (!QFileInfo(path).isFile()) {
            broken << link;
            continue;
        }
        const QString anchor = target.fragment(QUrl::FullyDecoded);
        if (!anchor.isEmpty()) {
            QFile f(path);
            // A file that exists but cannot be read gives an empty page, so its anchor is reported
            // as missing.
            const QString page = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
            // The fragment is decoded from its percent form and then escaped, to match how the
            // name stands in the attribute. The search is for upper-case NAME with double quotes;
            // an id attribute does not count as an anchor.
            if (!page.contains(QStringLiteral("NAME=\"") + VBTools::EscapeHtml(anchor) + QLatin1Char('"')))
                broken << link + QStringLiteral(" (anchor)");
        }
    }
    return broken;
}

// The fakes and the exporter are members installed by address, so they must be uninstalled before
// the fixture is destroyed.
class HtmlExportFixture : public FrameworkFixture {
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        for (const char *sub : {"vorlagen/menu", "symbole", "ziel", "htmlsym"})
            QDir(tmp.path()).mkpath(QLatin1String(sub));
        shell.setFolder(9, path("htmlsym/"));
        shell.setFolder(10, path("vorlagen/"));
        shell.setFolder(17, path("symbole/"));
        // Contains angle brackets, so a page that prints the name without escaping it ends up with
        // a foreign tag.
        shell.clinic.insert(QStringLiteral("BEZEICH"), QStringLiteral("Klinik <Nord>"));
        shell.clinic.insert(QStringLiteral("ORT"), QStringLiteral("Köln"));
        // Empties and refills the template and symbol folders. A test may call it again after
        // changing them; the target folder is not touched.
        fillSources();
        dialog.target = path("ziel/");
        dialog.templates.insert(0, QStringLiteral("BEISPIEL.MV4"));
        // Six-digit ids, each followed by a bar, for the two areas and two groups in schema().
        // listSelection returns these as long as a test selects nothing itself.
        dialog.all.insert(QStringLiteral("BereichList"), QStringLiteral("000001|000002|"));
        dialog.all.insert(QStringLiteral("Gruplist"), QStringLiteral("000001|000002|"));
        printer.objects.insert(QStringLiteral("0007|"), QStringLiteral("~Griff"));
        framework::PlanPrinter::install(&printer);
        framework::HtmlExport::install(&exporter);
        StammDruHTML::ExportProgress::install(&progress);
        ui::DocumentOpener::install(&opener);
        useDatabase(schema());
    }

    void TearDown() override
    {
        // The instances are taken out in reverse order of installation and before the base cleans
        // up, so nothing reaches a fake through an old pointer afterwards.
        ui::DocumentOpener::install(nullptr);
        StammDruHTML::ExportProgress::install(nullptr);
        framework::HtmlExport::install(nullptr);
        framework::PlanPrinter::install(nullptr);
        FrameworkFixture::TearDown();
    }

    // The template folder with the site's fixed files and the symbol folder,
    // as the installation brings them.
    void fillSources()
    {
        // QFile::copy does not overwrite an existing file, so without removing the folders first a
        // second call would keep whatever a test had changed or added.
        for (const char *sub : {"vorlagen", "symbole"})
            QDir(path(QLatin1String(sub))).removeRecursively();
        for (const char *sub : {"vorlagen/menu", "symbole"})
            QDir(tmp.path()).mkpath(QLatin1String(sub));
        const QDir resources(QStringLiteral(MERAVO_HTML_RESOURCES));
        // Lists the files of the top folder alone and does not descend, which is why menu is
        // copied by a loop of its own.
        for (const QString &name : resources.entryList(QDir::Files))
            QFile::copy(resources.filePath(name), path("vorlagen/") + name);
        for (const QString &name : QDir(resources.filePath(QStringLiteral("menu"))).entryList(QDir::Files))
            QFile::copy(resources.filePath(QStringLiteral("menu/") + name), path("vorlagen/menu/") + name);
        // The name matches the code of symbol 5, which belongs to object 7. The contents are mere
        // placeholders and not real images.
        writeFile(path("symbole/HAND.jpg"), "jpg");
        writeFile(path("symbole/logo.gif"), "gif");
    }

    // ASSERT_TRUE needs a function returning void and leaves just this function: the test is
    // marked as failed, but the caller carries on.
    static void writeFile(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Two areas with a hostile name, two groups, three plan lines.
    static QStringList schema()
    {
        return {
            "CREATE TABLE MV_GRUPPEN (GRP_TYP INTEGER PRIMARY KEY, GRP_RECID INTEGER, GRP_CODE TEXT, GRP_BEZEICH "
            "TEXT, GRP_GRUPPE INTEGER, GRP_POSITION INTEGER)",
            "CREATE TABLE MV_BEREICH (BA_RECID INTEGER PRIMARY KEY, BA_CODE TEXT, BA_BEZEICH TEXT, BA_TYP INTEGER, "
            "BA_PERSONAL TEXT, BA_PERSONAL2 TEXT, BA_NOPRINT INTEGER, BA_HAEUFIGKEIT0 TEXT, BA_HAEUFIGKEIT1 TEXT, "
            "BA_HAEUFIGKEIT2 TEXT, BA_HAEUFIGKEIT3 TEXT)",
            "CREATE TABLE MV_CHECKPOINT (CHE_RECID INTEGER PRIMARY KEY, CHE_CODE TEXT, CHE_BEZEICH TEXT, CHE_SYMBOL "
            "INTEGER, CHE_LINK TEXT)",
            "CREATE TABLE MV_SYMBOLE (SYM_RECID INTEGER PRIMARY KEY, SYM_CODE TEXT, SYM_BEZEICH TEXT)",
            "CREATE TABLE MV_STDTEXT (STD_RECID INTEGER PRIMARY KEY, STD_CODE TEXT, STD_BEZEICH TEXT, STD_TEXT TEXT, "
            "STD_RTFTEXT TEXT)",
            "CREATE TABLE MV_PLANUNG (PLA_RECID INTEGER PRIMARY KEY, PLA_ABLAUF INTEGER, PLA_OBJEKT INTEGER, "
            "PLA_OBJEKTEXT TEXT, PLA_HAEUFIGKEIT TEXT, PLA_PERSONAL TEXT, PLA_DESINFEKTION TEXT, PLA_HANDDES0 TEXT, "
            "PLA_HANDDES1 TEXT, PLA_HANDDES2 TEXT, PLA_WARUM TEXT, PLA_RTFWARUM TEXT, PLA_WIE TEXT, PLA_RTFWIE TEXT, "
            "PLA_ZEILENTYP INTEGER, PLA_HYGGUELTIGKEIT INTEGER, PLA_DESGUELTIGKEIT INTEGER, PLA_AUSGUELTIGKEIT "
            "INTEGER)",
            "CREATE TABLE MV_PLANRELA (PR_RECID INTEGER PRIMARY KEY, PR_PLAN INTEGER, PR_STATION INTEGER, PR_POSITION "
            "INTEGER, PR_GRUPPE INTEGER)",
            "CREATE TABLE MV_DESINFEKT (DES_RECID INTEGER PRIMARY KEY, DES_BEZEICH TEXT, DES_TEXT1 TEXT, DES_TEXT2 TEXT, "
            "DES_TEXT3 TEXT, DES_TEXT4 TEXT, DES_TEXT5 TEXT, DES_TEXT6 TEXT, DES_TEXT7 TEXT, DES_TEXT8 TEXT, DES_TEXT9 "
            "TEXT, DES_TEXT10 TEXT, DES_TEXT11 TEXT, DES_TEXT12 TEXT, DES_TEXT13 TEXT, DES_TEXT14 TEXT)",
            "INSERT INTO MV_DESINFEKT (DES_RECID, DES_BEZEICH, DES_TEXT1, DES_TEXT3) VALUES (1, 'Des <1>', 'Firma & "
            "Söhne', 'Zeile 1' || char(13) || char(10) || 'Zeile <2>')",
            "INSERT INTO MV_GRUPPEN VALUES (1, 1, 'G1', 'Hände', 201, 1)",
            "INSERT INTO MV_GRUPPEN VALUES (2, 2, 'G2', 'Flächen & Böden', 201, 2)",
            "INSERT INTO MV_BEREICH VALUES (1, 'A', 'Intensiv <b>3</b>', 1, 'Ärzte', '', 0, '', '', '', '')",
            "INSERT INTO MV_BEREICH VALUES (2, 'B', 'Zentral~OP', 1, '', '', 0, '', '', '', '')",
            "INSERT INTO MV_SYMBOLE VALUES (5, 'HAND', 'Hand')",
            "INSERT INTO MV_CHECKPOINT VALUES (7, 'O1', 'Hände \"sauber\" <script>x</script>', 5, '')",
            "INSERT INTO MV_CHECKPOINT VALUES (8, 'O2', 'Boden', 0, 'javascript:alert(1)')",
            "INSERT INTO MV_PLANUNG VALUES (1, 0, 7, '0007|', '0001|', '', '0001~0001\\', '', '', '', "
            "'Weil <wichtig>', '', 'Hände waschen & trocknen', '', 1, 1, 1, 1)",
            "INSERT INTO MV_PLANUNG VALUES (2, 0, 8, '', '', '0001|', '', '', '', '', 'Warum 2', '', 'Wie 2', '', "
            "0, 1, 0, 1)",
            "INSERT INTO MV_PLANUNG VALUES (3, 0, 8, '', '', '', '', '', '', '', 'Warum 3', '', 'Wie 3', '', 1, 1, 1, "
            "1)",
            "INSERT INTO MV_PLANRELA VALUES (1, 1, 1, 1, 1)",
            "INSERT INTO MV_PLANRELA VALUES (2, 2, 1, 2, 2)",
            "INSERT INTO MV_PLANRELA VALUES (3, 3, 2, 1, 2)",
        };
    }

    QList<Message> messages() const override
    {
        // Extends the base's messages instead of replacing them. Each added text carries its own
        // number and both placeholders, so a test can tell which message was shown.
        QList<Message> list = FrameworkFixture::messages();
        list.append({27340, 1, "MSG27340 [<VAR>|<VAR1>]"});
        list.append({27341, 1, "MSG27341 [<VAR>|<VAR1>]"});
        return list;
    }

    // The slash at the end matters: siteFiles cuts off exactly this length, and callers append
    // file names directly.
    QString root() const { return path("ziel/html-plan/"); }

    // A missing file and an empty one both give an empty string; siteFiles can tell them apart.
    static QString read(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Every file below the site root, relative and sorted.
    QStringList siteFiles() const
    {
        QStringList files;
        QDirIterator it(root(), QDir::Files, QDirIterator::Subdirectories);
        // Paths come out without a leading slash, such as merkblaetter/Blatt 1.pdf. Sorting is
        // needed because the iterator promises no order, and a root that does not exist gives an
        // empty list.
        while (it.hasNext())
            files << it.next().mid(root().size());
        files.sort();
        return files;
    }

    // Chooses the page mode: its break and its options, the others off.
    void usePageMode(const PageMode &mode)
    {
        // Needed even for the first mode of a test, since the fake dialog starts with
        // StationNewDatei and GruppeNewDatei on.
        for (const char *name : {"StationNewDatei", "StationNewSZ", "GruppeNewDatei", "GruppeNewSZ", "LongName"})
            dialog.on.insert(QLatin1String(name), false);
        // Goes through setOption so that the other two page breaks are switched off; the options
        // below are written directly and do not appear in the dialog's changes.
        dialog.setOption(QLatin1String(mode.breakOn), true);
        for (const auto &[name, value] : mode.options)
            dialog.on.insert(QLatin1String(name), value);
    }

    // Content that links across the site: a product on every row with
    // products, a document of the leaflet folder on an object, a leaflet page
    // and a product page in a plan text, leaflets published for area 1.
    void linkEverywhere(bool leafletLink = true)
    {
        // Changes the database and the target folder, so it belongs after SetUp and before run.
        // The blank in the file name makes the links to it prove their encoding.
        QDir().mkpath(root() + QStringLiteral("merkblaetter"));
        writeFile(root() + QStringLiteral("merkblaetter/Blatt 1.pdf"), "%PDF");
        exec(QStringLiteral("UPDATE MV_CHECKPOINT SET CHE_LINK = 'Blatt 1.pdf' WHERE CHE_RECID = 7"));
        // The printing folder turns a short leaflet name into a long one; the
        // fake printer does not, so long names go without that link.
        const QString leaflet =
            leafletLink ? PlanTextMarkers::Link(QStringLiteral("../merkblaetter/m0001.htm"), QStringLiteral("Merkblatt"))
                        : QStringLiteral("Merkblatt");
        exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_WIE = '%1' WHERE PLA_RECID = 3")
                 .arg(leaflet + QStringLiteral(" und ") +
                      PlanTextMarkers::Link(QStringLiteral("../produkte/pro1.htm"), QStringLiteral("Mittel"))));
        dialog.templates.insert(3, QStringLiteral("BEISPIEL.MV4"));
        dialog.all.insert(QStringLiteral("HTMLAnwTab"), QStringLiteral("000001|"));
    }

    static void exec(const QString &sql)
    {
        // On failure the statement itself is printed, which tells which of several changes went
        // wrong.
        ASSERT_TRUE(DBTOOLS::CurrentDB()->execute(sql)) << sql.toStdString();
    }

    // The fakes are not reset, so a second run in one test adds to the PDF calls, starts and
    // closes of the first and writes into the same target folder.
    void run()
    {
        // The option controls' state before the run, as the dialog offers it.
        exporter.PrintHTML(dialog);
    }

    FakeDialog dialog;
    FakePlanPrinter printer;
    BreakingProgress progress;
    ui::RecordingDocumentOpener opener;
    // Declared last and therefore destroyed first, while the dialog, the printer and the progress
    // still exist.
    StammDruHTML::HtmlSiteExport exporter;
};
