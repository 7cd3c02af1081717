/*
 * Imports disinfectant records from a delimited text file into table 202.
 * ImportDesinfektionsmittel asks for the file and ImportiereDatei does the work: it reads the
 * head, finds the description file named there, checks both, builds the map from item numbers to
 * columns, and then handles the lines after "[DATA]" one by one. A line whose designation is new
 * is inserted, a known one is updated or declined as the user answers, and lines not taken over go
 * into an error log. The map, the description path and the summary are shared by the functions
 * here, so the path must be set before the map is filled, and the map before a line is read. Each
 * stored line has its own transaction, so an import that stops early keeps what it has stored.
 */
#include "shell/Import.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QWidget>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/HandlerWait.h"
#include "framework/MainWindowService.h"
#include "framework/MeravoBAS.h"
#include "framework/ShowDocument.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Strings.h"
#include "platform/win/Paths.h"
#include "platform/win/WholeFile.h"
#include "shell/DataInitializeStart.h"
#include "shell/ImportAlle.h"
#include "util/LanguageBas.h"
#include "util/ReadStream.h"
#include "util/VBTools.h"

namespace Import {

namespace {

constexpr int MsgStructure = 9410;
constexpr int MsgLogNotWritten = 9427;
// The duplicate check of a line could not read: the import stopped there.
constexpr int MsgImportCheckLocked = 9487;
// The "Locked" messages are for a database that refused because it was busy, the "Failed" ones for
// any other error and carry its reason. The "Check" pair belongs to the duplicate check, the
// "Code" pair to the search for a free code.
constexpr int MsgImportCheckFailed = 9488;
constexpr int MsgImportCodeLocked = 9489;
constexpr int MsgImportCodeFailed = 9490;
// The highest item number a description may assign to a column.
constexpr int MapSize = 20;

// Logged both for a line that fails the checks before storing and for one whose insert or update
// fails.
const QString kReasonSave = QStringLiteral("Der Datensatz wurde nicht übernommen, es trat ein Fehler beim Speichern auf");
const QString kReasonAsk =
    QStringLiteral("Der Datensatz wurde nicht übernommen, da die Bezeichnung schon vorhanden war. (Einzelabfrage)");
// Logged for the line answered with "no to all" and for the known designations after it, which are
// declined without a question.
const QString kReasonNone =
    QStringLiteral("Der Datensatz wurde nicht übernommen, da die Bezeichnung schon vorhanden war. (Keiner Überschreiben)");

// The keys of the description and their columns, in the order the map is filled.
const std::pair<const char *, const char *> kFields[] = {
    {"Code", "CODE"},
    {"Bezeichnung", "BEZEICH"},
    {"Wirkstoff", "WIRKSTOFF"},
    {"KonzentrationRECID", "EINWIRK"},
    {"HTMLLink", "LINK"},
    {"BeschreibungKurzprofil", "KURZPROFIL"},
    {"BeschreibungHersteller", "TEXT1"},
    {"BeschreibungAnwendungsgebiet", "TEXT2"},
    {"BeschreibungPräperateKurzprofil", "TEXT3"},
    {"BeschreibungZusammensetzung", "TEXT4"},
    {"BeschreibungAnwendungsmethode", "TEXT5"},
    {"BeschreibungMikrobiologWirkspektrum", "TEXT6"},
    {"BeschreibungListung", "TEXT7"},
    {"BeschreibungDosiergerätetauglichkeit", "TEXT8"},
    {"BeschreibungMaterialverträglichkeit", "TEXT9"},
    {"BeschreibungToxikologie", "TEXT10"},
    {"BeschreibungGebindegrößen", "TEXT11"},
    {"BeschreibungHerstellerhinweise", "TEXT12"},
    {"BeschreibungBesondereHinweise", "TEXT13"},
    {"BeschreibungErfahrungen", "TEXT14"},
};

// Indexed directly by the 1-based item number, hence the extra element; element 0 stays empty. An
// element without a column marks an item that is not imported.
ImportFeld ImportFelder[MapSize + 1];
// Full path of the description in use. LeseImportFeld reads from it, so it has to be set before
// the map is filled.
QString g_description;
ImportSummary g_summary;

int showBox(const QString &text, int style)
{
    return ui::MessageService::instance().show(text, LanguageBas::ProgramTitle(), style);
}

framework::MainWindowService *mainWindow()
{
    return framework::MainWindowService::instance();
}

// The progress label of the main window.
void showProgress(int count)
{
    framework::MainWindowService *w = mainWindow();
    QLabel *label = w ? w->importLabel() : nullptr;
    if (!label)
        return;
    QWidget *owner = label->parentWidget();
    if (owner) {
        // The whole-number divisions give 26 and 53: the label starts 26 pixels from the left, is
        // 53 high, and sits in the middle of the owner's height. An owner 1000 wide gets a label
        // of 947; qMax keeps the width from going negative in a very narrow one.
        label->setGeometry(400 / 15, (owner->height() - 800 / 15) / 2, qMax(0, owner->width() - 800 / 15), 800 / 15);
    }
    label->setText(QStringLiteral("Datensätze importiert: ") + QString::number(count));
    label->show();
    label->raise();
    // Draws at once instead of waiting for the event loop, which the running import does not
    // return to between lines.
    label->repaint();
    framework::RunEvents(false);
}

void hideProgress()
{
    framework::MainWindowService *w = mainWindow();
    if (QLabel *label = w ? w->importLabel() : nullptr)
        label->hide();
}

// The text of a file: UTF-8, else Windows-1252. Not text (a NUL byte): the
// 1-based line of the first one, else 0.
QString decode(const QByteArray &bytes, int &binaryLine)
{
    binaryLine = 0;
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0) {
        binaryLine = int(bytes.left(nul).count('\n')) + 1;
        return QString();
    }
    // The decoder's error state is known only after the conversion, so the text is built first and
    // replaced if the bytes were not valid UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = vb::fromWindows1252(bytes);
    return text;
}

QStringList splitLines(const QString &text)
{
    // "a\r\nb\r\n" splits into "a\r", "b\r" and an empty rest, and ends as "a", "b". Just one
    // empty rest is dropped, so blank lines before it keep their place and line numbers stay true.
    // An empty text gives an empty list.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &l : lines) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    }
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A key of an INI-format text: sections and keys without regard to case,
// blanks around "=" ignored. Its 1-based line in `line`; 0 when missing.
QString iniValue(const QStringList &lines, const QString &section, const QString &key, int &line, int last = -1)
{
    // The line is what tells a missing key from an empty one: "Code=" returns an empty text too,
    // but with its line number set.
    line = 0;
    bool inSection = false;
    // `last` is the number of lines to look at, counted from the top; a negative one means the
    // whole text.
    const int end = last < 0 ? int(lines.size()) : qMin(last, int(lines.size()));
    for (int i = 0; i < end; ++i) {
        const QString t = lines.at(i).trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            inSection = t.mid(1, t.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        // The first match wins. A line that starts with "=" has no key and is passed over, and
        // only the first "=" separates, so a value may contain more of them.
        if (inSection && eq > 0 && t.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            line = i + 1;
            return t.mid(eq + 1).trimmed();
        }
    }
    return QString();
}

QString replaceMarkers(const QString &item)
{
    // Items cannot hold a real line break, because the file is cut into lines first, nor a ";"
    // when that is the delimiter. The markers stand in for both and are replaced only after the
    // line has been split.
    QString v = item;
    v.replace(QStringLiteral("<CRLF>"), QStringLiteral("\r\n"));
    v.replace(QStringLiteral("<SEM>"), QStringLiteral(";"));
    return v;
}

QString quotedDesignation(const QString &designation)
{
    return QStringLiteral("DES_BEZEICH = ") + DBTOOLS::detail::quotedLiteral(designation);
}

// The mapped, non-empty items of the line (items 1 to 20), as column and value.
QList<std::pair<QString, QString>> mappedValues(const ReadStream &line)
{
    QList<std::pair<QString, QString>> values;
    // A line may have fewer items than the map, or more; items beyond either end are ignored.
    const int last = qMin(int(line.LastItem), MapSize);
    for (int item = 1; item <= last; ++item) {
        // Leaving out empty items means that an update keeps the stored value of that column
        // rather than blanking it.
        const QString value = line.itemText(item);
        if (!value.isEmpty() && !ImportFelder[item].column.isEmpty())
            values.append({ImportFelder[item].column, replaceMarkers(value)});
    }
    return values;
}

// The first reason a value of the line cannot be stored; "" when none.
QString badValue(const ReadStream &line, const QString &designation, const QHash<QString, int> &sizes)
{
    // The caller tests only whether the result is empty; the log gets the general reason for a
    // failed save. The designation is required because the duplicate check and the update find the
    // entry by it.
    if (designation.trimmed().isEmpty())
        return QStringLiteral("no designation");
    for (const auto &[column, value] : mappedValues(line)) {
        if (column == QLatin1String("EINWIRK")) {
            bool ok = false;
            value.trimmed().toLong(&ok);
            if (!ok)
                return QStringLiteral("concentration is no whole number");
        }
        // A column without a known size is not checked. The length is taken after the markers are
        // replaced and the ends trimmed, so a "<CRLF>" inside a text counts as two characters, not
        // six.
        const int size = sizes.value(column, 0);
        if (size > 0 && value.trimmed().size() > size)
            return QStringLiteral("value too long");
    }
    return QString();
}

// The text sizes of the disinfectant table's columns, by column name without prefix.
QHash<QString, int> columnSizes()
{
    QHash<QString, int> sizes;
    db::Database *database = DBTOOLS::CurrentDB();
    if (!database)
        return sizes;
    for (const db::ColumnDef &c : database->columnDefs(DBTOOLS::GetTabName(202))) {
        // Cuts off the four-character prefix, so that "DES_CODE" becomes "CODE" and matches the
        // column names of the map. Without a database the result is empty and the length check
        // does nothing.
        if (c.type == db::dbText && c.size > 0)
            sizes.insert(c.name.toUpper().mid(4), c.size);
    }
    return sizes;
}

bool runInOwnTransaction(const QString &sql, int mode)
{
    // The steps depend on each other from left to right: a statement that fails never reaches the
    // commit.
    DBTOOLS::Transaction transaction(mode, false);
    return transaction.started() && DBTOOLS::ExecSQL(sql, mode) && transaction.commit();
}

// The first free code followed by "IMP". A code of an earlier import counts
// as used, so no two imported entries share a code. Nothing when a look-up
// was refused: a code that could not be checked is no free code.
[[nodiscard]] std::optional<QString> freeImportCode()
{
    // The number is just the starting point. If it is 57, "57IMP" is tried first, then "58IMP" and
    // so on until a code has no record. The error is read directly after the look-up, before the
    // counts below can change it.
    qint32 n = MeravoBAS::GetFreienCode(202).trimmed().toLong();
    if (DBTOOLS::GetLastDBError() != 0)
        return std::nullopt;
    for (;;) {
        const QString code = QString::number(n++) + QStringLiteral("IMP");
        const DBTOOLS::RowCount used =
            DBTOOLS::CountRecords(202, vb::Variant(QStringLiteral("DES_CODE = ") + DBTOOLS::detail::quotedLiteral(code)),
                                  true);
        if (!used.known())
            return std::nullopt;
        if (used.value() == 0)
            return code;
    }
}

// Failed concerns one line, which is logged while the import goes on. CheckRefused means that no
// free code could be determined, and ends the import.
enum class Inserted { Stored, Failed, CheckRefused };

[[nodiscard]] Inserted insertLine(const ReadStream &line, bool noCode)
{
    const QList<std::pair<QString, QString>> values = mappedValues(line);
    if (values.isEmpty())
        return Inserted::Stored;
    // The mode is set before the statement is built, and the same mode is then used to run it and
    // for its transaction.
    SQLDefinition def;
    def.SQLRecordMode(DBTOOLS::PassThroughMode());
    def.SQLInsert(qint16(202));
    for (const auto &[column, value] : values)
        def.SQLSet(column, vb::Variant(value));
    // True when the description assigns no item to the code, so the entry needs a generated one.
    if (noCode) {
        const std::optional<QString> code = freeImportCode();
        if (!code)
            return Inserted::CheckRefused;
        def.SQLSet(QStringLiteral("CODE"), vb::Variant(*code));
    }
    return runInOwnTransaction(def.SQL(), def.SQLRecordMode()) ? Inserted::Stored : Inserted::Failed;
}

// Collects the entries in memory and writes them in one go, so the log file of an earlier import
// stays as it is until save() is called.
class ErrorLog {
public:
    explicit ErrorLog(const QString &dataFile)
    {
        m_text = QStringLiteral("Import der Datei: ") + dataFile + QStringLiteral(" vom ") +
                 QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral("\r\n");
    }
    void add(const QString &line, const QString &reason, int dashes)
    {
        // An entry is a rule of dashes, the line as it stands in the file, and the reason, so the
        // user can copy the line from the log and import it again.
        m_text += QString(dashes, QLatin1Char('-')) + QStringLiteral("\r\n") + line + QStringLiteral("\r\n") + reason +
                  QStringLiteral("\r\n");
        ++m_entries;
    }
    int entries() const { return m_entries; }
    // The old log is replaced only by a whole new one; a log that cannot be
    // written is told with its reason, since the user would read the old one.
    bool save() const
    {
        QString reason;
        if (win::writeWholeFile(ErrorLogFile(), m_text.toUtf8(), &reason))
            return true;
        LanguageBas::ShowMsgVar(MsgLogNotWritten, ErrorLogFile(), reason);
        return false;
    }

private:
    QString m_text;
    int m_entries = 0;
};

void openLog()
{
    framework::ShowDocument(ErrorLogFile(), ui::OkOnly);
}

bool structureFault(int line, const QString &reason)
{
    LanguageBas::ShowMsgVar(MsgStructure, QString::number(line), reason);
    // Lets a caller of LastImport tell a faulty file from an import that ran. The message shows
    // the line and the reason; the result is false in each case.
    g_summary.structureFault = true;
    return false;
}

}  // namespace

QString ErrorLogFile()
{
    // The name is appended without a separator, so the folder has to end with one.
    return DataInitialize::GetPfad(1) + QStringLiteral("error.txt");
}

const ImportFeld &ImportFeldAt(int item)
{
    // Item 0 and numbers outside the map get this empty field, so callers need no range check. A
    // reference into the map shows the new contents as soon as another import fills it.
    static const ImportFeld none;
    return item >= 1 && item <= MapSize ? ImportFelder[item] : none;
}

const ImportSummary &LastImport()
{
    // Refers to the live summary, which the next ImportiereDatei resets; copy it to keep the
    // numbers.
    return g_summary;
}

void LeseImportFeld(const QString &key, const QString &column)
{
    // "Wirkstoff=3" puts the column WIRKSTOFF at item 3. A missing key reads as 0 and leaves the
    // map alone. If two keys name the same item, the one read later replaces the earlier.
    const qint32 item = VBTools::ReadIni(QStringLiteral("Desinfektion"), key, vb::Variant(0), g_description).toLong();
    if (item >= 1 && item <= MapSize) {
        ImportFelder[item].key = key;
        ImportFelder[item].column = column;
    }
}

void LeereImportZusatz()
{
    // Clears the extra part alone; keys and columns of the map remain.
    for (ImportFeld &f : ImportFelder)
        f.extra.clear();
}

// Shows the question and waits for the answer. As ImportiereDatei uses it, 1 is yes for this
// entry, 2 yes to all, 3 no for this entry, 4 no to all, and 0 stops the import. A form closed
// without a choice leaves the text empty and so gives 0.
int FrageImportAlle(QWidget *owner, const QString &question, const QString &allCaption, const QString &noAllCaption)
{
    ImportAlle form(owner);
    form.Label1->setText(question);
    form.BMALL->setText(allCaption);
    form.BMNoAll->setText(noAllCaption);
    form.exec();
    const QString answer = form.Button->text().trimmed();
    return answer.isEmpty() ? 0 : answer.toInt();
}

bool AktualisiereDesinfektionsmittel(const QString &designation, const ReadStream &line)
{
    const QList<std::pair<QString, QString>> values = mappedValues(line);
    if (values.isEmpty())
        return true;
    SQLDefinition def;
    def.SQLUpdate(qint16(202));
    for (const auto &[column, value] : values)
        def.SQLSet(column, vb::Variant(value));
    // The designation is the key here, so every row that carries it is changed. No code is
    // generated for an update: the stored one stays unless the line brings its own.
    def.SQLWhere(quotedDesignation(designation));
    // A product deleted at another workstation while the question was open
    // has no row to update: that line is not imported, and is logged.
    DBTOOLS::Transaction transaction(def.SQLRecordMode(), false);
    // The number of affected rows belongs to the statement just run, so it is read before the
    // commit. With no row hit, the function returns false without committing.
    return transaction.started() && DBTOOLS::ExecSQL(def.SQL(), def.SQLRecordMode()) &&
           DBTOOLS::GetRecordsAffected() > 0 && transaction.commit();
}

void ImportDesinfektionsmittel()
{
    ui::CommonDialog dialog;
    framework::MainWindowService *w = mainWindow();
    dialog.Owner = w ? w->widget() : nullptr;
    dialog.InitDir = win::nativePath(
        VBTools::ReadIni(QStringLiteral("Import"), QStringLiteral("Ini-Pfad"), vb::Variant(QStringLiteral("c:\\")))
            .toString());
    dialog.Filter = QStringLiteral("Textdateien (*.TXT) | *.txt");
    dialog.Flags = ui::OfnHideReadOnly | ui::OfnOverwritePrompt;
    dialog.ShowOpen();
    // Leaves the summary of the previous import in place, since it is reset only once a file is
    // being imported.
    if (dialog.Cancelled() || dialog.FileName.isEmpty())
        return;
    ImportiereDatei(dialog.FileName);
}

void ImportiereDatei(const QString &file)
{
    g_summary = ImportSummary();
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return;
    int binaryLine = 0;
    const QStringList lines = splitLines(decode(in.readAll(), binaryLine));
    in.close();

    // The head: the description's name, up to the line "[DATA]".
    int dataLine = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).trimmed().compare(QStringLiteral("[DATA]"), Qt::CaseInsensitive) == 0) {
            // As a 1-based number this is also the 0-based index of the line after it. With
            // "[DATA]" at index 4 it becomes 5: the head search covers indexes 0 to 3 and the data
            // loop starts at 5.
            dataLine = i + 1;
            break;
        }
    }
    int sourceLine = 0;
    const QString source = binaryLine ? QString()
                                      : iniValue(lines, QStringLiteral("Header"), QStringLiteral("Source"), sourceLine,
                                                 dataLine ? dataLine - 1 : -1);
    // Dropped first, so that a file without a usable description cannot run with the one of the
    // previous import.
    g_description.clear();
    if (!source.isEmpty() && DataInitialize::IsPlainFileName(source)) {
        // Folder 1 comes before folder 16; the first one that holds the file wins.
        for (int folder : {1, 16}) {
            const QString candidate = DataInitialize::GetPfad(qint16(folder)) + source;
            if (QFileInfo(candidate).isFile()) {
                g_description = candidate;
                break;
            }
        }
    }
    // From here to the progress display every check ends the import before anything is stored.
    // This one comes first because a file that is not text was decoded to nothing, and the later
    // checks would report a misleading cause.
    if (binaryLine) {
        structureFault(binaryLine, QStringLiteral("Die Datei ist keine Textdatei."));
        return;
    }
    if (!source.isEmpty() && !DataInitialize::IsPlainFileName(source)) {
        structureFault(sourceLine, QStringLiteral("Die Import-Beschreibung muss ein einfacher Dateiname sein."));
        return;
    }
    if (g_description.isEmpty()) {
        showBox(QStringLiteral("Sie haben keine Import-Beschreibung angegeben."), ui::Critical);
        return;
    }
    if (!file.toUpper().endsWith(QStringLiteral("TXT"))) {
        showBox(QStringLiteral("Die Importdatei muß mit .TXT enden."), ui::Critical);
        return;
    }
    QFile descriptionFile(g_description);
    QStringList description;
    // The description is also read as lines because ReadIni returns a value without its line
    // number, which the fault message needs.
    if (descriptionFile.open(QIODevice::ReadOnly)) {
        int ignored = 0;
        description = splitLines(decode(descriptionFile.readAll(), ignored));
    }
    int line = 0;
    // A missing key and a text that is no number both read as 0 and are refused here.
    if (VBTools::ReadIni(QStringLiteral("Desinfektion"), QStringLiteral("Bezeichnung"), vb::Variant(0), g_description)
            .toLong() <= 0) {
        showBox(QStringLiteral("Es muss in der Importdatei die Bezeichnung angegeben werden."), ui::Critical);
        return;
    }
    for (const auto &[key, column] : kFields) {
        const QString value = iniValue(description, QStringLiteral("Desinfektion"), QString::fromUtf8(key), line);
        if (line && !value.isEmpty()) {
            bool ok = false;
            const int item = value.toInt(&ok);
            // An empty value or 0 leaves the column out. "Code=21" or "Code=x" is a fault and is
            // reported with its line in the description.
            if (!ok || item < 0 || item > MapSize) {
                structureFault(line, g_description + QStringLiteral(": ") + QString::fromUtf8(key) + QStringLiteral("=") +
                                         value);
                return;
            }
        }
    }
    if (!dataLine) {
        // Reports the line after the last one: a file of 12 lines gives 13, the place where
        // "[DATA]" could have followed.
        structureFault(int(lines.size()) + 1, QStringLiteral("Die Zeile [DATA] fehlt."));
        return;
    }

    showProgress(0);
    const bool noCode =
        VBTools::ReadIni(QStringLiteral("Desinfektion"), QStringLiteral("Code"), vb::Variant(0), g_description).toLong() == 0;
    QString delimiter =
        VBTools::ReadIni(QStringLiteral("Header"), QStringLiteral("Delimiter"), vb::Variant(QStringLiteral("|")),
                         g_description)
            .toString();
    if (delimiter.isEmpty())
        delimiter = QStringLiteral("|");
    // The map outlives an import, so columns of the previous description would otherwise stay at
    // items the new one does not use.
    for (ImportFeld &f : ImportFelder)
        f = ImportFeld();
    for (const auto &[key, column] : kFields)
        LeseImportFeld(QString::fromUtf8(key), QString::fromUtf8(column));
    const int designationItem =
        VBTools::ReadIni(QStringLiteral("Desinfektion"), QStringLiteral("Bezeichnung"), vb::Variant(0), g_description)
            .toLong();
    // Read once for the whole import instead of once per line.
    const QHash<QString, int> sizes = columnSizes();

    ErrorLog log(file);
    int answerMode = 0;  // 0 ask, 2 all yes, 4 all no
    QWidget *owner = mainWindow() ? mainWindow()->widget() : nullptr;
    for (int i = dataLine; i < lines.size(); ++i) {
        const QString &text = lines.at(i);
        if (text.trimmed().isEmpty()) {
            // Blank lines are counted as well, so the display keeps moving, but they are neither
            // stored nor logged.
            showProgress(++g_summary.counted);
            continue;
        }
        ReadStream tokens;
        tokens.read(text, delimiter, false);
        const QString designation = tokens.itemText(designationItem);
        if (!badValue(tokens, designation, sizes).isEmpty()) {
            log.add(text, kReasonSave, 81);
            showProgress(++g_summary.counted);
            continue;
        }
        // A check that could not read is no entry that is not there, and a
        // code that could not be checked is no free code: the import stops
        // before it could store an entry twice or give a code in use.
        const auto stopOnRefusedCheck = [&](bool codeCheck) {
            // Number and reason are picked up first, before the steps below could replace them
            // with those of a later database call. The lambda only reports and tidies up; whoever
            // calls it has to return afterwards.
            const int number = DBTOOLS::GetLastDBError();
            const QString reason = DBTOOLS::GetLastErrorReason().trimmed();
            g_summary.cancelled = true;
            g_summary.logged = log.entries();
            hideProgress();
            if (log.entries())
                log.save();
            if (db::err::isBusyRefusal(number))
                LanguageBas::ShowMsgVar(codeCheck ? MsgImportCodeLocked : MsgImportCheckLocked, designation);
            else
                LanguageBas::ShowMsgVar(codeCheck ? MsgImportCodeFailed : MsgImportCheckFailed, designation,
                                        reason.isEmpty() ? QString::number(number) : reason);
        };
        // Done for each line, not once at the start, so a designation that appears twice in the
        // same file is found as existing the second time.
        const DBTOOLS::RowCount counted = DBTOOLS::CountRecords(202, vb::Variant(quotedDesignation(designation)), true);
        if (!counted.known()) {
            stopOnRefusedCheck(false);
            return;
        }
        const qint32 existing = counted.value();
        bool skipped = false;
        Inserted inserted = Inserted::Stored;
        if (existing > 0) {
            // A remembered "all" answer replaces the question; 0 means it still has to be asked.
            int answer = answerMode;
            if (answer == 0) {
                answer = FrageImportAlle(owner,
                                         QStringLiteral("Das Desinfektionsmittel \r\n") + designation +
                                             QStringLiteral("\r\nist im Katalog schon vorhanden. Soll es aktualisiert werden ?"),
                                         QStringLiteral("&Alle Ja"), QStringLiteral("Alle &Nein"));
                if (answer == 0) {
                    // Lines handled before this point stay stored. The log is written only if it
                    // has entries, so otherwise the file of an earlier import remains.
                    g_summary.cancelled = true;
                    g_summary.logged = log.entries();
                    hideProgress();
                    if (log.entries())
                        log.save();
                    return;
                }
                // Only the two "all" answers are kept for later lines; 1 and 3 hold for this entry
                // alone.
                if (answer == 2 || answer == 4)
                    answerMode = answer;
            }
            if (answer == 1 || answer == 2) {
                if (AktualisiereDesinfektionsmittel(designation, tokens))
                    ++g_summary.updated;
                else
                    log.add(text, kReasonSave, 81);
            } else {
                log.add(text, answer == 3 ? kReasonAsk : kReasonNone, 84);
                // Declined lines are logged but not counted: of 10 lines with 2 declined, the
                // display ends at 8. A line that failed to save does count.
                skipped = true;
            }
        } else if ((inserted = insertLine(tokens, noCode)) == Inserted::Stored) {
            ++g_summary.inserted;
        } else if (inserted == Inserted::CheckRefused) {
            stopOnRefusedCheck(true);
            return;
        } else {
            log.add(text, kReasonSave, 81);
        }
        if (!skipped)
            showProgress(++g_summary.counted);
    }
    hideProgress();
    g_summary.logged = log.entries();
    if (log.entries()) {
        // If the log could not be written, save() has already told the user, so neither the
        // closing message nor the old log is shown.
        if (log.save()) {
            showBox(QStringLiteral("Import beendet, es sind Fehler aufgetreten (siehe error.txt)"), ui::Information);
            openLog();
        }
    } else {
        // An import without entries removes the log of an earlier one, so it cannot be taken for
        // the result of this run.
        QFile::remove(ErrorLogFile());
        showBox(QStringLiteral("Import beendet"), ui::Information);
    }
}

}  // namespace Import
