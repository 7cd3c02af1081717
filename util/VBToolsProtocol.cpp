#include "util/VBToolsProtocol.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>
#include <atomic>
#include <cstdio>

#include "platform/vb/Dates.h"
#include "platform/vb/Format.h"
#include "platform/win/Environment.h"
#include "platform/win/Paths.h"
#include "util/HTMLCls.h"
#include "util/LanguageBas.h"
#include "util/ShellServices.h"

namespace VBTools {

namespace {

const QString Maker = QStringLiteral("Ventrik AG");
const QString CrLf = QStringLiteral("\r\n");

// Another program may be adding its entry; one entry takes milliseconds.
constexpr int LockWaitMs = 10000;

constexpr int MsgEntryLost = 26015;

// A protocol that cannot be written fails for every entry alike: one box a
// run says so, the rest would only repeat it.
std::atomic<bool> g_lossReported{false};

// Every lost entry goes to standard error, so that none is lost unseen.
bool entryLost(const QString &file, const QString &reason, const QString &entry)
{
    const QByteArray line = QStringLiteral("System protocol entry not written to %1 (%2): %3\n")
                                .arg(file, reason, entry)
                                .toLocal8Bit();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    if (!g_lossReported.exchange(true))
        LanguageBas::ShowMsgVar(MsgEntryLost, file, reason);
    return false;
}

// A title becomes part of the file name and must not lead out of the folder.
QString plainName(QString title)
{
    for (QChar &c : title) {
        if (win::isSeparator(c))
            c = QLatin1Char('_');
    }
    return title;
}

}  // namespace

bool WriteSystemProtocol(const QString &Text, const QString &Detail, bool OK, const QString &Title, qint16 Period)
{
    const double now = vb::fromDateTime(win::Clock::instance().now());
    const vb::Variant nowValue = vb::Variant::date(now);

    QString filePart;
    QString headingPart;
    if (Period == 0) {
        filePart = headingPart = vb::Format(nowValue, QStringLiteral("YYYY\\ "));
    } else if (Period == 1) {
        filePart = vb::Format(nowValue, QStringLiteral("YYYY\\-MM MMMM\\ "));
        headingPart = vb::Format(nowValue, QStringLiteral("MMMM\\ YYYY"));
    }

    const QString name = filePart + Maker +
        (Title.isEmpty() ? QStringLiteral(" Systemprotokolle.HTML")
                         : QLatin1Char(' ') + plainName(Title) + QStringLiteral(".HTML"));
    // Always the log folder: the current folder moves during a run, and a
    // year's entries belong in one file.
    const QString folder = win::logFolder();
    QDir().mkpath(folder);
    const QString file = win::joinPath(folder, name);
    const QString entry = QStringList{vb::DateToText(now), Text, Detail, OK ? QStringLiteral("OK") : QStringLiteral("ERROR")}
                              .join(QStringLiteral(" | "));

    // Reading, adding the row and writing back happen under one lock, so two
    // programs writing at once both keep their entries.
    QLockFile lock(win::nativePath(file) + QStringLiteral(".lock"));
    // A lock that cannot even be created means a folder we cannot write to;
    // the write below then fails and says so.
    const QDeadlineTimer deadline(LockWaitMs);
    while (!lock.tryLock(0) && lock.error() == QLockFile::LockFailedError) {
        if (deadline.hasExpired())
            return entryLost(file, QStringLiteral("locked by another program"), entry);
        QThread::msleep(2);
    }

    HTMLCls page;
    page.Silent = true;
    bool opened = false;
    if (QFileInfo::exists(win::nativePath(file))) {
        // A protocol we may only read (another user's, a folder in its
        // place) is one we cannot write, whatever its content.
        QFile target(win::nativePath(file));
        if (!target.open(QIODevice::ReadWrite)) {
            lock.unlock();
            return entryLost(file, target.errorString(), entry);
        }
        target.close();
        opened = page.InitHTMLAppend(file, true);
    } else {
        opened = page.InitHTML(file, file, QStringLiteral("fffff"));
        QString heading = Title.isEmpty() ? Maker + QStringLiteral(", Systemprotokoll für ") + headingPart
                                          : Maker + QStringLiteral(" - Hygienesysteme") + QStringLiteral("  ") + Title +
                QStringLiteral(" für ") + headingPart;
        heading += CrLf + CrLf;
        page.PrintHTML(heading, QStringLiteral("center"), QString(), QStringLiteral("5"), QStringLiteral("0000FF"),
                       true);
        QString created =
            (Title.isEmpty()
                 ? QStringLiteral("Aufzeichung aller relevanten System und Datenbankänderungen, erstellt am ")
                 : QStringLiteral("Protokoll in chronologischer Reihenfolge, erstellt am ")) +
            vb::Format(nowValue, QStringLiteral("DD.MMM.YYYY HH:NN")) + CrLf + CrLf;
        page.PrintHTML(created, QStringLiteral("center"), QString(), QStringLiteral("2"), QStringLiteral("000000"),
                       true);
        page.InitTable(4, QStringLiteral("95%"), QStringLiteral("CENTER"), 1);
    }
    // The box of a lost entry waits for the user; other writers need not.
    if (!opened) {
        lock.unlock();
        return entryLost(file, page.FileError().isEmpty() ? QStringLiteral("the table marker is missing")
                                                          : page.FileError(),
                         entry);
    }

    const QString size = QStringLiteral("2");
    const QString grey = QStringLiteral("666666");
    const QString white = QStringLiteral("FFFFFF");
    page.InitTableCols(1, QStringLiteral("7%"), QString(), QString(), size, grey, white);
    page.InitTableCols(2, QStringLiteral("13%"), QString(), QString(), size, grey, white);
    page.InitTableCols(3, QStringLiteral("73%"), QString(), QString(), size, grey, white);
    page.InitTableCols(4, QStringLiteral("7%"), QString(), QString(), size, OK ? grey : QStringLiteral("FF0000"),
                       white);

    page.PrintTableRow(true,
                       {vb::Variant(vb::DateToText(now)), vb::Variant(Text), vb::Variant(Detail),
                        vb::Variant(OK ? QStringLiteral("OK") : QStringLiteral("ERROR"))});
    if (!page.Append)
        page.CloseTable();
    // The entry counts only when it reached the file.
    if (page.CloseHTML(util::ShellServices::instance().mainWindow(), false) == vb::Variant(true))
        return true;
    lock.unlock();
    return entryLost(file, page.FileError(), entry);
}

void ReportLostProtocolEntriesAgain()
{
    g_lossReported = false;
}

}  // namespace VBTools
