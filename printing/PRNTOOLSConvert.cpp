// Conversion of layouts to dotted names, for the partner edition only.

#include "printing/PRNTOOLSState.h"

#include "framework/MeravoBAS.h"
#include "platform/db/FileSystemKind.h"
#include "util/LanguageBas.h"
#include "util/VBToolsForms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace PRNTOOLS {

using namespace detail;

namespace {

// Rewrites a layout so that its expressions use dotted names instead of underscored ones. The
// names come from a shared list that grows while variables and fields are defined, so those
// definitions must run before the conversion. Each name becomes a row, the layout is read line by
// line from a backup copy, and the rows are applied to text and condition lines outside quoted
// strings. The result goes to a temporary file that finally replaces the layout.
struct ConvertRow {
    QString plain;
    QString dotted;
    QString ConvertToken;
};

// Positions of `what` in `text` that lie outside double quotes.
QList<int> outsideQuotes(const QString &text, const QString &what)
{
    QList<int> out;
    int from = 0;
    for (;;) {
        const int at = text.indexOf(what, from);
        if (at < 0)
            break;
        // An odd number of quotes on either side means the match lies inside a string. In `A_B =
        // "A_B"` the first match has 0 before and 2 after and counts; the second has 1 and 1 and
        // does not.
        const int before = text.left(at).count(QLatin1Char('"'));
        const int after = text.mid(at + what.size()).count(QLatin1Char('"'));
        if (before % 2 == 0 && after % 2 == 0)
            out.append(at);
        from = at + what.size();
    }
    return out;
}

QString replaceOutsideQuotes(QString text, const QString &what, const QString &with)
{
    const QList<int> at = outsideQuotes(text, what);
    // Working from the last match to the first keeps the earlier positions valid when the
    // replacement has another length.
    for (int i = at.size() - 1; i >= 0; --i)
        text.replace(at[i], what.size(), with);
    return text;
}

QString convertExpression(QString expr, const QList<ConvertRow> &rows)
{
    static const QString marks = QStringLiteral("+,()<>=") + QChar(168);
    // Accent characters next to one of the marks act as string quotes. They become real quotes
    // first, because the replacements below count only those.
    for (int i = 0; i < expr.size(); ++i) {
        const QChar c = expr[i];
        if (c != QChar(180) && c != QChar(96))
            continue;
        for (const QChar m : marks)
            if (HasBlankNeighbour(expr, m, i + 1)) {
                expr[i] = QLatin1Char('"');
                break;
            }
    }
    // Names go to tokens first and to dotted names in a second pass. Replacing directly would turn
    // Ort_Nr into QS.Ort.Nr, and the row for Ort would then hit it again, giving QS.QS.Ort.Nr.
    for (const ConvertRow &r : rows) {
        if (expr.contains(r.plain))
            expr = replaceOutsideQuotes(expr, r.plain, r.ConvertToken);
        else
            expr = replaceOutsideQuotes(expr, r.plain.toUpper(), r.ConvertToken);
    }
    for (const ConvertRow &r : rows)
        expr = replaceOutsideQuotes(expr, r.ConvertToken, r.dotted);
    return expr;
}

}  // namespace

// Tells whether the nearest non-blank character to the left or right of the position is
// `character`. Another character on the left only ends that side; the right is still looked at.
bool HasBlankNeighbour(const QString &text, QChar character, int position)
{
    // Positions count from 1.
    for (int i = position - 2; i >= 0; --i) {
        if (text[i] == QLatin1Char(' '))
            continue;
        if (text[i] == character)
            return true;
        break;
    }
    if (text.size() > position) {
        for (int i = position; i < text.size(); ++i) {
            if (text[i] == QLatin1Char(' '))
                continue;
            return text[i] == character;
        }
    }
    return false;
}

bool ConvertLayoutNames(const QString &layoutName)
{
    VBTools::WaitCursorOn();
    struct Off {
        ~Off() { VBTools::WaitCursorOff(); }
    } off;
    ModuleState &s = S();
    const QString path = s.LayoutFolders[0] + layoutName;
    // A layout already marked is left alone and counts as success; the list is emptied so that its
    // names do not reach the next layout.
    if (LayoutValue(path, QStringLiteral("UserSection"), QStringLiteral("Converted")).trimmed() == QLatin1String("1")) {
        s.ConvertNameList.clear();
        return true;
    }
    if (QFileInfo::exists(path) && !QFileInfo(path).isWritable()) {
        LanguageBas::ShowMsgVar(26000, path);
        return false;
    }
    if (s.ConvertNameList.isEmpty())
        return false;
    QString list = s.ConvertNameList;
    while (list.contains(QLatin1String("||")))
        list.replace(QLatin1String("||"), QLatin1String("|"));
    QStringList names = list.split(QLatin1Char('|'));
    // Longer names come first, so that QS_Ort_Nr is handled before QS_Ort can match a part of it.
    for (int i = 0; i < names.size(); ++i)
        for (int j = i + 1; j < names.size(); ++j)
            if (names[j].size() > names[i].size())
                names.swapItemsAt(i, j);
    // From here on the names are used up: after a later failure they must be collected again by
    // new definitions.
    s.ConvertNameList.clear();
    QList<ConvertRow> rows;
    for (const QString &n : names) {
        if (n.isEmpty())
            continue;
        ConvertRow r;
        // QS_Kunde_Ort is looked for as Kunde_Ort and written as QS.Kunde.Ort.
        r.plain = n.startsWith(QLatin1String("QS_")) ? n.mid(3) : n;
        r.dotted = QString(n).replace(QLatin1Char('_'), QLatin1Char('.'));
        // The fixed six digits keep one token from being the start of another, as 1 would be of
        // 10.
        r.ConvertToken = QStringLiteral("ZBZCZDZFZGZHZKZLZMZNZPZRZSZTZ") + QStringLiteral("%1").arg(rows.size() + 1, 6, 10, QLatin1Char('0'));
        rows.append(r);
    }
    const QString backupFolder = s.LayoutFolders[0] + QStringLiteral("Backup/");
    // Made as the site's folders are: in a group's shared layout folder it is
    // the group's, and so is the copy in it.
    if (const int layouts = ::open(QFile::encodeName(s.LayoutFolders[0]).constData(),
                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        layouts >= 0) {
        const int made = MeravoBAS::MakeFolderAt(layouts, QByteArrayLiteral("Backup"));
        if (made >= 0)
            ::close(made);
        ::close(layouts);
    }
    const QString backup = backupFolder + layoutName;
    // An existing backup is never overwritten, and it is the source read below, so a repeated run
    // starts from the same text.
    if (!QFileInfo::exists(backup) && QFile::copy(path, backup))
        db::shareWithFolderGroup(backup);
    if (!QFileInfo::exists(backup))
        return false;
    QFile in(backup);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // Layouts saved by hand may end their lines with LF alone.
    QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    in.close();
    QStringList out;
    for (const QString &line : lines) {
        const QString upper = line.toUpper();
        // Everything before the cut is copied unchanged: up to and including the equals sign for
        // TEXT=, up to the keyword itself for COND.
        int cut = upper.indexOf(QLatin1String("TEXT="));
        if (cut >= 0)
            cut += 5;
        else
            cut = upper.indexOf(QLatin1String("COND"));
        if (cut >= 0)
            out << line.left(cut) + convertExpression(line.mid(cut), rows);
        else
            out << line;
        // This mark is what the check at the start of the next run finds.
        if (line.contains(QLatin1String("[UserSection]")))
            out << QStringLiteral(" Converted=1");
    }
    const QString output = s.LayoutFolders[0] + layoutName + QStringLiteral(".cnv");
    const QByteArray bytes = out.join(QStringLiteral("\r\n")).toUtf8();
    // The output is a new file of its own (never a left-over one, nor what a
    // link at its name points to). Only a whole output replaces the layout,
    // by one rename over it: a failure at any step leaves the layout as it was.
    QFile::remove(output);
    QFile o(output);
    // The data is forced to disk before the rename, so the layout's name cannot come to point at
    // content not yet written.
    bool written = o.open(QIODevice::WriteOnly | QIODevice::NewOnly) && o.write(bytes) == bytes.size() && o.flush() &&
                   ::fsync(o.handle()) == 0;
    if (o.isOpen()) {
        // It takes the layout's place: in a group's folder, the group's.
        db::shareWithFolderGroup(output);
        o.close();
        written = written && o.error() == QFileDevice::NoError;
    }
    if (!written || ::rename(QFile::encodeName(output).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(output);
        return false;
    }
    return true;
}

// Sets exactly one of the twenty flags to 1; a page outside 1 to 20 leaves them all 0. With
// `clear` the page is ignored and empty texts are sent.
void DefinePageFlags(qint16 page, bool clear)
{
    for (int i = 1; i <= 20; ++i)
        DefineVariable(QStringLiteral("NUM_PAGE_%1").arg(i),
                       clear ? QString() : (i == page ? QStringLiteral("1") : QStringLiteral("0")));
}

QString GetConvertNames()
{
    return S().ConvertNameList;
}

}  // namespace PRNTOOLS
