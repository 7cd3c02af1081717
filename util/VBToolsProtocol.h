#pragma once

// The system protocol: a yearly HTML page in the log folder with one table
// row per logged event, the newest on top.

#include <QString>
#include <QtGlobal>

namespace VBTools {

// Adds one row (time, Text, Detail, "OK" or "ERROR") to the protocol of the
// current year (Period 0) or month (Period 1); a Title gives a protocol of
// its own name. Writers in several programs at once are serialised, so no
// entry already in the file is lost. True when the entry was written; the
// first entry of a run that cannot be written is reported in a box naming
// the file and the reason, later ones only give False.
bool WriteSystemProtocol(const QString &Text, const QString &Detail, bool OK, const QString &Title = QString(),
                         qint16 Period = 0);

// The next entry that cannot be written is reported again, as in a new run.
void ReportLostProtocolEntriesAgain();

}  // namespace VBTools
