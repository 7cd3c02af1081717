#pragma once

// The disinfectant export file "Export.txt": an INI-style head that names the
// import description "DesExport.ini", then one line of 20 fields per record.

#include <QString>
#include <QStringList>

class QWidget;
namespace db {
class Recordset;
}

namespace DesExport {

// The data line of the current record (fields escaped, each followed by ";").
QString DataLine(const db::Recordset &rs);
// The escapes of one field and of the whole line.
QString EscapeField(const QString &text);
QString EscapeLine(const QString &line);

// Asks for the folder (INI "Directory"/"ExportDes"), writes the file from the
// current record to the last and reports. False when nothing was written
// (folder choice cancelled, file not writable); a cancel shows nothing.
bool Write(db::Recordset &rs, QWidget *owner);

}  // namespace DesExport
