#pragma once

// The system protocol: a yearly HTML page in the protocol folder with one
// table row per logged event, the newest on top.

#include <QString>
#include <QtGlobal>

namespace VBTools {

// Adds one row (time, Text, Detail, "OK" or "ERROR") to the protocol of the
// current year (Period 0) or month (Period 1); a Title gives a protocol of
// its own name. Writers in several programs at once are serialised, so no
// entry already in the file is lost. True when the entry was written.
bool WriteSystemProtocol(const QString &Text, const QString &Detail, bool OK, const QString &Title = QString(),
                         qint16 Period = 0);

}  // namespace VBTools
