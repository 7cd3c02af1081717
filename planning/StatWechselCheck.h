#pragma once

// The consistency check of one area's plan lines against their relation
// rows: every finding becomes one line of the log "c:\Meravo-Error.log",
// which lands in the log folder. Nothing is repaired and nothing is shown.

#include <QString>
#include <QtGlobal>

namespace StatWechsel {

// The log the findings are appended to.
QString ErrorLogFile();

// Checks the area `statid`; `typ` is the plan kind its lines must have
// (-1: any). Area entries and plan numbers are compared as whole list items.
void TestAendernPlan(qint32 statid, qint32 typ);

}  // namespace StatWechsel
