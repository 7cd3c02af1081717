// Publishing 500 plan pages (one per area, rich texts, no PDF copies) as a
// site, against the same row queries read through raw sqlite3 plus the same
// page bytes written the way ours replaces a site: as new files into a
// staging folder beside it, the old site's other files kept by second names,
// the staging folder exchanged with the site in one step and the old site
// removed; neither side flushes to disk. ratio = ours / baseline; expected
// about 2 (ours composes every page from its rows and templates). Both sides'
// 503 pages are compared byte for byte with the first publish's after the
// timed runs, and nothing of a staging folder may be left beside either
// site. The database is made by the program on a local disk, so in the
// write-ahead log; both sides read it in that mode with the same
// synchronous, or the run fails.
//
// memory: the peak resident size of a process that publishes 500 pages
// against one that publishes 50 (each in a process of its own);
// ratio = peak(500) / peak(50).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <cstdio>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/BenchJournal.h"
#include "bench/BenchMain.h"
#include "bench/BenchMemory.h"
#include "bench/BenchTiming.h"
#include "data/DBTOOLS.h"
#include "data/DataInitialize.h"
#include "framework/HtmlExport.h"
#include "html/StammDruHTML.h"
#include "platform/db/Engine.h"
#include "platform/db/JetRewriter.h"
#include "platform/db/SqliteBackend.h"
#include "platform/ui/DocumentOpener.h"
#include "platform/win/Environment.h"
#include "platform/win/PrivateProfile.h"
#include "util/ShellServices.h"
#include "util/VBToolsGlobals.h"

namespace {

constexpr int LinesPerArea = 8;

class BenchDialog : public framework::PrintDialogChoices {
public:
    bool option(const QString &name) const override
    {
        return name == QLatin1String("StationSW") || name == QLatin1String("StationNewDatei") ||
               name == QLatin1String("RTFchk") || name == QLatin1String("LinkChk") ||
               name == QLatin1String("nurText");
    }
    void setOption(const QString &, bool) override {}
    QString listSelection(const QString &name) const override { return allItems(name); }
    QString selectedItems(const QString &) const override { return QString(); }
    QString allItems(const QString &name) const override
    {
        return name == QLatin1String("BereichList") ? areas : name == QLatin1String("Gruplist") ? QStringLiteral("1|")
                                                                                                  : QString();
    }
    QString templateName(int kind) const override { return kind == 0 ? QStringLiteral("BEISPIEL.MV4") : QString(); }
    QString pdfLayout(int) const override { return QString(); }
    QString startPage() const override { return QString(); }
    QString targetFolder() const override { return target; }
    qint32 firstPage() const override { return 1; }
    qint32 fontZoomSize() const override { return 10; }
    QWidget *gaugeOwner() const override { return nullptr; }
    QString areas, target;
};

class NoProgress : public StammDruHTML::ExportProgress {
public:
    void start(QWidget *, const QString &, qint32) override {}
    bool step(qint32) override { return true; }
    void close(QWidget *) override {}
};

QString richText(int i)
{
    return QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs18 Schritt %1: \\b H\\'e4nde desinfizieren\\b0 , "
                          "danach \\i Fl\\'e4chen wischen\\i0  und trocknen lassen.\\par Einwirkzeit 30 s.\\par}")
        .arg(i);
}

struct Sandbox {
    QTemporaryDir dir;
    win::FakeEnvironment env;
    // A fixed clock: the pages carry the print date and time, and both
    // sides' pages are compared with the first publish's.
    win::FakeClock clock;
    util::ShellServices shell;
    BenchDialog dialog;
    NoProgress progress;
    ui::RecordingDocumentOpener opener;
    StammDruHTML::HtmlSiteExport exporter;
    QString dbFile;

    explicit Sandbox(int areas)
    {
        dir.setAutoRemove(qEnvironmentVariableIsEmpty("MERAVO_BENCH_KEEP"));
        const QString root = dir.path() + QLatin1Char('/');
        for (const char *sub : {"config", "prog", "db", "vorlagen/menu", "ziel", "sym"})
            QDir(root).mkpath(QLatin1String(sub));
        env.windowsDir = root + QStringLiteral("config/");
        env.programDir = root + QStringLiteral("prog/");
        win::Environment::install(&env);
        win::Clock::install(&clock);
        util::ShellServices::install(&shell);
        shell.setFolder(9, root + QStringLiteral("sym/"));
        shell.setFolder(10, root + QStringLiteral("vorlagen/"));
        shell.setFolder(17, root + QStringLiteral("sym/"));
        const QDir resources(QStringLiteral(MERAVO_SOURCE_DIR "/resources/html"));
        for (const QString &name : resources.entryList(QDir::Files))
            QFile::copy(resources.filePath(name), root + QStringLiteral("vorlagen/") + name);
        VBTools::InitGlobalValues(400);
        VBTools::SetGlobalValue(VBTools::GVEdition, vb::Variant(30));
        DBTOOLS::InitTabRegistry(400);
        DataInitialize::InitTabellen();
        db::setStatementRewriter(db::rewriteJetStatement);
        dbFile = root + QStringLiteral("db/Meravo.mdb");
        std::unique_ptr<db::Database> database = db::engine().workspace()->createDatabase(dbFile);
        database->execute(QStringLiteral("BEGIN"));
        for (const char *sql :
             {"CREATE TABLE MV_GRUPPEN (GRP_TYP INTEGER PRIMARY KEY, GRP_RECID INTEGER, GRP_BEZEICH TEXT, GRP_GRUPPE "
              "INTEGER, GRP_POSITION INTEGER)",
              "CREATE TABLE MV_BEREICH (BA_RECID INTEGER PRIMARY KEY, BA_BEZEICH TEXT, BA_TYP INTEGER, BA_PERSONAL TEXT, "
              "BA_PERSONAL2 TEXT, BA_NOPRINT INTEGER, BA_HAEUFIGKEIT0 TEXT, BA_HAEUFIGKEIT1 TEXT, BA_HAEUFIGKEIT2 TEXT, "
              "BA_HAEUFIGKEIT3 TEXT)",
              "CREATE TABLE MV_CHECKPOINT (CHE_RECID INTEGER PRIMARY KEY, CHE_BEZEICH TEXT, CHE_SYMBOL INTEGER, "
              "CHE_LINK TEXT)",
              "CREATE TABLE MV_PLANUNG (PLA_RECID INTEGER PRIMARY KEY, PLA_ABLAUF INTEGER, PLA_OBJEKT INTEGER, "
              "PLA_OBJEKTEXT TEXT, PLA_HAEUFIGKEIT TEXT, PLA_PERSONAL TEXT, PLA_DESINFEKTION TEXT, PLA_HANDDES0 TEXT, "
              "PLA_HANDDES1 TEXT, PLA_HANDDES2 TEXT, PLA_WARUM TEXT, PLA_RTFWARUM TEXT, PLA_WIE TEXT, PLA_RTFWIE TEXT, "
              "PLA_ZEILENTYP INTEGER, PLA_HYGGUELTIGKEIT INTEGER, PLA_DESGUELTIGKEIT INTEGER, PLA_AUSGUELTIGKEIT "
              "INTEGER)",
              "CREATE TABLE MV_PLANRELA (PR_RECID INTEGER PRIMARY KEY, PR_PLAN INTEGER, PR_STATION INTEGER, PR_POSITION "
              "INTEGER, PR_GRUPPE INTEGER)",
              "CREATE INDEX PR_ST ON MV_PLANRELA (PR_STATION)",
              "INSERT INTO MV_GRUPPEN VALUES (1, 1, 'Hände', 201, 1)",
              "INSERT INTO MV_CHECKPOINT VALUES (1, 'Waschbecken', 0, '')"})
            database->execute(QString::fromUtf8(sql));
        int plan = 0;
        for (int a = 1; a <= areas; ++a) {
            dialog.areas += QString::number(a).rightJustified(6, QLatin1Char('0')) + QLatin1Char('|');
            database->execute(QStringLiteral("INSERT INTO MV_BEREICH VALUES (%1, 'Station %2', 1, 'Pflege', '', 0, '', "
                                             "'', '', '')")
                                  .arg(a)
                                  .arg(a, 4, 10, QLatin1Char('0')));
            for (int l = 0; l < LinesPerArea; ++l) {
                ++plan;
                const QString rtf = richText(plan).replace(QLatin1Char('\''), QStringLiteral("''"));
                database->execute(QStringLiteral("INSERT INTO MV_PLANUNG VALUES (%1, 0, 1, '', '', '', '', '', '', '', "
                                                 "'Warum', '%2', 'Wie', '%2', 1, 1, 0, 0)")
                                      .arg(plan)
                                      .arg(rtf));
                database->execute(
                    QStringLiteral("INSERT INTO MV_PLANRELA VALUES (%1, %1, %2, %3, 1)").arg(plan).arg(a).arg(l));
            }
        }
        database->execute(QStringLiteral("COMMIT"));
        DBTOOLS::SetCurrentDB(std::move(database));
        dialog.target = root + QStringLiteral("ziel/");
        StammDruHTML::ExportProgress::install(&progress);
        ui::DocumentOpener::install(&opener);
        framework::HtmlExport::install(&exporter);
    }
    ~Sandbox()
    {
        framework::HtmlExport::install(nullptr);
        ui::DocumentOpener::install(nullptr);
        StammDruHTML::ExportProgress::install(nullptr);
        DBTOOLS::CloseDB();
        util::ShellServices::install(nullptr);
        win::Clock::install(nullptr);
        win::Environment::install(nullptr);
    }

    void publish() { exporter.PrintHTML(dialog); }
};

// Every entry of the old site `site` that the new one in `stage` lacks, by a
// second name (a folder made, a link copied as a link); true when all are.
bool keepOldEntries(const QString &site, const QString &stage)
{
    DIR *dir = ::opendir(QFile::encodeName(site).constData());
    if (!dir)
        return errno == ENOENT;
    bool ok = true;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QString from = site + QLatin1Char('/') + QFile::decodeName(name);
        const QString to = stage + QLatin1Char('/') + QFile::decodeName(name);
        const QByteArray target = QFile::encodeName(to), source = QFile::encodeName(from);
        struct stat st {};
        if (::lstat(source.constData(), &st) != 0) {
            ok = false;
            break;
        }
        if (S_ISDIR(st.st_mode)) {
            ok = (::mkdir(target.constData(), 0777) == 0 || errno == EEXIST) && keepOldEntries(from, to);
        } else if (::lstat(target.constData(), &st) != 0) {
            ok = errno == ENOENT && ::link(source.constData(), target.constData()) == 0;
        }
        if (!ok)
            break;
    }
    ::closedir(dir);
    return ok;
}

// Removes a folder and everything below it, links as links.
bool removeTree(const QByteArray &folder)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return false;
    bool ok = true;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = folder + '/' + name;
        if (::unlink(path.constData()) != 0)
            ok = (errno == EISDIR || errno == EPERM) && removeTree(path) && ok;
    }
    ::closedir(dir);
    return ::rmdir(folder.constData()) == 0 && ok;
}

// The baseline: every area's rows read through raw sqlite3 and the pages'
// bytes written by plain file writes. The text columns are declared with our
// collation, so the raw connection registers it; false when the rows could
// not be read. `journal`: that of its connection.
bool baseline(const QString &dbFile, int areas, const QList<QPair<QString, QByteArray>> &pages, const QString &out,
              benchjournal::Journal &journal)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(dbFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    db::registerJetExtensions(db);
    sqlite3_stmt *rows = nullptr;
    const int prepared = sqlite3_prepare_v2(db,
                       "SELECT CHE_LINK, GRP_BEZEICH, GRP_RECID, PLA_RTFWARUM, PLA_RTFWIE, PR_GRUPPE, PLA_ZEILENTYP, "
                       "PR_STATION, PLA_RECID, PLA_WARUM, PLA_WIE, CHE_BEZEICH, CHE_SYMBOL, BA_BEZEICH, BA_PERSONAL "
                       "FROM MV_GRUPPEN, MV_PLANUNG, MV_PLANRELA, MV_CHECKPOINT, MV_BEREICH WHERE PR_STATION IN (?) AND "
                       "PR_GRUPPE IN (1) AND PLA_RECID = PR_PLAN AND PLA_OBJEKT = CHE_RECID AND PR_GRUPPE = GRP_RECID "
                       "AND GRP_GRUPPE = 201 AND PR_STATION = BA_RECID AND PLA_HYGGUELTIGKEIT = 1 "
                       "ORDER BY BA_BEZEICH, GRP_POSITION, PR_POSITION",
                       -1, &rows, nullptr);
    if (prepared != SQLITE_OK) {
        fprintf(stderr, "baseline query: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return false;
    }
    qint64 bytes = 0;
    qint64 rowsRead = 0;
    for (int a = 1; a <= areas; ++a) {
        sqlite3_bind_int(rows, 1, a);
        while (sqlite3_step(rows) == SQLITE_ROW) {
            ++rowsRead;
            for (int c = 0; c < 15; ++c)
                bytes += sqlite3_column_bytes(rows, c) + (sqlite3_column_text(rows, c) ? 1 : 0);
        }
        sqlite3_reset(rows);
    }
    sqlite3_finalize(rows);
    journal = benchjournal::journalOf(db);
    sqlite3_close(db);
    benchmark::DoNotOptimize(bytes);
    if (rowsRead != qint64(areas) * LinesPerArea) {
        fprintf(stderr, "baseline read %lld rows\n", static_cast<long long>(rowsRead));
        return false;
    }
    // The same replacement as ours: the pages written as new files into a
    // staging folder beside the site, what the old site holds beyond them
    // kept by second names, the staging folder exchanged with the site in one
    // step and the old site removed.
    const QString site = QDir::cleanPath(out);
    const QString stage = site + QStringLiteral(".neu");
    QDir(stage).removeRecursively();
    QString madeFolder;
    for (const auto &[name, content] : pages) {
        const QString path = stage + QLatin1Char('/') + name;
        const QString folder = path.section(QLatin1Char('/'), 0, -2);
        if (folder != madeFolder && QDir().mkpath(folder))
            madeFolder = folder;
        const QByteArray file = QFile::encodeName(path);
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            fprintf(stderr, "baseline page %s: %s\n", file.constData(), strerror(errno));
            return false;
        }
        const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
        if (::close(fd) != 0 || !written) {
            fprintf(stderr, "baseline page %s not written\n", file.constData());
            return false;
        }
    }
    if (!keepOldEntries(site, stage)) {
        fprintf(stderr, "baseline: the old site's files not kept: %s\n", strerror(errno));
        return false;
    }
    const QByteArray from = QFile::encodeName(stage), to = QFile::encodeName(site);
    const bool exchanged = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0;
    if (!exchanged && (errno != ENOENT || ::rename(from.constData(), to.constData()) != 0)) {
        fprintf(stderr, "baseline: the site not put in place: %s\n", strerror(errno));
        return false;
    }
    if (exchanged && !removeTree(from)) {
        fprintf(stderr, "baseline: the old site not removed: %s\n", strerror(errno));
        return false;
    }
    return true;
}

// The pages below `folder` by their path relative to it.
QList<QPair<QString, QByteArray>> sitePages(const QString &folder)
{
    QList<QPair<QString, QByteArray>> pages;
    QDirIterator it(folder, {QStringLiteral("*.htm")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        pages.append({QDir(folder).relativeFilePath(f.fileName()), f.open(QIODevice::ReadOnly) ? f.readAll()
                                                                                                : QByteArray()});
    }
    std::sort(pages.begin(), pages.end());
    return pages;
}

// Why a side's pages differ from the reference; empty when they match.
QString differingPages(const QList<QPair<QString, QByteArray>> &reference, const QString &folder)
{
    const QList<QPair<QString, QByteArray>> pages = sitePages(folder);
    if (pages.size() != reference.size())
        return QStringLiteral("%1 pages instead of %2").arg(pages.size()).arg(reference.size());
    for (qsizetype i = 0; i < pages.size(); ++i)
        if (pages.at(i) != reference.at(i))
            return QStringLiteral("page %1 differs").arg(reference.at(i).first);
    return QString();
}

void Site500Pages(benchmark::State &state)
{
    constexpr int Areas = 500;
    // One page per area, the index, the menu and the start page.
    constexpr qsizetype SitePages = Areas + 3;
    Sandbox sandbox(Areas);
    sandbox.publish();
    const QList<QPair<QString, QByteArray>> pages = sitePages(sandbox.dialog.target);
    if (pages.size() != SitePages) {
        state.SkipWithError(QStringLiteral("our first publish wrote %1 pages").arg(pages.size()).toUtf8().constData());
        return;
    }
    OursAgainstBaseline timing;
    const QString out = sandbox.dir.path() + QStringLiteral("/base/");
    bool baselineDone = true;
    benchjournal::Journal baseJournal;
    for (auto _ : state)
        timing.run([&] { sandbox.publish(); },
                   [&] { baselineDone = baseline(sandbox.dbFile, Areas, pages, out, baseJournal) && baselineDone; });
    if (!baselineDone) {
        state.SkipWithError("the baseline could not read the rows or write the pages");
        return;
    }
    if (benchjournal::failsOnJournals(state, benchjournal::programJournal(), baseJournal, benchjournal::ProgramMode))
        return;
    for (const auto &[side, folder] : {std::pair{"ours", sandbox.dialog.target}, std::pair{"baseline", out}}) {
        QString differs = differingPages(pages, folder);
        // Ours stages inside its target folder, the baseline beside it.
        for (const QString &at : {folder, folder + QStringLiteral("/..")})
            for (const QString &name :
                 QDir(at).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
                if (name.endsWith(QLatin1String(".neu")) || name.startsWith(QLatin1String(".html-plan.")))
                    differs = QStringLiteral("a staging folder left: ") + name;
        if (!differs.isEmpty()) {
            state.SkipWithError((QLatin1String(side) + QStringLiteral(": ") + differs).toUtf8().constData());
            return;
        }
    }
    timing.report(state);
    state.counters["pages"] = double(pages.size());
}
BENCHMARK(Site500Pages)->Unit(benchmark::kMillisecond)->Iterations(3);

void PeakMemory500Against50(benchmark::State &state)
{
    qint64 big = 0, small = 0;
    for (auto _ : state) {
        big = PeakOfChildKb(QStringLiteral("--site-pages=500"));
        small = PeakOfChildKb(QStringLiteral("--site-pages=50"));
    }
    if (big <= 0 || small <= 0) {
        state.SkipWithError("a publishing child failed or wrote no pages");
        return;
    }
    state.counters["peak500_kb"] = double(big);
    state.counters["peak50_kb"] = double(small);
    state.counters["ratio"] = double(big) / double(small);
}
BENCHMARK(PeakMemory500Against50)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a.startsWith("--site-pages=")) {
            Sandbox sandbox(a.mid(13).toInt());
            sandbox.publish();
            if (sitePages(sandbox.dialog.target).isEmpty())
                return 1;
            printf("%lld\n", static_cast<long long>(PeakResidentKb()));
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    return benchmain::runAll(argc, argv);
}
