#include "shell/Install.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTextDocument>

#include "data/DBTOOLS.h"
#include "data/DataInitialize.h"
#include "data/DataSchema.h"
#include "data/SQLDefinition.h"
#include "framework/PrintStartService.h"
#include "platform/richtext/RtfWriter.h"
#include "platform/vb/Strings.h"
#include "platform/win/Environment.h"
#include "platform/win/Paths.h"
#include "platform/win/PrivateProfile.h"
#include "platform/win/WholeFile.h"
#include "shell/InstallUndo.h"
#include "shell/MeravoBASDatenbank.h"
#include "shell/Passwords.h"
#include "util/ShellServices.h"
#include "util/VBToolsGlobals.h"
#include "util/VBToolsProfile.h"

namespace shell {

namespace {

const qint16 ClinicTable = 1;
const qint16 StdTextTable = 19;
const qint16 UserTable = 54;
const qint16 ObjectTable = 201;
const qint16 PlanTable = 203;
const qint16 RelationTable = 210;

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

QString slash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// The folder and its missing parents, each made recorded for the undo.
bool makeFolder(InstallUndo &undo, const QString &folder, QString *error)
{
    QString why;
    if (undo.makePath(folder, &why))
        return true;
    return fail(error, QStringLiteral("%1 cannot be made: %2").arg(folder, why));
}

// Closes the database file the run wrote; a log that could not be moved
// into it (a full disk) fails the run.
bool closeWritten(const QString &file, QString *error)
{
    QString why;
    if (DBTOOLS::CloseDB(&why))
        return true;
    return fail(error, QStringLiteral("%1 was not written whole: %2").arg(file, why));
}

void reached(const InstallOptions &options, InstallStage stage)
{
    if (options.stageReached)
        options.stageReached(stage);
}

// The run's instants inside the making of a copy or database, told as stages.
void tellMoments(InstallUndo &undo, const InstallOptions &options)
{
    undo.onMoment([&options](InstallUndo::Moment m, const QString &) {
        switch (m) {
        case InstallUndo::Moment::CopyWritten:
            return reached(options, InstallStage::CopyWritten);
        case InstallUndo::Moment::ModeSet:
            return reached(options, InstallStage::CopyModeSet);
        case InstallUndo::Moment::Linked:
            return reached(options, InstallStage::Linked);
        case InstallUndo::Moment::Moved:
            return reached(options, InstallStage::Moved);
        }
    });
}

// Folders of a new installation: INI section, key, folder inside it.
struct FolderEntry {
    const char *section;
    const char *key;
    const char *sub;
};
const FolderEntry kFolders[] = {
    {"Directory", "Database", "db"},
    {"Directory", "HTMLSymbole", "html/symbole"},
    {"Directory", "Formular", "formulare"},
    {"Directory", "SYMBOLE", "symbole"},
    {"Directory", "HTMLini", "html/vorlagen"},
    {"Directory", "Produkte", "produkte"},
    {"Default Directory", "HTML-PLAN", "html/plan"},
};

// The project settings a new clinic record starts with.
QString defaultSetting()
{
    QString s;
    const QString E = QStringLiteral("EINSTELLUNGEN");
    const std::pair<const char *, const char *> values[] = {
        {"Hygieneplan", "1"},       {"Desinfektionsplan", "1"}, {"Protokolliste", "0"}, {"AUSHANG", "0"},
        {"LeerZeilenWeg", "1"},
        {"EDITFONT", "Arial"},      {"EDITFONTSIZE", "10"},     {"AlteVariablen", "0"}, {"Doppelt", "0"},
        {"SuchtabUnsichtbar", "0"}, {"BereichFilter", "0"},     {"Druckbest", "0"},     {"GefundenMelden", "1"},
        {"AutoCodeVerg", "1"},      {"NoLCase", "0"},           {"SetHTMLAnkermarke", "0"},
        {"SeekTabColorStyle", "1"},
    };
    for (const auto &[key, value] : values)
        VBTools::SetProfileValue(s, E, QLatin1String(key), vb::Variant(QString::fromUtf8(value)));
    // Every page kind gets its imprint set, each with the position and font
    // the print uses for a kind without one: a later save of the settings
    // form then moves no imprint.
    for (int kind = 0; kind < framework::ImprintKinds; ++kind) {
        const QString suffix = kind == 0 ? QString() : QString::number(kind);
        VBTools::SetProfileValue(s, E, QStringLiteral("CopyrightX") + suffix, vb::Variant(QStringLiteral("175")));
        VBTools::SetProfileValue(s, E, QStringLiteral("CopyrightY") + suffix, vb::Variant(QStringLiteral("175")));
        VBTools::SetProfileValue(s, E, QStringLiteral("CopyrightFont") + suffix, vb::Variant(framework::DefaultLLFontString));
    }
    VBTools::SetProfileValue(s, QStringLiteral("FUNCTION"), QStringLiteral("Multiclient"), vb::Variant(QString()));
    return s;
}

// The default HTML templates go into the system folder (the program folder)
// when missing there; a user's file of that name, in any letter case, stays.
void installDefaultTemplates(const QString &program)
{
    for (const char *name : {"Standard.vor", "Standard2.vor"}) {
        const QString target = program + QLatin1String(name);
        const QString source = program + QStringLiteral("vorlagen/") + QLatin1String(name);
        if (!QFileInfo::exists(win::findPathNoCase(target)) && QFileInfo::exists(source))
            QFile::copy(source, target);
    }
}

bool setClinicSetting(QString *error)
{
    SQLDefinition q;
    q.SQLRecordMode(DBTOOLS::PassThroughMode());
    q.SQLUpdate(vb::Variant(ClinicTable));
    q.SQLSet(QStringLiteral("SETTING"), vb::Variant(defaultSetting()));
    q.SQLWhere(QStringLiteral("KL_RECID > 0"));
    if (!DBTOOLS::ExecSQL(q.SQL(), DBTOOLS::PassThroughMode(), false, true))
        return fail(error, QStringLiteral("the clinic settings were not written: ") + DBTOOLS::GetLastErrorText());
    return true;
}

// The text of the installation's INI file. `server` is the profile section
// of a server installation (empty for a database file), with the role's
// scrambled password.
bool iniText(QString &text, const QString &folder, const QString &program, bool demo, const QString &secret,
             QString *error, const QString &server = QString(), const QString &current = QString())
{
    text.clear();
    QString section;
    for (const FolderEntry &f : kFolders) {
        if (section != QLatin1String(f.section)) {
            section = QLatin1String(f.section);
            text += QStringLiteral("[%1]\n").arg(section);
            if (section == QLatin1String("Directory"))
                text += QStringLiteral("system=%1\n").arg(program);
        }
        text += QStringLiteral("%1=%2\n").arg(QLatin1String(f.key), slash(folder + QLatin1String(f.sub)));
    }
    text += QStringLiteral("[Datenbank]\nAktuelle=%1\n")
                .arg(!current.isEmpty() ? current : demo ? QStringLiteral("Meravo50.mdb") : QStringLiteral("Meravo.mdb"));
    text += QStringLiteral("[Environment]\nLastUser=\n");
    if (demo) {
        // Every plan kind is published with the sample template and, as its
        // PDF copy, the shipped layout of that kind.
        static const char *const pdfLayouts[7] = {"HYGP0000.lst", "DESP0000.lst", "PSTD0000.lst", "ANWE0000.lst",
                                                  "HAUT0000.lst", "AUSP0000.lst", "AUFB0000.lst"};
        text += QStringLiteral("[HTML]\n");
        for (int i = 0; i < 7; ++i)
            text += QStringLiteral("FORMULAR%1=%2\nPDFFORMULAR%1=%3\n")
                        .arg(i)
                        .arg(i == 4 ? QStringLiteral("BEISPIEL.MH4") : QStringLiteral("BEISPIEL.MV4"),
                             QLatin1String(pdfLayouts[i]));
    }
    // The separators stand before each list entry, and the entries already
    // end in line breaks: none for objects, frequencies and staff. A product
    // and its concentration are parted by a blank (quoted, or the INI reader
    // trims it), products by a line break ("~").
    text += QStringLiteral("[TRENNER]\nDesinfektKonzentration=\" \"\nDesinfektDesinfekt=~\nObjekte=\nWann=\nPersonal=\n");
    if (!secret.isEmpty()) {
        const QString hash = Passwords::HashSecret(secret);
        if (hash.isEmpty())
            return fail(error, QStringLiteral("the maintenance secret could not be hashed"));
        text += QStringLiteral("[%1]\n%2=%3\n").arg(QLatin1String(Passwords::SecretSection),
                                                     QLatin1String(Passwords::SecretKey), hash);
    }
    text += server;
    return true;
}

// `ownerOnly` for a file that holds the role's scrambled password. Whole or
// not at all: a full disk fails the run with its reason.
bool writeTextFile(const QString &file, const QString &text, bool ownerOnly, QString *error)
{
    QString why;
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!win::writeWholeFile(file, text.toUtf8(), &why, ownerOnly ? owner : QFileDevice::Permissions()))
        return fail(error, QStringLiteral("%1 cannot be written: %2").arg(file, why));
    return true;
}

DataSchema::NewDatabase newDatabase(DataSchema::Kind kind, const QString &hash)
{
    DataSchema::NewDatabase options;
    options.kind = kind;
    options.supervisorPasswordHash = hash;
    return options;
}

// The tables and first rows in the empty database file `path`, which the
// undo made and recorded.
bool createDatabase(const QString &path, const DataSchema::Description &description, DataSchema::Kind kind,
                    const QString &hash, QString *error)
{
    std::unique_ptr<db::Database> database = db::engine().workspace(0)->openDatabase(path, 0, false);
    if (!database)
        return fail(error, QStringLiteral("%1 cannot be opened: %2").arg(path, db::engine().errors().description()));
    DBTOOLS::SetCurrentDB(std::move(database));
    if (!DataSchema::CreateSchema(description, newDatabase(kind, hash), true))
        return fail(error, DataSchema::LastError());
    const bool ok = setClinicSetting(error);
    return ok;
}

// The tables, indexes and first rows of a start database in the open server
// database, by the same steps as a new database file.
bool createOnServer(const DataSchema::Description &description, const QString &hash, QString *error)
{
    if (!DataSchema::CreateSchema(description, newDatabase(DataSchema::Kind::Start, hash), true))
        return fail(error, DataSchema::LastError());
    return setClinicSetting(error);
}

QString escapedRtf(const QString &plain)
{
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    doc.setPlainText(plain);
    return richtext::RtfWriter::write(&doc).replace(QLatin1Char('\''), QLatin1String("~~~"));
}

// A file that the install copies into the installation.
struct Copy {
    QString source;
    QString target;
};

// The published site's fixed files and sample templates, for the template
// folder; a missing source folder gives none.
QList<Copy> siteFiles(const QString &program, const QString &folder)
{
    QList<Copy> copies;
    const QString source = program + QStringLiteral("html/");
    const QString target = folder + QStringLiteral("html/vorlagen/");
    for (const QString &sub : {QString(), QStringLiteral("menu/")})
        for (const QString &name : QDir(source + sub).entryList(QDir::Files))
            copies.append({source + sub + name, target + sub + name});
    return copies;
}

// The demo's own pictures and documents (plain files only), for the
// installation's folders of the same names.
QList<Copy> demoFiles(const QString &demoFolder, const QString &folder)
{
    QList<Copy> copies;
    for (const QString &sub : {QStringLiteral("symbole/"), QStringLiteral("produkte/")})
        for (const QFileInfo &f : QDir(slash(demoFolder) + sub).entryInfoList(QDir::Files | QDir::NoSymLinks))
            copies.append({f.filePath(), folder + sub + f.fileName()});
    return copies;
}

bool copyAll(InstallUndo &undo, const QList<Copy> &copies, QString *error)
{
    for (const Copy &c : copies) {
        const QString into = QFileInfo(c.target).absolutePath();
        if (!makeFolder(undo, into, error))
            return false;
        if (!undo.copyFile(c.source, c.target, error))
            return false;
    }
    return true;
}

// Where the install puts its databases and samples.
QString startDatabaseIn(const QString &folder)
{
    return folder + QStringLiteral("db/Meravo.mdb");
}
QString dataDatabaseIn(const QString &folder)
{
    return folder + QStringLiteral("db/Meravo50.mdb");
}
QString samplesIn(const QString &folder)
{
    return folder + QStringLiteral("beispiele/");
}
QString sampleImportFile(const QString &samples)
{
    return samples + QStringLiteral("Desinfektionsmittel.txt");
}
QString sampleMakerDatabase(const QString &samples)
{
    return samples + QStringLiteral("daten/") + QLatin1String(MeravoBAS::HerstellerDB);
}

struct Row {
    QStringList values;
};

QString unescape(QString v)
{
    v.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
    return v;
}

bool isTextType(int type)
{
    return type == db::dbText || type == db::dbMemo;
}

vb::Variant typed(const QString &raw, int type)
{
    if (raw.isEmpty())
        return vb::Variant::null();
    if (isTextType(type))
        return vb::Variant(unescape(raw));
    bool ok = false;
    const qint64 whole = raw.toLongLong(&ok);
    if (ok)
        return whole >= -2147483648LL && whole <= 2147483647LL ? vb::Variant(qint32(whole)) : vb::Variant(double(whole));
    return vb::Variant(raw.toDouble());
}

bool exec(SQLDefinition &q, QString *error)
{
    if (DBTOOLS::ExecSQL(q.SQL(), DBTOOLS::PassThroughMode(), false, true))
        return true;
    return fail(error, DBTOOLS::GetLastErrorText() + QStringLiteral(": ") + q.SQL().left(200));
}

// Plan-to-area rows: one per area of each plan line, with the position and
// group of the line's first object.
bool writeRelations(QString *error)
{
    DBTOOLS::RecordsetPtr rs;
    const QString plans = DBTOOLS::GetTabName(PlanTable);
    const QString objects = DBTOOLS::GetTabName(ObjectTable);
    const QString sql = QStringLiteral("SELECT PLA_RECID, PLA_STATION, CHE_POSITION, CHE_GRUPPE FROM %1 LEFT JOIN %2 ON "
                                       "%1.PLA_OBJEKT = %2.CHE_RECID")
                            .arg(plans, objects);
    if (!DBTOOLS::OpenRS(rs, sql, db::dbOpenSnapshot, 0, true))
        return fail(error, DBTOOLS::GetLastErrorText());
    struct Rel {
        qint32 plan, area, position, group;
    };
    QList<Rel> rels;
    for (; rs && !rs->eof(); rs->moveNext()) {
        const QStringList areas = rs->value(1).toString().split(QLatin1Char('\\'), Qt::SkipEmptyParts);
        for (const QString &a : areas)
            rels.append({rs->value(0).toLong(), a.toInt(), rs->value(2).toLong(), rs->value(3).toLong()});
    }
    rs.reset();
    for (const Rel &r : rels) {
        SQLDefinition q;
        q.SQLRecordMode(DBTOOLS::PassThroughMode());
        q.SQLInsert(vb::Variant(RelationTable));
        q.SQLSet(QStringLiteral("PLAN"), vb::Variant(r.plan));
        q.SQLSet(QStringLiteral("STATION"), vb::Variant(r.area));
        q.SQLSet(QStringLiteral("POSITION"), vb::Variant(r.position));
        q.SQLSet(QStringLiteral("GRUPPE"), vb::Variant(r.group));
        if (!exec(q, error))
            return false;
    }
    return true;
}

// The rows of the file; with `only`, just those of that table.
bool loadRows(const QString &file, const DataSchema::Description &description, QString *error, qint16 only = 0)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("%1 cannot be read").arg(file));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    qint16 table = 0;
    QStringList columns;
    const DataSchema::Table *schema = nullptr;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines.at(n);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1Char('#')))
            continue;
        if (line.trimmed().isEmpty()) {
            table = 0;
            continue;
        }
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (table == 0) {
            if (fields.size() != 2 || fields.at(0) != QLatin1String("table"))
                return fail(error, QStringLiteral("%1, line %2: a block starts with a table line").arg(file).arg(n + 1));
            table = qint16(fields.at(1).toInt());
            schema = description.table(vb::Variant(table));
            if (!schema || DBTOOLS::GetTabName(table).isEmpty())
                return fail(error, QStringLiteral("%1, line %2: unknown table").arg(file).arg(n + 1));
            columns.clear();
            continue;
        }
        if (columns.isEmpty()) {
            const QString prefix = DBTOOLS::GetTabPrefix(table);
            for (const QString &c : fields) {
                if (!schema->column(prefix + c))
                    return fail(error, QStringLiteral("%1, line %2: unknown column %3").arg(file).arg(n + 1).arg(c));
                columns.append(c);
            }
            continue;
        }
        if (fields.size() != columns.size())
            return fail(error, QStringLiteral("%1, line %2: %3 values for %4 columns")
                                   .arg(file)
                                   .arg(n + 1)
                                   .arg(fields.size())
                                   .arg(columns.size()));
        if (only != 0 && table != only)
            continue;
        const QString prefix = DBTOOLS::GetTabPrefix(table);
        SQLDefinition q;
        q.SQLRecordMode(DBTOOLS::PassThroughMode());
        if (table == ClinicTable)
            q.SQLUpdate(vb::Variant(table));
        else
            q.SQLInsert(vb::Variant(table));
        for (qsizetype i = 0; i < columns.size(); ++i)
            q.SQLSet(columns.at(i), typed(fields.at(i), schema->column(prefix + columns.at(i))->type));
        if (table == PlanTable) {
            q.SQLSet(QStringLiteral("RTFWARUM"), vb::Variant(escapedRtf(unescape(fields.at(columns.indexOf(QStringLiteral("WARUM")))))));
            q.SQLSet(QStringLiteral("RTFWIE"), vb::Variant(escapedRtf(unescape(fields.at(columns.indexOf(QStringLiteral("WIE")))))));
        } else if (table == StdTextTable) {
            q.SQLSet(QStringLiteral("RTFTEXT"), vb::Variant(escapedRtf(unescape(fields.at(columns.indexOf(QStringLiteral("TEXT")))))));
        }
        if (table == ClinicTable)
            q.SQLWhere(QStringLiteral("KL_RECID > 0"));
        if (!exec(q, error))
            return false;
    }
    return true;
}

// What the demo user tries the imports with: a disinfectant import file in
// the shipped description's format and, in its folder "daten", a
// manufacturer's database of this program's format.
bool makeSamples(const QString &samples, const QString &demoFolder, const DataSchema::Description &description,
                 InstallUndo &undo, const InstallOptions &options, QString *error)
{
    if (!makeFolder(undo, samples + QStringLiteral("daten"), error))
        return false;
    if (!undo.copyFile(sampleImportFile(demoFolder), sampleImportFile(samples), error))
        return false;
    const QString maker = sampleMakerDatabase(samples);
    const bool made = undo.makeDatabase(
        maker,
        [&](const QString &at) {
            if (!createDatabase(at, description, DataSchema::Kind::Data, QString(), error) ||
                !loadRows(demoFolder + QStringLiteral("Hersteller.tsv"), description, error))
                return false;
            reached(options, InstallStage::Samples);
            return closeWritten(maker, error);
        },
        error);
    if (!made)
        DBTOOLS::CloseDB();
    return made;
}

// A database error text as the error list has it ("<time>: <reason>,
// <number>" per error, then the step) for one line of a tool: the reasons
// without the time, the step named apart.
QString plainDatabaseReason(const QString &text)
{
    static const QRegularExpression time(QStringLiteral("^\\d{1,2}\\.\\d{1,2}\\.\\d{2,4} \\d{1,2}:\\d{2}(:\\d{2})?: "));
    static const QRegularExpression numbered(QStringLiteral("^(.*), (-?\\d+)$"));
    QStringList reasons;
    QString step;
    for (const QString &part : QString(text).remove(time).split(QRegularExpression(QStringLiteral("[\r\n]+")))) {
        const QString p = part.trimmed();
        if (p.isEmpty())
            continue;
        const QRegularExpressionMatch m = numbered.match(p);
        if (m.hasMatch())
            reasons.append(QStringLiteral("%1 (error %2)").arg(m.captured(1).trimmed(), m.captured(2)));
        else
            step = p;
    }
    QString line = reasons.isEmpty() ? QStringLiteral("the database engine gave no reason") : reasons.join(QStringLiteral("; "));
    if (!step.isEmpty())
        line += QStringLiteral(", in the step %1").arg(step);
    return line;
}

// Every row of the file and the area relations, in one transaction.
bool loadDemo(const QString &file, const DataSchema::Description &description, QString *error)
{
    DBTOOLS::Transaction transaction;
    if (!transaction.started())
        return fail(error, DBTOOLS::GetLastErrorText());
    if (!loadRows(file, description, error) || !writeRelations(error))
        return false;
    // The commit's own reason: the roll-back after it reports one of its own.
    if (!transaction.commit())
        return fail(error, QStringLiteral("the demo data could not be stored: ") +
                               plainDatabaseReason(DBTOOLS::LastTransactionError()));
    return true;
}

// What every installation checks and reads before it writes anything.
struct Prepared {
    QString folder;   // ends in "/"
    QString iniFile;
    QString program;  // ends in "/"
    DataSchema::Description description;
};

QString shellWord(const QString &path);

// The record of a run: the INI file under a name of its own, which the
// program does not look for, with the files the run makes.
QString recordIn(const QString &folder)
{
    return slash(folder) + QStringLiteral("Meravo.INI.unfinished");
}
// Before its first file the run opens its record with the INI text; each
// folder and file is written to it, with what identifies it, as the run
// makes it.
bool startRecord(InstallUndo &undo, const Prepared &p, const QString &ini, bool ownerOnly, QString *error)
{
    return makeFolder(undo, p.folder, error) && undo.openRecord(recordIn(p.folder), p.folder, ini, ownerOnly, error);
}

QString listed(const QStringList &items)
{
    return items.isEmpty() ? QStringLiteral("none") : items.join(QStringLiteral("; "));
}

// A folder that an interrupted run left: the files the record proves that
// run made, what else is at its paths, and what makes the folder usable.
QString unfinishedRun(const Prepared &p, const QString &record)
{
    RecordReading reading;
    QString why;
    if (!readRecord(p.folder, record, false, reading, &why))
        return QStringLiteral("%1 holds what an interrupted run of meravo-install left (%2), and %3. It is no "
                              "installation; nothing was changed")
            .arg(p.folder, record, why);
    QStringList files;
    for (const QString &f : reading.proven + reading.stopped)
        if (!f.endsWith(QLatin1Char('/')))
            files.append(f.mid(p.folder.size()));
    QString text = QStringLiteral("%1 holds what an interrupted run of meravo-install left: it did not finish the "
                                  "installation, and %2 records what it made. Of the files that run made the folder "
                                  "holds %3. It is no installation; nothing was changed. To use the folder, remove "
                                  "exactly these files, the folders that run made and %2 (meravo-install %4 "
                                  "--remove-unfinished does that and nothing else), then install again; or choose "
                                  "another folder")
                       .arg(p.folder, record, files.isEmpty() ? QStringLiteral("none") : files.join(QStringLiteral(", ")),
                            shellWord(p.folder));
    if (!reading.stopped.isEmpty())
        text += QStringLiteral(". The run stopped while making %1, before the record could prove it the run's; as "
                               "it is still empty, it goes with the rest")
                    .arg(listed(reading.stopped));
    if (!reading.kept.isEmpty())
        text += QStringLiteral(". Found at the paths of the record and kept, as the record does not prove them "
                               "that run's: %1")
                    .arg(listed(reading.kept));
    if (!reading.refused.isEmpty())
        text += QStringLiteral(". Refused from the record, as it proves nothing there: %1").arg(listed(reading.refused));
    return text;
}

// False with the result to give (Kept when the INI file exists, else Failed).
bool prepare(const InstallOptions &options, Prepared &p, InstallResult &result, QString *error)
{
    result = InstallResult::Failed;
    p.folder = slash(QDir(options.folder).absolutePath());
    p.iniFile = InstallationIni(p.folder);
    // An INI file in place is written only by a run's last step: a record
    // beside it is checked with the installation.
    if (pathTaken(p.iniFile)) {
        result = InstallResult::Kept;
        return false;
    }
    const QString record = recordIn(p.folder);
    if (pathTaken(record))
        return fail(error, unfinishedRun(p, record));
    p.program = slash(QDir(options.programFolder).absolutePath());
    if (!QFileInfo::exists(p.program + QStringLiteral("language.mdb")))
        return fail(error, QStringLiteral("language.mdb is missing in the program folder %1").arg(p.program));
    QString why;
    if (!DataSchema::Load(p.program + QLatin1String(DataSchema::FileName), p.description, why))
        return fail(error, why);
    return true;
}

// Every file that an install in the prepared folder writes: the INI file,
// the databases with their companions, the samples and the copied files.
QStringList filesToWrite(const Prepared &p, const InstallOptions &options, bool server)
{
    QStringList files{p.iniFile};
    QStringList databases;
    if (!server)
        databases.append(startDatabaseIn(p.folder));
    if (options.demo) {
        if (!server)
            databases.append(dataDatabaseIn(p.folder));
        files << sampleImportFile(samplesIn(p.folder)) << InstallUndo::makingName(sampleImportFile(samplesIn(p.folder)));
        databases.append(sampleMakerDatabase(samplesIn(p.folder)));
    }
    for (const QString &d : databases)
        for (const QString &name : {d, InstallUndo::makingName(d)}) {
            files.append(name);
            for (const QString &suffix : InstallUndo::databaseCompanions())
                files.append(name + suffix);
        }
    QList<Copy> copies = siteFiles(p.program, p.folder);
    if (options.demo)
        copies += demoFiles(options.demoFolder, p.folder);
    for (const Copy &c : copies)
        files << c.target << InstallUndo::makingName(c.target);
    return files;
}

// The first few of `names`, and how many more there are.
QString firstNamed(const QStringList &names)
{
    const qsizetype shown = 5;
    QString named = names.mid(0, shown).join(QStringLiteral(", "));
    if (names.size() > shown)
        named += QStringLiteral(" and %1 more").arg(names.size() - shown);
    return named;
}

// A folder without an INI file that holds a file the install would write is
// refused before anything is written: its INI may have been moved away from
// an installation, or its databases copied in, and a run must never write
// over them nor remove them when it fails. Names are found in any letter
// case, as the program finds them.
bool refuseHeldFiles(const Prepared &p, const QStringList &files, QString *error)
{
    if (!QFileInfo(p.folder).isDir())
        return true;
    QStringList held;
    for (const QString &f : files) {
        const QString found = win::findPathNoCase(f);
        if (pathTaken(found))
            held.append(found);
    }
    if (held.isEmpty())
        return true;
    const QString named = firstNamed(held);
    // Files of an installation whose INI file was moved away, or another
    // program's: from here the two look alike.
    QString text = QStringLiteral("%1 holds no Meravo.INI but files that the installation writes (%2); nothing "
                                  "was changed. If they belong to an installation whose Meravo.INI was moved "
                                  "away, put that INI file back; otherwise choose another folder")
                       .arg(p.folder, named);
    // What the way out of an interrupted run kept, as it could not prove it
    // that run's, is named each: the user checks it and may remove it.
    QStringList unfinished;
    for (const QString &f : std::as_const(held))
        if (f.contains(QLatin1String(".unfinished")))
            unfinished.append(f);
    if (!unfinished.isEmpty())
        text += QStringLiteral(". An interrupted run of meravo-install was filling %1 under its own name when it "
                               "stopped, and its way out kept it, as it could not prove the content that run's; "
                               "check each, and once checked it may be removed")
                    .arg(unfinished.join(QStringLiteral(", ")));
    return fail(error, text);
}

// The folders the INI file names.
bool makeFolders(InstallUndo &undo, const QString &folder, QString *error)
{
    for (const FolderEntry &f : kFolders) {
        if (!makeFolder(undo, folder + QLatin1String(f.sub), error))
            return false;
    }
    return true;
}

// The site files in the installation's template folder.
bool copySiteFilesInto(InstallUndo &undo, const QString &folder, const QString &program, QString *error)
{
    const QString menu = folder + QStringLiteral("html/vorlagen/menu");
    if (!makeFolder(undo, menu, error))
        return false;
    return copyAll(undo, siteFiles(program, folder), error);
}

// The tables are registered as this edition names them.
void registerTables()
{
    DBTOOLS::CloseDB();
    VBTools::InitGlobalValues(400);
    VBTools::SetGlobalValue(VBTools::GVEdition, vb::Variant(qint32(30)));
    VBTools::SetGlobalValue(VBTools::GVProduktID, vb::Variant(qint32(30)));
    DBTOOLS::InitTabRegistry(400);
    DataInitialize::InitTabellen();
}

// The demo's pictures and documents in the installation's folders.
bool copyDemoFolders(InstallUndo &undo, const QString &folder, const QString &demoFolder, QString *error)
{
    return copyAll(undo, demoFiles(demoFolder, folder), error);
}

// A line of the INI file takes no line break, and the reader would cut a
// value at a ";", trim its blanks or strip matching quotes around it; a name
// starting with "{" would reach the driver braced, and psqlODBC keeps braces
// as part of a name.
bool plainIniValue(const QString &value)
{
    if (value.isEmpty() || value != value.trimmed() || value.startsWith(QLatin1Char('{')))
        return false;
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front())
        return false;
    for (const QChar c : value)
        if (c.category() == QChar::Other_Control || c == QLatin1Char(';'))
            return false;
    return true;
}

// A path as one word of a command line that the user may paste.
QString shellWord(const QString &path)
{
    static const QRegularExpression plainWord(QStringLiteral("^[A-Za-z0-9_./+@%:=,-]+$"));
    if (plainWord.match(path).hasMatch())
        return path;
    QString quoted = path;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString serverSection(const ServerInstallOptions &o)
{
    return QStringLiteral("[SQL Server]\nServertype=MSSERVER\nDSNName=%1\nUID=%2\nDataBaseName=%3\nServerPassword=%4\n")
        .arg(o.dataSource, o.user, o.database, DBTOOLS::EncodeText(o.serverPassword));
}

// The profile of the new INI file as the database runtime's while the
// install step works on the server; the previous state comes back after.
class ServerSession {
public:
    explicit ServerSession(const QString &iniFile) : m_previous(&util::ShellServices::instance())
    {
        m_services.iniFile = iniFile;
        util::ShellServices::install(&m_services);
        win::PrivateProfile::clearCache();
        DBTOOLS::CloseDB();
        DBTOOLS::ResetServerDefinition();
    }
    ~ServerSession()
    {
        DBTOOLS::SetOneChannel(false);
        DBTOOLS::CloseDB();
        DBTOOLS::SetServerDefinition(ServerDefinition());
        DBTOOLS::ResetServerDefinition();
        util::ShellServices::install(m_previous);
        win::PrivateProfile::clearCache();
    }
    ServerSession(const ServerSession &) = delete;
    ServerSession &operator=(const ServerSession &) = delete;

    bool open(const ServerInstallOptions &o, QString *error)
    {
        if (DBTOOLS::OpenDB(QString(), QString(), 0, true, false) && DBTOOLS::IsServer()) {
            DBTOOLS::SetOneChannel(true);
            return true;
        }
        QString why = DBTOOLS::GetDriverMessage();
        if (why.isEmpty())
            why = db::engine().errors().description().trimmed();
        DBTOOLS::CloseDB();
        // The driver gives one state for every failed connect, and the
        // server's text is in its own language: its reason is passed on.
        return fail(error, QStringLiteral("the database %1 cannot be opened through the data source %2 as the role "
                                          "%3: %4")
                               .arg(o.database, o.dataSource, o.user, why));
    }

private:
    util::ShellServices m_services;
    util::ShellServices *m_previous;
};

// The server profile that the installation's INI file names.
ServerInstallOptions serverProfileOf(const QString &ini)
{
    const QString section = QStringLiteral("SQL Server");
    ServerInstallOptions o;
    o.dataSource = win::PrivateProfile::readString(ini, section, QStringLiteral("DSNName"), QString());
    o.user = win::PrivateProfile::readString(ini, section, QStringLiteral("UID"), QString());
    o.database = win::PrivateProfile::readString(ini, section, QStringLiteral("DataBaseName"), QString());
    return o;
}

// Opens the server database of the installation `ini` with `password` in
// place of the stored one and runs `work` on it. The password is tried on a
// copy of the INI file, so the file itself stays as it is. False with the
// reason in `error`.
bool onServerWith(const QString &ini, const ServerInstallOptions &o, const QString &password,
                  const std::function<bool()> &work, QString *error)
{
    QTemporaryFile trial(ini + QStringLiteral(".XXXXXX"));
    QFile original(ini);
    if (!trial.open() || !original.open(QIODevice::ReadOnly) || trial.write(original.readAll()) < 0 ||
        !trial.flush())
        return fail(error, QStringLiteral("%1 cannot be copied for the check").arg(ini));
    trial.close();
    if (!win::PrivateProfile::writeString(trial.fileName(), QStringLiteral("SQL Server"),
                                          QStringLiteral("ServerPassword"), DBTOOLS::EncodeText(password)))
        return fail(error, QStringLiteral("%1 cannot be written").arg(trial.fileName()));
    registerTables();
    ServerSession session(trial.fileName());
    return session.open(o, error) && (!work || work());
}

// The names of `tables` that `present` lacks, by the registry's names.
QStringList lackedTables(const QStringList &present, std::initializer_list<qint16> tables)
{
    QStringList lacked;
    for (const qint16 t : tables)
        if (!present.contains(DBTOOLS::GetTabName(t), Qt::CaseInsensitive))
            lacked.append(DBTOOLS::GetTabName(t));
    return lacked;
}

// What a database file lacks: the file, its opening (with the engine's
// reason) or the tables; empty when it has them. `readOnly` false opens it as
// the program opens it.
QString databaseFileLacks(const QString &file, std::initializer_list<qint16> tables, bool readOnly = true)
{
    if (!QFileInfo(file).isFile())
        return QStringLiteral("the database %1").arg(file);
    std::unique_ptr<db::Database> d = db::engine().openDatabase(file, 0, readOnly);
    const QStringList present = d ? d->tableNames() : QStringList();
    const QString why = present.isEmpty() ? (d ? d->errors() : db::engine().errors()).description().trimmed() : QString();
    if (d)
        d->close();
    if (!d || !why.isEmpty())
        return QStringLiteral("a database %1 that opens (%2)")
            .arg(file, why.isEmpty() ? QStringLiteral("the engine gave no reason") : why);
    const QStringList lacked = lackedTables(present, tables);
    return lacked.isEmpty() ? QString()
                            : QStringLiteral("the tables %1 in the database %2").arg(lacked.join(QStringLiteral(", ")), file);
}

// What an installation lacks, and what would make it whole.
struct Lack {
    QString what;
    QString mend;
};

// Refuses the installation that is not whole: what it lacks and why, that
// its databases stay as they are, and what would make it whole. Nothing in
// a folder that holds databases is ever advised away.
InstallResult notWhole(const Prepared &p, const QList<Lack> &lacks, QString *error)
{
    QStringList what, mends;
    for (const Lack &l : lacks) {
        what.append(l.what);
        if (!mends.contains(l.mend))
            mends.append(l.mend);
    }
    // A folder without a database file is told as what it holds.
    bool databases = false;
    QDirIterator files(p.folder, {QStringLiteral("*.mdb")}, QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (!databases && files.hasNext())
        databases = !files.nextFileInfo().isSymLink();
    QStringList held;
    for (const QFileInfo &f : QDir(p.folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                                                QDir::System,
                                                            QDir::Name))
        held.append(f.fileName() + (f.isDir() && !f.isSymLink() ? QStringLiteral("/") : QString()));
    const QString left = databases ? QStringLiteral("the databases in %1 were left as they are").arg(p.folder)
                                   : QStringLiteral("%1 holds no database file, only %2, and was left as it is")
                                         .arg(p.folder, firstNamed(held));
    fail(error, QStringLiteral("%1 holds an installation that is not whole: %2. Nothing was changed: %3. To make it "
                               "whole, %4; or choose another folder for a new installation")
                    .arg(p.folder, what.join(QStringLiteral("; ")), left, mends.join(QStringLiteral("; "))));
    return InstallResult::Failed;
}

// What the databases of an installation on a database file lack.
QList<Lack> databaseFilesLack(const Prepared &p)
{
    const QString &ini = p.iniFile;
    const QFileInfo iniInfo(ini);
    // A copied or moved installation whose INI file still names the old
    // folder: its databases are the ones here.
    const bool here = QFileInfo(win::findPathNoCase(startDatabaseIn(p.folder))).isFile();
    const QString pointHere =
        QStringLiteral("point the paths of the section Directory in %1 at this folder (Database=%2db/, and the "
                       "other folders in %2)")
            .arg(ini, p.folder);
    const QString dbFolder =
        win::PrivateProfile::readString(ini, QStringLiteral("Directory"), QStringLiteral("Database"), QString()).trimmed();
    if (dbFolder.isEmpty()) {
        if (iniInfo.isSymLink())
            return {{QStringLiteral("%1 is a link to %2, which names no database folder (no key Database in a section "
                                    "Directory): it is no INI file of an installation")
                         .arg(ini, iniInfo.symLinkTarget()),
                     QStringLiteral("point the link %1 at the installation's INI file").arg(ini)}};
        return {{QStringLiteral("%1 names no database folder (key Database of the section Directory)").arg(ini),
                 here ? pointHere
                      : QStringLiteral("write the folder that holds the databases into %1 as the key Database of "
                                       "the section Directory")
                            .arg(ini)}};
    }
    if (!QFileInfo(slash(dbFolder)).isDir())
        return {{QStringLiteral("%1 names the database folder %2, which does not exist").arg(ini, slash(dbFolder)),
                 here ? pointHere
                      : QStringLiteral("make %1 reachable again (mount the disk that holds it), or point the paths "
                                       "of %2 at the folder that holds the databases")
                            .arg(slash(dbFolder), ini)}};
    const QString start = win::findPathNoCase(slash(dbFolder) + QStringLiteral("Meravo.mdb"));
    const QString current = win::findPathNoCase(
        slash(dbFolder) + win::PrivateProfile::readString(ini, QStringLiteral("Datenbank"), QStringLiteral("Aktuelle"),
                                                          QStringLiteral("Meravo50.mdb"))
                              .trimmed());
    // A workstation's installation whose INI file names another folder (a
    // share) that holds no database at all: that folder is readied for a
    // take-over, and the installation itself needs nothing.
    const bool ownFolder = QFileInfo(slash(dbFolder)).canonicalFilePath() ==
                           QFileInfo(slash(p.folder) + QStringLiteral("db/")).canonicalFilePath();
    const bool emptied = !ownFolder && !QFileInfo(start).exists() &&
                         QDir(slash(dbFolder)).entryList({QStringLiteral("*.mdb")}, QDir::Files | QDir::Hidden).isEmpty();
    const QString mend =
        emptied ? QStringLiteral("if %1 is the shared folder that an older installation is to be taken over into, "
                                 "this installation is set up for that already: keep it, and only name the older "
                                 "data database on the Aktuelle= line of %2 (its first start takes the older "
                                 "databases over); otherwise put back what it lacks from a backup")
                      .arg(slash(dbFolder), ini)
                : QStringLiteral("put back what it lacks from a backup of the installation");
    QList<Lack> lacks;
    for (const QString &lacked : {databaseFileLacks(start, {ClinicTable, UserTable}),
                                  current == start ? QString() : databaseFileLacks(current, {ClinicTable})}) {
        if (!lacked.isEmpty())
            lacks.append({QStringLiteral("it lacks %1").arg(lacked), mend});
    }
    return lacks;
}

// An installation found in the folder is kept only when it is whole: its INI
// file, a start database that opens and holds the clinic and user tables,
// and the data database that the INI file names. An older schema counts as
// whole (the program's upgrade adds what is missing). A server installation
// is checked on its server with the password `password` gives (the stored
// one when none), asked only then.
InstallResult existingInstallation(const Prepared &p, const std::function<QString()> &password,
                                   const std::function<void(const QString &)> &notice, QString *error)
{
    const QString &ini = p.iniFile;
    const QFileInfo iniInfo(ini);
    if (iniInfo.isSymLink() && !iniInfo.exists()) {
        const QString target = iniInfo.symLinkTarget();
        return notWhole(p,
                        {{QStringLiteral("%1 is a link to %2, which does not exist (a disk that is not mounted, or a "
                                         "file moved away)")
                              .arg(ini, target),
                          QStringLiteral("mount the disk that holds %1 again, or put the file back there").arg(target)}},
                        error);
    }
    registerTables();
    win::PrivateProfile::clearCache();
    const QString type = vb::UCase(
        win::PrivateProfile::readString(ini, QStringLiteral("SQL Server"), QStringLiteral("Servertype"), QString())
            .trimmed());
    QList<Lack> lacks;
    if (!type.isEmpty() && type != QLatin1String("0") && type != QLatin1String("MSACCESS")) {
        const ServerInstallOptions o = serverProfileOf(ini);
        const QString stored =
            DBTOOLS::DecodeText(win::PrivateProfile::readString(ini, QStringLiteral("SQL Server"),
                                                                QStringLiteral("ServerPassword"), QString()));
        const QString given = password ? password() : QString();
        const QString tried = given.isEmpty() ? stored : given;
        QStringList lacked;
        QString why;
        const bool opened = onServerWith(
            ini, o, tried,
            [&] {
                lacked = lackedTables(DBTOOLS::CurrentDB()->tableNames(), {ClinicTable, UserTable});
                return true;
            },
            &why);
        if (!opened) {
            // Whatever the reason, a typo and a password changed on the
            // server are the two that the administrator can mend here.
            fail(error, QStringLiteral("%1; the installation in %2 is left as it is. Check the password given; if the "
                                       "role's password was changed on the server, give the new one to the "
                                       "installation with: meravo-install %2 --update-server-password")
                            .arg(why, p.folder));
            return InstallResult::Failed;
        }
        if (!lacked.isEmpty())
            lacks.append({QStringLiteral("it lacks the tables %1 in the server database %2")
                              .arg(lacked.join(QStringLiteral(", ")), o.database),
                          QStringLiteral("put the tables back into %1 from a backup of that database").arg(o.database)});
        else if (tried != stored && notice)
            notice(QStringLiteral("the installation in %1 keeps its stored password of the role %2, which differs "
                                  "from the one given; to store the one given: meravo-install %1 "
                                  "--update-server-password")
                       .arg(p.folder, o.user));
    } else {
        lacks = databaseFilesLack(p);
    }
    if (lacks.isEmpty())
        return InstallResult::Kept;
    return notWhole(p, lacks, error);
}

// The last step of a run: each database file it made opens as the program
// opens it (a full disk leaves no room for what an open writes beside it).
// That is the run's last write to it: the record then holds its content.
bool databasesOpen(InstallUndo &undo, const QStringList &databases, const InstallOptions &options, QString *error)
{
    reached(options, InstallStage::LastStep);
    for (const QString &d : databases) {
        const QString lacks = databaseFileLacks(d, {ClinicTable}, false);
        if (!lacks.isEmpty())
            return fail(error, QStringLiteral("the new database %1 does not open as the program opens it: it lacks "
                                              "%2; the run was undone")
                                   .arg(d, lacks));
        if (!undo.noteFilled(d, error))
            return false;
    }
    return true;
}

// Then the INI file takes the record's place, and only now is the
// installation whole.
bool finishRun(InstallUndo &undo, const Prepared &p, const QString &ini, const InstallOptions &options, bool ownerOnly,
               QString *error)
{
    const QString record = recordIn(p.folder);
    const auto write = [&] {
        reached(options, InstallStage::BeforeIni);
        return writeTextFile(p.iniFile, ini, ownerOnly, error);
    };
    if (!undo.makeFile(p.iniFile, write, error))
        return false;
    reached(options, InstallStage::Ini);
    QFile recordFile(record);
    if (!recordFile.remove())
        return fail(error, QStringLiteral("%1 cannot be removed: %2").arg(record, recordFile.errorString()));
    return true;
}

// An installation in place is kept only when whole. A record beside its INI
// file was left by a run stopped after its last step had written the INI
// file: that run finished, and its record goes once the installation is found
// whole.
InstallResult installationInPlace(const Prepared &p, const std::function<QString()> &password,
                                  const std::function<void(const QString &)> &notice, QString *error)
{
    const InstallResult result = existingInstallation(p, password, notice, error);
    const QString record = recordIn(p.folder);
    if (!pathTaken(record))
        return result;
    if (result != InstallResult::Kept) {
        if (error)
            *error += QStringLiteral(". The record %1 of an earlier run was left as it is too").arg(record);
        return result;
    }
    const QFileInfo info(record);
    QFile file(record);
    if (info.isSymLink() || !info.isFile() || !file.remove()) {
        fail(error, QStringLiteral("%1 is a whole installation and is kept; %2, the record of an earlier run that "
                                   "finished, could not be removed: %3")
                        .arg(p.iniFile, record,
                             info.isSymLink() || !info.isFile() ? QStringLiteral("it is no plain file")
                                                                : file.errorString()));
        return InstallResult::Failed;
    }
    fail(error, QStringLiteral("the earlier run that left %1 had finished (its last step wrote %2), so the "
                               "installation is kept, and that record was removed")
                    .arg(record, p.iniFile));
    return InstallResult::Kept;
}

// The first value of a query on the open server database; Null on failure.
vb::Variant firstValue(const QString &sql)
{
    DBTOOLS::RecordsetPtr rs;
    if (!DBTOOLS::OpenRS(rs, sql, db::dbOpenSnapshot, DBTOOLS::PassThroughMode(), true) || !rs || rs->eof())
        return vb::Variant::null();
    return rs->value(0);
}

// Installs on one server database take turns, so that one sees the other's
// creation whole: a lock of the server, held by the connection until it ends.
const char *const kInstallLock = "1296388673";

bool waitForOtherInstalls(const ServerInstallOptions &o, QString *error)
{
    const QString lock = QLatin1String(kInstallLock);
    const vb::Variant free =
        firstValue(QStringLiteral("SELECT CASE WHEN pg_try_advisory_lock(%1) THEN 1 ELSE 0 END").arg(lock));
    if (!free.isNull() && free.toLong() == 0) {
        if (o.notice)
            o.notice(QStringLiteral("another installation is working on the database %1; waiting for it")
                         .arg(o.database));
        if (firstValue(QStringLiteral("SELECT COUNT(*) FROM (SELECT pg_advisory_lock(%1)) AS l").arg(lock)).isNull())
            return fail(error, QStringLiteral("the database %1 could not be locked for the installation: %2")
                                   .arg(o.database, DBTOOLS::GetLastErrorText().trimmed()));
    } else if (free.isNull()) {
        return fail(error, QStringLiteral("the database %1 could not be locked for the installation: %2")
                               .arg(o.database, DBTOOLS::GetLastErrorText().trimmed()));
    }
    return true;
}

enum class ServerState { Empty, Filled, Refused };

// What the open server database holds, read without writing anything.
ServerState inspectServer(const ServerInstallOptions &o, QString *error)
{
    // In PostgreSQL 15 only the owner of a database may create tables in
    // its schema "public".
    const vb::Variant owns = firstValue(QStringLiteral(
        "SELECT COUNT(*) FROM pg_catalog.pg_database d JOIN pg_catalog.pg_roles r ON r.oid = d.datdba "
        "WHERE d.datname = current_database() AND r.rolname = current_user"));
    if (owns.isNull()) {
        fail(error, QStringLiteral("the owner of the database %1 cannot be read: %2")
                        .arg(o.database, DBTOOLS::GetLastErrorText().trimmed()));
        return ServerState::Refused;
    }
    if (owns.toLong() != 1) {
        fail(error, QStringLiteral("the role %1 does not own the database %2; make it the owner "
                                   "(ALTER DATABASE %2 OWNER TO %1)")
                        .arg(o.user, o.database));
        return ServerState::Refused;
    }
    const QStringList tables = DBTOOLS::CurrentDB()->tableNames();
    if (tables.isEmpty())
        return ServerState::Empty;
    const QString clinic = DBTOOLS::GetTabName(ClinicTable);
    if (!tables.contains(clinic, Qt::CaseInsensitive)) {
        fail(error, QStringLiteral("the database %1 holds tables of another program (no %2); "
                                   "give the program a database of its own")
                        .arg(o.database, clinic));
        return ServerState::Refused;
    }
    const vb::Variant version = firstValue(QStringLiteral("SELECT MAX(KL_DBVERSION) FROM ") + clinic);
    if (version.isNull()) {
        fail(error, QStringLiteral("the database %1 holds no clinic record").arg(o.database));
        return ServerState::Refused;
    }
    if (vb::Val(version.toString()) > DataSchema::CurrentVersion) {
        fail(error, QStringLiteral("the database %1 has the schema version %2, newer than this program's %3; "
                                   "install the newer program")
                        .arg(o.database)
                        .arg(vb::Val(version.toString()))
                        .arg(DataSchema::CurrentVersion));
        return ServerState::Refused;
    }
    return ServerState::Filled;
}

// Runs `work` in one transaction on the channel of the program's statements;
// a failure rolls all of it back.
template <typename Work>
bool inOneTransaction(Work work, QString *error)
{
    const int options = DBTOOLS::PassThroughMode();
    if (!DBTOOLS::DBBeginTrans(options, true))
        return fail(error, DBTOOLS::GetLastErrorText());
    if (!work()) {
        DBTOOLS::DBRollback(options, true);
        return false;
    }
    if (!DBTOOLS::DBCommitTrans(options, true)) {
        const QString why = DBTOOLS::GetLastErrorText();
        DBTOOLS::DBRollback(options, true);
        return fail(error, why);
    }
    return true;
}

}  // namespace

QString InstallationIni(const QString &folder)
{
    const QString dir = slash(QDir(folder).absolutePath());
    const QString ini = dir + QStringLiteral("Meravo.INI");
    // Only the file's name is looked up in any case: a folder whose name
    // differs in case is another folder.
    return QFileInfo(dir).isDir() ? win::findPathNoCase(ini) : ini;
}

QString UnfinishedInstallRecord(const QString &folder)
{
    const QString record = recordIn(QDir(folder).absolutePath());
    return pathTaken(record) ? record : QString();
}

bool RemoveUnfinishedInstall(const QString &folder, QStringList *removed, QStringList *kept, QString *error)
{
    const QString dir = slash(QDir(folder).absolutePath());
    const QString record = recordIn(dir);
    if (!pathTaken(record))
        return fail(error, QStringLiteral("%1 holds no record of an interrupted run (%2); nothing was changed")
                               .arg(dir, record));
    const QString ini = InstallationIni(dir);
    if (pathTaken(ini))
        return fail(error, QStringLiteral("%1 is in place, so the run that left %2 reached its last step; nothing was "
                                          "removed. Run meravo-install %3 to check the installation: when it is "
                                          "whole, that run keeps it and removes the record")
                               .arg(ini, record, shellWord(dir)));
    DBTOOLS::CloseDB();
    RecordReading reading;
    const bool done = readRecord(dir, record, true, reading, error);
    if (removed)
        *removed = reading.removed;
    if (kept)
        *kept = reading.kept + reading.refused;
    return done;
}

QString DemoSupervisorPassword()
{
    return QStringLiteral("QUORTA");
}

bool LoadDemoData(const QString &file, QString *error)
{
    DataSchema::Description description;
    QString why;
    if (!DataSchema::Load(DataSchema::DefaultFile(), description, why))
        return fail(error, why);
    return loadDemo(file, description, error);
}

InstallResult Install(const InstallOptions &options, QString *error)
{
    Prepared p;
    InstallResult result;
    if (!prepare(options, p, result, error))
        return result == InstallResult::Kept ? installationInPlace(p, {}, {}, error) : result;
    const QString &folder = p.folder;
    const DataSchema::Description &description = p.description;
    QString ini;
    if (!refuseHeldFiles(p, filesToWrite(p, options, false), error) ||
        !iniText(ini, folder, p.program, options.demo, options.maintenanceSecret, error))
        return InstallResult::Failed;
    // Asked only for a folder that the run takes.
    const QString password = !options.supervisorPassword.isEmpty() || !options.askSupervisorPassword
                                 ? options.supervisorPassword
                                 : options.askSupervisorPassword();
    if (password.trimmed().isEmpty()) {
        if (error && error->isEmpty())
            *error = QStringLiteral("SUPERVISOR needs a first password");
        return InstallResult::Failed;
    }
    const QString hash = Passwords::Hash(password);
    if (hash.isEmpty()) {
        fail(error, QStringLiteral("the password could not be hashed"));
        return InstallResult::Failed;
    }

    InstallUndo undo;
    undo.onEmptyFileMade([&](const QString &) { reached(options, InstallStage::FileMade); });
    undo.onUnrecorded([&](const QString &) { reached(options, InstallStage::Unrecorded); });
    tellMoments(undo, options);
    if (!startRecord(undo, p, ini, false, error) || !makeFolders(undo, folder, error) ||
        !copySiteFilesInto(undo, folder, p.program, error))
        return InstallResult::Failed;
    reached(options, InstallStage::Files);

    registerTables();
    const QString start = startDatabaseIn(folder);
    // The demo clinic's address is the start database's clinic record too.
    const QString demoFile = slash(options.demoFolder) + QStringLiteral("Demo.tsv");
    const bool startMade = undo.makeDatabase(
        start,
        [&](const QString &at) {
            if (!createDatabase(at, description, DataSchema::Kind::Start, hash, error) ||
                (options.demo && !loadRows(demoFile, description, error, ClinicTable)))
                return false;
            reached(options, InstallStage::StartDatabase);
            return closeWritten(start, error);
        },
        error);
    if (!startMade)
        return InstallResult::Failed;
    QStringList databases{start};

    if (options.demo) {
        const QString data = dataDatabaseIn(folder);
        const bool dataMade = undo.makeDatabase(
            data,
            [&](const QString &at) {
                if (!createDatabase(at, description, DataSchema::Kind::Data, QString(), error) ||
                    !loadDemo(demoFile, description, error))
                    return false;
                reached(options, InstallStage::DataDatabase);
                return closeWritten(data, error);
            },
            error);
        if (!dataMade || !copyDemoFolders(undo, folder, options.demoFolder, error))
            return InstallResult::Failed;
        reached(options, InstallStage::DemoFiles);
        if (!makeSamples(samplesIn(folder), slash(options.demoFolder), description, undo, options, error))
            return InstallResult::Failed;
        databases << data << sampleMakerDatabase(samplesIn(folder));
    }
    if (!databasesOpen(undo, databases, options, error) || !finishRun(undo, p, ini, options, false, error))
        return InstallResult::Failed;
    installDefaultTemplates(p.program);
    undo.keep();
    return InstallResult::Made;
}

InstallResult InstallServer(const ServerInstallOptions &o, QString *error)
{
    Prepared p;
    InstallResult result;
    const auto rolePassword = [&o] {
        return !o.serverPassword.isEmpty() || !o.askServerPassword ? o.serverPassword : o.askServerPassword();
    };
    if (!prepare(o.base, p, result, error))
        return result == InstallResult::Kept ? installationInPlace(p, rolePassword, o.notice, error) : result;
    for (const auto &[value, what] : {std::pair(o.dataSource, "data source"), std::pair(o.database, "database"),
                                      std::pair(o.user, "role")}) {
        if (!plainIniValue(value)) {
            fail(error, QStringLiteral("the %1 name \"%2\" cannot be used: a name must not be empty, hold a \";\" or a "
                                       "control character, start with \"{\", start or end with a blank or stand in "
                                       "quotes")
                            .arg(QLatin1String(what), value));
            return InstallResult::Failed;
        }
    }
    if (!refuseHeldFiles(p, filesToWrite(p, o.base, true), error))
        return InstallResult::Failed;
    ServerInstallOptions withPassword = o;
    withPassword.serverPassword = rolePassword();
    if (withPassword.serverPassword.isEmpty()) {
        fail(error, QStringLiteral("the role %1 needs its password").arg(o.user));
        return InstallResult::Failed;
    }
    QString ini;
    if (!iniText(ini, p.folder, p.program, o.base.demo, o.base.maintenanceSecret, error, serverSection(withPassword),
                 o.database))
        return InstallResult::Failed;

    InstallUndo undo;
    undo.onEmptyFileMade([&](const QString &) { reached(o.base, InstallStage::FileMade); });
    undo.onUnrecorded([&](const QString &) { reached(o.base, InstallStage::Unrecorded); });
    tellMoments(undo, o.base);
    if (!startRecord(undo, p, ini, true, error) || !makeFolders(undo, p.folder, error) ||
        !copySiteFilesInto(undo, p.folder, p.program, error))
        return InstallResult::Failed;
    reached(o.base, InstallStage::Files);

    registerTables();
    QStringList databases;
    if (o.base.demo) {
        // The demo's files and the sample manufacturer's database (a
        // database file) are made and opened again before the server
        // database is touched, so that only the INI file is written after
        // the server's commit.
        DBTOOLS::SetServerType(ServerType::Jet);
        bool samples = copyDemoFolders(undo, p.folder, o.base.demoFolder, error);
        if (samples) {
            reached(o.base, InstallStage::DemoFiles);
            samples = makeSamples(samplesIn(p.folder), slash(o.base.demoFolder), p.description, undo, o.base, error);
        }
        DBTOOLS::CloseDB();
        DBTOOLS::SetServerDefinition(ServerDefinition());
        DBTOOLS::ResetServerDefinition();
        if (!samples)
            return InstallResult::Failed;
        databases.append(sampleMakerDatabase(samplesIn(p.folder)));
    }
    if (!databasesOpen(undo, databases, o.base, error))
        return InstallResult::Failed;
    reached(o.base, InstallStage::Server);
    bool created = false;
    {
        // The connection reads the record as it reads the INI file.
        ServerSession session(recordIn(p.folder));
        if (!session.open(withPassword, error) || !waitForOtherInstalls(o, error))
            return InstallResult::Failed;
        const ServerState state = inspectServer(o, error);
        if (state == ServerState::Refused)
            return InstallResult::Failed;
        if (state == ServerState::Empty) {
            const QString password = o.supervisorPassword ? o.supervisorPassword() : QString();
            if (password.trimmed().isEmpty()) {
                if (error && error->isEmpty())
                    *error = QStringLiteral("SUPERVISOR needs a first password for the new server database");
                return InstallResult::Failed;
            }
            const QString hash = Passwords::Hash(password);
            if (hash.isEmpty()) {
                fail(error, QStringLiteral("the password could not be hashed"));
                return InstallResult::Failed;
            }
            // On a server the start and data database are one: the demo
            // clinic goes into the same transaction as the tables.
            const QString demoFile = slash(o.base.demoFolder) + QStringLiteral("Demo.tsv");
            const bool made = inOneTransaction(
                [&] {
                    return createOnServer(p.description, hash, error) &&
                           (!o.base.demo || (loadRows(demoFile, p.description, error) && writeRelations(error)));
                },
                error);
            if (!made)
                return InstallResult::Failed;
            created = true;
        }
    }
    if (!finishRun(undo, p, ini, o.base, true, error))
        return InstallResult::Failed;
    installDefaultTemplates(p.program);
    undo.keep();
    return created ? InstallResult::Made : InstallResult::Joined;
}

QString LinkUserIni(const QString &iniFile, const QString &windowsFolder)
{
    const QString target = QFileInfo(iniFile).absoluteFilePath();
    const QString link = slash(windowsFolder) + QStringLiteral("Meravo.INI");
    const QString found = win::findPathNoCase(link);
    const QFileInfo there(found);
    const QString start = QStringLiteral("meravo .INI=") + shellWord(target);
    const QString plain = QStringLiteral("the program started as plain \"meravo\" opens this installation");
    if (there.isSymLink() && !there.exists()) {
        // The installation it named is gone, or lies on a disk that is not
        // mounted now: the new link takes its place, and the old one can be
        // had back.
        const QString old = there.symLinkTarget();
        if (!QFile::remove(found) || !QFile::link(target, found))
            return QStringLiteral("%1 names %2, which does not exist, and could not be replaced; start this "
                                  "installation with: %3")
                .arg(found, old, start);
        return QStringLiteral("replaced the link %1, whose target %2 does not exist, by a link to %3: %4; to restore "
                              "the old link: ln -sf %5 %6")
            .arg(found, old, target, plain, shellWord(old), shellWord(found));
    }
    if (there.exists() || there.isSymLink()) {
        if (there.canonicalFilePath() == QFileInfo(target).canonicalFilePath())
            return QStringLiteral("%1 links this installation already: %2").arg(found, plain);
        const QString where = there.isSymLink()
                                  ? QStringLiteral("it points to %1").arg(there.canonicalFilePath())
                                  : QStringLiteral("it is the INI file of an installation of its own");
        return QStringLiteral("%1 is left as it is: %2. To make plain \"meravo\" open this installation instead "
                              "(the old file kept beside it): ln -s --backup=numbered %3 %4; or start this "
                              "installation with: %5")
            .arg(found, where, shellWord(target), shellWord(found), start);
    }
    if (!QDir().mkpath(windowsFolder) || !QFile::link(target, link))
        return QStringLiteral("%1 could not be made; start this installation with: %2").arg(link, start);
    return QStringLiteral("linked %1 to %2: %3").arg(link, target, plain);
}

bool UpdateServerPassword(const QString &folder, const QString &password, QString *error)
{
    const QString dir = slash(QDir(folder).absolutePath());
    const QString ini = InstallationIni(dir);
    if (!QFileInfo::exists(ini))
        return fail(error, QStringLiteral("there is no installation in %1 (no Meravo.INI)").arg(dir));
    const QString section = QStringLiteral("SQL Server");
    const ServerInstallOptions o = serverProfileOf(ini);
    const QString stored = win::PrivateProfile::readString(ini, section, QStringLiteral("ServerPassword"), QString());
    if (o.dataSource.isEmpty() || stored.isEmpty())
        return fail(error, QStringLiteral("the installation in %1 is not one on a database server").arg(dir));
    if (password.isEmpty())
        return fail(error, QStringLiteral("the role %1 needs its password").arg(o.user));

    // The file itself changes only when the server took the new password.
    if (!onServerWith(ini, o, password, {}, error)) {
        if (error)
            *error += QStringLiteral("; %1 was left as it is. Check the password given: it must be the one the "
                                     "role has on the server now")
                          .arg(ini);
        return false;
    }
    if (!win::PrivateProfile::writeString(ini, section, QStringLiteral("ServerPassword"), DBTOOLS::EncodeText(password)))
        return fail(error, QStringLiteral("%1 cannot be written").arg(ini));
    return true;
}

}  // namespace shell
