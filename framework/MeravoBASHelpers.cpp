/*
 * Shared helpers that read catalogue tables into texts, lists and grids, turn list entries into
 * stored id lists, and make folders and copy files for the HTML export. Table reads build a
 * statement with SQLDefinition and walk the opened snapshot from record to record. A copy by path
 * opens the target folder, calls the probe and passes the descriptor to the overload that writes a
 * temporary file and renames it. The standard-text key and mode and the folder probe are variables
 * shared by the whole program. Id lists are split through the shared VBTools::Tokens, whose
 * entries are read from index 1.
 */
#include "framework/MeravoBAS.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QRandomGenerator>
#include <QSet>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/TabTools.h"
#include "platform/db/Engine.h"
#include "platform/db/FileSystemKind.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/ListItemData.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"
#include "platform/win/Paths.h"
#include "util/LanguageBas.h"
#include "util/ShellServices.h"
#include "util/VBToolsFiles.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsGlobals.h"
#include "util/VBToolsText.h"

namespace MeravoBAS {

namespace {

constexpr int SymbolFolder = 17;
constexpr int ProjectFolder = 18;
constexpr qint32 HighestCode = 10000;
constexpr int TooManyEntriesMessage = 22002;
constexpr int KeyPageUp = 33, KeyPageDown = 34;

// Both values stay until they are set again; reading them does not reset them.
qint32 g_stdTextKey = 0;
qint16 g_stdTextModus = 0;

const QString SixDigits = QStringLiteral("000000");
const QString FourDigits = QStringLiteral("0000");

// The number as the list member writes it: with a pattern, or sign-padded.
QString numberText(double n, const QString &pattern)
{
    // An empty pattern selects the sign-padded form: 7 gives " 7", while the pattern "0000" gives
    // "0007".
    return pattern.isEmpty() ? vb::Str(n) : vb::Format(vb::Variant(n), pattern);
}

// The five GetListeItemData functions end here and differ only in selection, pattern and end mark.
// Entries 5 and 12 with the pattern "0000" and the mark "|" give "0005|0012|". A null list, or one
// in which no entry qualifies, gives an empty text.
QString itemDataList(QListWidget *list, qint32 max, bool selectedOnly, const QString &pattern, QChar endMark)
{
    QString result;
    if (!list)
        return result;
    qint32 count = 0;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem *item = list->item(i);
        if (selectedOnly && !item->isSelected())
            continue;
        // Only entries that pass the selection are counted. With max 2 and three such entries the
        // third raises count to 3, shows the message and ends the loop, and the first two stay in
        // the result.
        if (++count > max) {
            if (max == 1) {
                ui::MessageService::instance().show(QStringLiteral("In dieser Auswahlliste ist nur 1 Eintrag möglich"),
                                                    LanguageBas::ProgramTitle(), ui::OkOnly);
            } else {
                LanguageBas::ShowMsgVar(TooManyEntriesMessage, vb::Str(max));
            }
            break;
        }
        result += numberText(ui::itemData(item), pattern) + endMark;
    }
    return result;
}

// A recordset read from the current database for a statement of the program.
DBTOOLS::RecordsetPtr openSnapshot(const QString &sql)
{
    DBTOOLS::RecordsetPtr rs;
    // A failed open leaves a null pointer, so the callers need to test only that before they read.
    if (!DBTOOLS::OpenRS(rs, sql, db::dbOpenSnapshot, DBTOOLS::PassThroughMode()))
        rs.reset();
    return rs;
}

QString fieldText(const db::Recordset &rs, const QString &name)
{
    return rs.value(name).toString();
}

// Record numbers of an id list; what is no whole number is 0 (no record).
qint32 idOf(const QString &token)
{
    double n = 0;
    // The checks run on the double before the cast, so 2.5, -3 and 3000000000 give 0 instead of a
    // truncated or overflowing record number.
    if (!vb::IsNumericText(token, &n) || n != vb::Int(n) || n < 1 || n > 2147483647.0)
        return 0;
    return qint32(n);
}

}  // namespace

// ---- Codes and names ----

QString GetFreienCode(qint16 tableNr)
{
    // The code column is read once into a set and the numbers from 1 upwards are then looked up in
    // it, so the rows need no order and the lowest gap wins: codes 1, 2 and 4 give " 3".
    SQLDefinition statement;
    statement.SQLRecordMode(DBTOOLS::PassThroughMode());
    const QString column = DBTOOLS::GetTabPrefix(tableNr) + QStringLiteral("CODE");
    statement.SQLSelect(column);
    statement.SQLFrom(vb::Variant(tableNr));
    DBTOOLS::RecordsetPtr rs = openSnapshot(statement.SQLExt(tableNr));
    if (!rs)
        return QStringLiteral("0");
    // Unlike the codes found below, this result has no leading blank.
    if (rs->eof())
        return QStringLiteral("1");

    // Codes in the six-digit form in which they are compared.
    QSet<QString> used;
    for (; !rs->eof(); rs->moveNext()) {
        const vb::Variant code = rs->value(0);
        double n = 0;
        // Null and texts that are no number become 0, which lies below the searched range, so they
        // block no code.
        if (code.isNull() || !vb::IsNumericText(vb::Trim(code.toString()), &n))
            n = 0;
        // The pattern brings "7" and "007" to the same "000007"; without it a code stored with
        // leading zeros would look free.
        used.insert(numberText(n, SixDigits));
    }
    for (qint32 n = 1; n <= HighestCode; ++n) {
        if (!used.contains(numberText(n, SixDigits)))
            return vb::Str(n);
    }
    ui::MessageService::instance().show(QStringLiteral("Es wurde kein freier Code im Bereich 1 bis 10000 gefunden."),
                                        LanguageBas::ProgramTitle(), ui::OkOnly | ui::Information);
    return QStringLiteral("0");
}

QString GetSymbolName(const QString &pictureName)
{
    return VBTools::ExtractFileName(pictureName) + QStringLiteral(".jpg");
}

QString GetSymbolDateiname(const QString &pictureName)
{
    return util::ShellServices::instance().folder(SymbolFolder) + GetSymbolName(pictureName);
}

QString GetProjektPfad(qint32 projectNr)
{
    // Project 12 ends in "PLAN0012/". No separator is added after the folder entry, so the entry
    // has to bring its own.
    return util::ShellServices::instance().folder(ProjectFolder) + QStringLiteral("PLAN") +
           numberText(projectNr, FourDigits) + QLatin1Char('/');
}

// ---- List entries ----

QString GetListeItemDataAlle(QListWidget *list, qint32 max)
{
    return itemDataList(list, max, false, SixDigits, QLatin1Char('|'));
}

QString GetListeItemDataAuswahl(QListWidget *list, qint32 max)
{
    return itemDataList(list, max, true, FourDigits, QLatin1Char('|'));
}

QString GetListeItemDataText(QListWidget *list, qint32 max)
{
    return itemDataList(list, max, false, QString(), QLatin1Char('|'));
}

QString GetListeItemData4(QListWidget *list, qint32 max)
{
    return itemDataList(list, max, false, FourDigits, QLatin1Char('|'));
}

QString GetListeItemDataBackslash(QListWidget *list, qint32 max)
{
    return itemDataList(list, max, true, QString(), QLatin1Char('\\'));
}

// ---- Forms ----

void FormatBezeichnung(QLineEdit *textBox, bool keep)
{
    if (!textBox || !VBTools::GetGlobalValue(VBTools::GVBezeichnungGross).toBool())
        return;
    QString text = vb::Trim(textBox->text());
    // The range check covers an empty text and one that ends in "-", where the position after the
    // dash equals the size; in both cases nothing is replaced.
    const auto upperAt = [&text](qsizetype i) {
        if (i >= 0 && i < text.size())
            text.replace(i, 1, vb::UCase(text.mid(i, 1)));
    };
    upperAt(0);
    // Only the first blank and the first dash count, and other letters keep their case: "haus-nord
    // west süd" becomes "Haus-Nord West süd", or "Haus-nord west süd" with keep.
    if (!keep) {
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        if (blank >= 0)
            upperAt(blank + 1);
        const qsizetype dash = text.indexOf(QLatin1Char('-'));
        if (dash >= 0)
            upperAt(dash + 1);
    }
    textBox->setText(text);
}

void BlaetternRecordset(db::Recordset *rs, int &keyCode)
{
    // The early return leaves keyCode as it was, so the key is marked as used only when a move was
    // made.
    if (!rs || !rs->isOpen() || rs->recordCount() == 0)
        return;
    if (keyCode == KeyPageUp) {
        rs->movePrevious();
        keyCode = 0;
    } else if (keyCode == KeyPageDown) {
        rs->moveNext();
        keyCode = 0;
    }
}

QString GetKlinikAnschrift()
{
    const util::ShellServices &shell = util::ShellServices::instance();
    return shell.clinicField(QStringLiteral("BEZEICH")) + QLatin1Char('\n') + shell.clinicField(QStringLiteral("NAME2")) +
           QLatin1Char('\r') + shell.clinicField(QStringLiteral("STRASSE")) + QLatin1Char('\r') +
           shell.clinicField(QStringLiteral("PLZ")) + QLatin1Char(' ') + shell.clinicField(QStringLiteral("ORT"));
}

// ---- HTML export ----

QString FarbeToHex(const QString &colorNumber)
{
    // Only the colour's three bytes; a larger number has no HTML colour.
    const qint64 n = qint64(vb::Val(colorNumber)) & 0xFFFFFF;
    // The padding must come before the pairs are cut out: 255 is "FF", padded "0000FF", and taking
    // the pairs from the back gives "FF0000". In the same way 16711680 is "FF0000" and gives
    // "0000FF".
    const QString hex = QString::number(n, 16).toUpper().rightJustified(6, QLatin1Char('0'));
    return hex.mid(4, 2) + hex.mid(2, 2) + hex.left(2);
}

bool PruefeFreienPlatz(qint32 bytesNeeded, const QString &path)
{
    const QString trimmed = vb::Trim(path);
    if (!VBTools::FileExists(trimmed))
        return false;
    const QString question = QStringLiteral("Es ist nicht genügend Platz auf ") + trimmed + QStringLiteral("\r\n") +
                             QStringLiteral("Es sollten mindestens ") + QString::number(bytesNeeded) +
                             QStringLiteral(" Bytes frei sein.") + QStringLiteral("\r\n") +
                             QStringLiteral("Soll der Vorgang trotzdem fortgesetzt werden?");

    // The file system that holds the path; the current folder is not changed.
    const QFileInfo info(win::findPathNoCase(trimmed));
    // The path may name a file as well as a folder; for a file the folder that holds it is
    // measured.
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    const qint64 freeBytes = win::DiskSpace::instance().freeBytes(folder);
    // A negative byte count is taken as no free space, which leads to the question unless the
    // rounded need is 0.
    const double freeKB = freeBytes < 0 ? 0.0 : double(freeBytes) / 1024.0;
    // The need is compared in whole kilobytes with halves rounded to the even number: 512 bytes
    // are 0.5 and count as 0, 1536 bytes are 1.5 and count as 2.
    const double neededKB = vb::RoundHalfEven(bytesNeeded / 1024.0);
    if (freeKB > 2147483647.0 || freeKB >= neededKB)
        return true;
    return ui::MessageService::instance().show(question, LanguageBas::ProgramTitle(), ui::YesNo | ui::Question) ==
           ui::AnswerYes;
}

bool KopiereDatei(const QString &sourceFile, const QString &targetFolder)
{
    const QString folder = vb::Trim(targetFolder);
    if (!VBTools::IsFolder(folder))
        return false;
    // The folder as given, links followed; the copy's name inside it never is.
    const QString path = win::findPathNoCase(folder);
    // O_DIRECTORY makes the open fail for anything but a folder. The descriptor stays bound to
    // this folder even when its name is given to something else afterwards.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The probe has to run between the open and the copy: a folder swapped at this moment must not
    // change where the copy lands.
    ProbeFolder(FolderUse::CopiedInto, path);
    const bool copied = KopiereDatei(sourceFile, fd);
    ::close(fd);
    return copied;
}

bool KopiereDatei(const QString &sourceFile, int folderFd, CopyFailure *failure)
{
    CopyFailure why;
    // Stores the reason for the caller, if one is wanted, and returns false, so a failing exit is
    // a single return. In the copy loop below, why.error other than 0 also serves as the stop
    // sign.
    auto failed = [&](int error, bool atTarget) {
        why = {error, atTarget};
        if (failure)
            *failure = why;
        return false;
    };
    const QString source = vb::Trim(sourceFile);
    if (!VBTools::FileExists(source))
        return failed(ENOENT, false);
    // The source is tested first, so when both are unusable the caller hears of the source.
    if (folderFd < 0)
        return failed(EBADF, true);
    const QString from = win::findPathNoCase(source);
    // The name as the file system has it, lower-cased; written under that
    // exact name, since a differently cased file beside it is another file.
    const QByteArray name = QFile::encodeName(vb::LCase(QFileInfo(from).fileName()));
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return failed(errno, false);
    // A temporary name of our own beside it, never one that is there.
    QByteArray temporary;
    int out = -1;
    // O_EXCL refuses a name that already exists, a link included, and EEXIST then leads to a new
    // random name, at most eight times. Any other error ends the loop at once, since another name
    // would not help.
    for (int attempt = 0; out < 0 && attempt < 8; ++attempt) {
        temporary = "." + name + "." + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        out = ::openat(folderFd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (out < 0 && errno != EEXIST)
            break;
    }
    // The rights are set through the descriptor before the first byte is written, so the file
    // already has them when the rename gives it its final name.
    if (out >= 0)
        db::shareWithFolderGroup(folderFd, out);
    if (out < 0) {
        // errno is saved first because close() may overwrite it.
        const int error = errno;
        ::close(in);
        return failed(error, true);
    }
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    // Copies blocks of up to 65536 bytes until read() returns 0. An interrupted read is repeated;
    // another read error is recorded against the source and ends the loop, and the partial file is
    // removed further down.
    for (;;) {
        const ssize_t got = ::read(in, chunk.data(), size_t(chunk.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            why = {errno, false};
        if (got <= 0)
            break;
        // write() may take fewer bytes than offered, so done advances until the block is out: with
        // 40000 of 65536 bytes taken, the next round offers the remaining 25536.
        for (ssize_t done = 0; !why.error && done < got;) {
            const ssize_t n = ::write(out, chunk.constData() + done, size_t(got - done));
            if (n < 0 && errno == EINTR)
                continue;
            // A write of 0 bytes sets no errno and would repeat without end, so it is reported as
            // a full target.
            if (n <= 0)
                why = {n < 0 ? errno : ENOSPC, true};
            else
                done += n;
        }
        if (why.error)
            break;
    }
    ::close(in);
    // Some file systems report a failed write only at close, so an error here also fails the copy.
    // An error found earlier is kept, as it is the cause.
    if (::close(out) != 0 && !why.error && errno != EINTR)
        why = {errno, true};
    // The rename happens inside one folder and is atomic: a reader finds either the old file or
    // the complete new one. It is tried only after an error-free copy.
    if (!why.error && ::renameat(folderFd, temporary.constData(), folderFd, name.constData()) == 0)
        return true;
    // With no error recorded so far it was the rename that failed; its errno has to be stored
    // before unlinkat() can change it.
    if (!why.error)
        why = {errno, true};
    ::unlinkat(folderFd, temporary.constData(), 0);
    return failed(why.error, why.atTarget);
}

int MakeFolderAt(int parentFd, const QByteArray &name)
{
    // O_NOFOLLOW keeps the open from passing through a link at the name. An existing real folder
    // therefore opens at the first try and is not made again.
    constexpr int Flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(parentFd, name.constData(), Flags);
    // Only these errors lead on to making the folder: nothing at the name, a link, or something
    // that is no folder. Others, such as refused access, leave fd negative and are returned as
    // they are.
    if (fd < 0 && (errno == ENOENT || errno == ELOOP || errno == ENOTDIR)) {
        struct stat st {};
        // The entry itself is examined, not what a link points to, so only a link is removed. A
        // plain file at the name stays untouched and ends the call with -1.
        if (errno != ENOENT && (::fstatat(parentFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                                !S_ISLNK(st.st_mode) || ::unlinkat(parentFd, name.constData(), 0) != 0))
            return -1;
        // EEXIST is accepted because another process may have made the folder in the meantime. The
        // second open uses the same flags and so decides whether a real folder stands there.
        if (::mkdirat(parentFd, name.constData(), 0777) != 0 && errno != EEXIST)
            return -1;
        fd = ::openat(parentFd, name.constData(), Flags);
    }
    // In a group's folder it is the group's, whatever the umask; one that an
    // earlier run made private becomes the group's again.
    if (fd >= 0)
        db::shareWithFolderGroup(parentFd, fd);
    // The caller owns the descriptor and has to close it.
    return fd;
}

namespace {
FolderProbe g_folderProbe = nullptr;
}

void InstallFolderProbe(FolderProbe probe)
{
    g_folderProbe = probe;
}

void ProbeFolder(FolderUse use, const QString &folder)
{
    if (g_folderProbe)
        g_folderProbe(use, folder);
}

// ---- Grids ----

void LoescheTabSpalten(grid::SpreadGrid *grid, int firstCol)
{
    if (!grid)
        return;
    // The range includes both ends: firstCol 1 clears columns 1 to 4, one more than FillBereichTab
    // writes.
    TabTools::TabClearRange(grid, firstCol, 1, firstCol + 3, grid->MaxRows());
}

void FillBereichTab(grid::SpreadGrid *grid, const vb::Variant &idList, qint16 tableNr, int firstCol, bool, int firstRow)
{
    if (!grid)
        return;
    const QString list = vb::Trim(idList.toString());
    if (idList.isNull() || list.isEmpty() || list == QLatin1String("0")) {
        LoescheTabSpalten(grid, firstCol);
        return;
    }
    // Remembered because each record found below adds a row while the grid is filled. The old
    // count is set again at the end, so with one row and two ids the second record lies beyond the
    // grid.
    const int rows = grid->MaxRows();
    LoescheTabSpalten(grid, firstCol);
    const int count = VBTools::SplitToTokens(list, QStringLiteral("\\"));
    // The ids are copied because Tokens is shared and the next split anywhere replaces its
    // contents.
    const QStringList ids = VBTools::Tokens.mid(1, count);

    const QString prefix = DBTOOLS::GetTabPrefix(tableNr);
    grid->setRedraw(false);
    grid->setBlockMode(true);
    int lastFilled = firstRow - 1;
    for (int i = 0; i < ids.size(); ++i) {
        // A skipped id still uses up its position, since the row comes from i: "5\x\9" from row 1
        // on fills rows 1 and 3 and leaves row 2 empty.
        const qint32 id = idOf(vb::Trim(ids.at(i)));
        if (id == 0)
            continue;
        SQLDefinition statement;
        statement.SQLRecordMode(DBTOOLS::PassThroughMode());
        statement.SQLSelect(prefix + QStringLiteral("RECID, ") + prefix + QStringLiteral("CODE, ") + prefix +
                            QStringLiteral("Bezeich"));
        statement.SQLFrom(vb::Variant(tableNr));
        statement.SQLWhere(prefix + QStringLiteral("RECID = ") + QString::number(id));
        DBTOOLS::RecordsetPtr rs = openSnapshot(statement.SQLExt(tableNr));
        if (!rs || rs->eof())
            continue;
        const int row = firstRow + i;
        grid->setMaxRows(grid->MaxRows() + 1);
        // Col to Col2 and Row to Row2 mark the block of three cells that the clip text goes into,
        // so they must be set first. Tabs separate the cells and the carriage return ends the row.
        grid->setCol(firstCol);
        grid->setRow(row);
        grid->setCol2(firstCol + 2);
        grid->setRow2(row);
        grid->setClip(rs->value(0).toString() + QLatin1Char('\t') + rs->value(1).toString() + QLatin1Char('\t') +
                      rs->value(2).toString().remove(QLatin1Char('~')) + QLatin1Char('\r'));
        lastFilled = qMax(lastFilled, row);
    }
    // Block mode and the second corner are reset so that later access to a single cell does not
    // address a block.
    grid->setBlockMode(false);
    grid->setCol2(0);
    grid->setRow2(0);
    // This clears up to the last column, not only the four cleared above. When no record was
    // found, lastFilled is firstRow - 1 and the clearing starts at firstRow itself.
    TabTools::TabClearRange(grid, firstCol, lastFilled + 1, grid->MaxCols(), grid->MaxRows());
    grid->SetActiveCell(2, 1);
    grid->setRedraw(true);
    grid->setMaxRows(rows);
}

vb::Variant ReadTabColumns(grid::SpreadGrid *grid, int row)
{
    if (!grid)
        return vb::Variant();
    const int readRow = row == 0 ? 1 : row;
    for (int col = 1; col <= grid->MaxCols(); ++col) {
        [[maybe_unused]] const double width = grid->ColWidth(col);
        [[maybe_unused]] const QString header = grid->cellText(col, 0);
        [[maybe_unused]] const QString cell = grid->cellText(col, readRow);
    }
    return vb::Variant();
}

// ---- Standard-text hand-over ----

void SetStdTextKey(qint32 key)
{
    g_stdTextKey = key;
}

qint32 GetStdTextKey()
{
    return g_stdTextKey;
}

void SetStdTextModus(qint16 mode)
{
    g_stdTextModus = mode;
}

qint16 GetStdTextModus()
{
    return g_stdTextModus;
}

// ---- Table lists and grid texts ----

namespace {

// One of the two casts succeeds for a list or combo box. For another widget or null no statement
// runs and only the wait cursor is switched off. The box is cleared before the open, so a failed
// read leaves it empty rather than with old entries.
void fillListFrom(QWidget *list, const QString &sql, const QString &prefix)
{
    auto *listBox = qobject_cast<QListWidget *>(list);
    auto *combo = qobject_cast<QComboBox *>(list);
    if (listBox)
        listBox->clear();
    if (combo)
        combo->clear();
    DBTOOLS::RecordsetPtr rs;
    if ((listBox || combo) && DBTOOLS::OpenRS(rs, sql, db::dbOpenSnapshot, DBTOOLS::PassThroughMode() + db::dbForwardOnly)) {
        for (; !rs->eof(); rs->moveNext()) {
            const QString name = fieldText(*rs, prefix + QStringLiteral("BEZEICH"));
            const qint32 recid = rs->value(prefix + QStringLiteral("RECID")).toLong();
            if (listBox) {
                // Creating the item with the list as its parent appends it and hands over its
                // ownership.
                auto *item = new QListWidgetItem(name, listBox);
                ui::setItemData(item, recid);
            } else {
                // CODE is read only for a combo box, so a statement that fills a list box need not
                // supply that column.
                const vb::Variant code = rs->value(prefix + QStringLiteral("CODE"));
                const QString shown = code.isNull() ? name : name + QStringLiteral("   (") + code.toString() + QLatin1Char(')');
                combo->addItem(shown);
                combo->setItemData(combo->count() - 1, recid, ui::ItemDataRole);
            }
        }
    }
    VBTools::WaitCursorOff();
}

QString listColumns(const QString &prefix)
{
    return prefix + QStringLiteral("BEZEICH, ") + prefix + QStringLiteral("RECID, ") + prefix + QStringLiteral("CODE");
}

}  // namespace

void FillListFromTable(qint16 tableNr, QWidget *list, SQLDefinition &statement, const QString &prefix)
{
    const QString pre = prefix.isEmpty() ? DBTOOLS::GetTabPrefix(tableNr) : prefix;
    // This works on the caller's own object: record mode and order remain changed after the call,
    // as do the columns and the table when they are added below.
    statement.SQLRecordMode(qint16(DBTOOLS::PassThroughMode() + db::dbForwardOnly));
    // A select list set by the caller is kept together with its table. It then has to supply
    // BEZEICH and RECID under the prefix, and CODE as well for a combo box.
    if (vb::Trim(statement.SQLSelect()).isEmpty()) {
        statement.SQLField(QStringLiteral(" DISTINCT "));
        statement.SQLField(listColumns(pre));
        statement.SQLFrom(vb::Variant(tableNr));
    }
    statement.SQLOrderInit();
    statement.SQLOrder(pre + QStringLiteral("BEZEICH"));
    fillListFrom(list, statement.SQLExt(tableNr), pre);
}

void FillListFromTable(qint16 tableNr, QWidget *list, const QString &statement, const QString &prefix)
{
    const QString pre = prefix.isEmpty() ? DBTOOLS::GetTabPrefix(tableNr) : prefix;
    const QString text = vb::Trim(statement);
    // The upper-case copy serves only to recognise the first word; the condition or statement is
    // taken from the original text, so values in it keep their case.
    const QString upper = vb::UCase(text);
    if (!text.isEmpty() && !upper.startsWith(QLatin1String("ALL")) && !upper.startsWith(QLatin1String("WHERE"))) {
        fillListFrom(list, text, pre);
        return;
    }
    SQLDefinition definition;
    definition.SQLRecordMode(qint16(DBTOOLS::PassThroughMode() + db::dbForwardOnly));
    definition.SQLSelectDistinct(listColumns(pre));
    definition.SQLFrom(vb::Variant(tableNr));
    // The five letters of WHERE are cut off: "where BA_CODE = 3" passes on " BA_CODE = 3". After
    // "ALL" the rest of the text is not used.
    if (upper.startsWith(QLatin1String("WHERE")))
        definition.SQLWhere(text.mid(5));
    definition.SQLOrder(pre + QStringLiteral("BEZEICH"));
    fillListFrom(list, definition.SQLExt(tableNr), pre);
}

bool TabHasFlag14(qint16 tableNr)
{
    return DBTOOLS::TabHasFlagOrDefault(DBTOOLS::MakeFlagString({14}), tableNr);
}

bool TabHasFlag52(qint16 tableNr)
{
    return DBTOOLS::TabHasFlagOrDefault(DBTOOLS::MakeFlagString({52}), tableNr);
}

bool TabHasFlag56(qint16 tableNr)
{
    return DBTOOLS::TabHasFlagOrDefault(DBTOOLS::MakeFlagString({56}), tableNr);
}

QString AreaRowsToFillText(db::Recordset &rs, qint32 &count)
{
    QString text;
    count = 0;
    // Reading starts at the current record and leaves the recordset at its end, so a caller that
    // needs the rows again has to move back first. A closed recordset gives an empty text and
    // count 0.
    for (; rs.isOpen() && !rs.eof(); rs.moveNext()) {
        text += fieldText(rs, QStringLiteral("BA_RECID")) + QLatin1Char('\t') + fieldText(rs, QStringLiteral("BA_CODE")) +
                QLatin1Char('\t') + fieldText(rs, QStringLiteral("BA_BEZEICH")) + QStringLiteral("\t\r");
        ++count;
    }
    return text;
}

QString PlanRowsToFillText(db::Recordset &rs, qint32 &count)
{
    constexpr qint16 Objects = 201;
    QString text;
    count = 0;
    // The names of further objects take a second query per plan row, which runs only when the row
    // lists at least one usable id.
    for (; rs.isOpen() && !rs.eof(); rs.moveNext()) {
        QString name = fieldText(rs, QStringLiteral("CHE_BEZEICH"));
        // Further objects: an id list "0012\0105\"; their names in list order.
        const int n = VBTools::SplitToTokens(fieldText(rs, QStringLiteral("PLA_OBJEKTEXT")), QStringLiteral("\\"));
        // Empty, non-numeric and zero entries drop out, so the IN list below holds nothing but
        // numbers: "0012\0105\" gives 12 and 105.
        QList<qint32> ids;
        for (int i = 1; i <= n; ++i) {
            if (const qint32 id = idOf(vb::Trim(VBTools::Tokens.at(i))))
                ids.append(id);
        }
        if (!ids.isEmpty()) {
            QStringList numbers;
            for (qint32 id : std::as_const(ids))
                numbers.append(QString::number(id));
            SQLDefinition statement;
            statement.SQLRecordMode(DBTOOLS::PassThroughMode());
            statement.SQLSelect(QStringLiteral("CHE_RECID, CHE_BEZEICH"));
            statement.SQLFrom(vb::Variant(Objects));
            statement.SQLWhere(QStringLiteral("CHE_RECID IN (") + numbers.join(QLatin1Char(',')) + QLatin1Char(')'));
            // The query asks for no order, so the names are kept by record number and then taken
            // in the order of the id list. An id without a record is left out, and one listed
            // twice appears twice.
            QHash<qint32, QString> names;
            if (DBTOOLS::RecordsetPtr others = openSnapshot(statement.SQLExt(Objects))) {
                for (; !others->eof(); others->moveNext())
                    names.insert(others->value(0).toLong(), others->value(1).toString());
            }
            QStringList listed;
            for (qint32 id : std::as_const(ids)) {
                if (names.contains(id))
                    listed.append(names.value(id));
            }
            // Without this test a row whose ids have no records, or whose query failed, would end
            // in empty parentheses.
            if (!listed.isEmpty())
                name += QStringLiteral(" (") + listed.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        // An empty field still gets its tab, so the following values stay in their columns.
        text += fieldText(rs, QStringLiteral("PLA_RECID")) + QLatin1Char('\t') + fieldText(rs, QStringLiteral("CHE_RECID")) +
                QLatin1Char('\t') + fieldText(rs, QStringLiteral("CHE_CODE")) + QLatin1Char('\t') + name +
                QStringLiteral("\t\r");
        ++count;
    }
    return text;
}

}  // namespace MeravoBAS
