/*
 * Walks a recordset from its current record to the end, builds the whole export text in memory and
 * then writes it to Export.txt in a folder the user picks. Write drives the run: DataLine makes
 * one line per record, with EscapeField applied to each value and EscapeLine to the joined line.
 * The INI key ExportDes supplies the folder the dialog starts in and takes the new one after a
 * successful write.
 */
#include "printing/DesExport.h"

#include "data/DBTOOLSExec.h"
#include "platform/db/Engine.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/MessageService.h"
#include "platform/win/Paths.h"
#include "platform/win/WholeFile.h"
#include "util/LanguageBas.h"
#include "util/SystemReason.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsIni.h"

namespace DesExport {

namespace {
// The place in this array is the place in the exported line, so moving an entry shifts the fields
// for whoever reads the file by position.
const char *const Columns[20] = {"DES_CODE",  "DES_BEZEICH", "DES_WIRKSTOFF", "DES_EINWIRK", "DES_LINK",
                                 "DES_KURZPROFIL", "DES_TEXT1", "DES_TEXT2", "DES_TEXT3", "DES_TEXT4",
                                 "DES_TEXT5", "DES_TEXT6", "DES_TEXT7", "DES_TEXT8", "DES_TEXT9",
                                 "DES_TEXT10", "DES_TEXT11", "DES_TEXT12", "DES_TEXT13", "DES_TEXT14"};
}

QString EscapeField(const QString &text)
{
    return QString(text).replace(QLatin1Char(';'), QStringLiteral("<SEM>"));
}

// Keeps a record on one physical line: "a\r\nb" becomes "a<CRLF>b", since the line feed is dropped
// first and the carriage return then turns into the mark.
QString EscapeLine(const QString &line)
{
    return QString(line).remove(QLatin1Char('\n')).replace(QLatin1Char('\r'), QStringLiteral("<CRLF>"));
}

// Each value is escaped before its separator is added, so a semicolon in the data cannot pass for
// a field end: "A;B", null and "C" give "A<SEM>B;;C;". Null and empty values keep their place as
// an empty field.
QString DataLine(const db::Recordset &rs)
{
    QString line;
    for (const char *c : Columns) {
        const vb::Variant &v = rs.value(QString::fromLatin1(c));
        line += EscapeField(v.isNull() || v.isEmpty() ? QString() : v.toString()) + QLatin1Char(';');
    }
    return EscapeLine(line);
}

bool Write(db::Recordset &rs, QWidget *owner)
{
    const QString start = VBTools::ReadIni(QStringLiteral("Directory"), QStringLiteral("ExportDes"), QStringLiteral("c:\\")).toString();
    ui::DialogRequest request;
    request.kind = ui::DialogKind::Folder;
    request.title = QStringLiteral("Bitte wählen sie das Verzeichnis aus, indem die Exportdatei gespeichert werden soll.");
    request.folder = win::nativePath(start);
    request.owner = owner;
    const ui::DialogAnswer answer = ui::DialogService::instance().run(request);
    // A cancelled choice writes nothing: neither the file nor the INI key.
    if (!answer.accepted || answer.fileNames.isEmpty() || answer.fileNames.first().trimmed().isEmpty())
        return false;
    const QString folder = win::withTrailingSeparator(answer.fileNames.first());
    const QString file = win::joinPath(folder, QStringLiteral("Export.txt"));
    VBTools::WaitCursorOn();
    QString text = QStringLiteral("[Header]\r\nSource = DesExport.ini\r\n\r\n[Data]\r\n");
    // There is no rewind before the walk; a recordset already at its end gives a file with just
    // the head.
    for (; !rs.eof(); rs.moveNext())
        text += DataLine(rs) + QStringLiteral("\r\n");
    // Rows not all read make no export: no file, no folder kept.
    if (rs.walkFailed()) {
        VBTools::WaitCursorOff();
        DBTOOLS::ShowDBErrors();
        return false;
    }
    QString reason;
    int error = 0;
    const bool ok = win::writeWholeFile(file, text.toUtf8(), &reason, {}, &error);
    VBTools::WaitCursorOff();
    if (!ok) {
        // The system's reason in the program's words, never the C library's.
        if (error != 0)
            reason = util::SystemReason(error);
        ui::MessageService::instance().show(
            QStringLiteral("Die Datei %1 kann nicht geschrieben werden:\r\n\r\n%2").arg(file, reason),
            LanguageBas::ProgramTitle(), ui::Exclamation);
        return false;
    }
    VBTools::WriteIni(QStringLiteral("Directory"), QStringLiteral("ExportDes"), folder);
    ui::MessageService::instance().show(QStringLiteral("Export erfolgreich in die Datei: \r\n\r\n") + file
                                            + QStringLiteral(" \r\n\r\ndurchgeführt."),
                                        LanguageBas::ProgramTitle(), ui::Information);
    return true;
}

}  // namespace DesExport
