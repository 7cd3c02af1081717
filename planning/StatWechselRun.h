#pragma once

// The steps of switching an area's kind, silent: each returns its failure
// and the caller rolls back before anything is shown.

#include <QString>
#include <QtGlobal>
#include <optional>

namespace StatWechselRun {

// PR_PLAN of the area's relation row of oldPlan becomes newPlan.
bool RelinkRelation(qint32 newPlan, qint32 oldPlan, qint32 area);
// True when a skin-protection line lists the area; nullopt when the lines
// could not be read (PlanBulk::LastReadError() says why).
std::optional<bool> HasSkinProtection(qint32 area);
// True while the area still has the kind `asRead` (false when it has
// another or is gone); nullopt when it could not be read.
std::optional<bool> HasTypeAsRead(qint32 area, int asRead);
// What a write of an area's kind came to.
enum class AreaWrite { Written, Failed, ChangedElsewhere };
// BA_TYP of the area becomes `type`, only while it is still `asRead`: an
// area of another kind by now, or gone, is ChangedElsewhere.
AreaWrite SetAreaType(qint32 area, int type, int asRead);
// Moves the area's plan lines to `newKind`; the failure's message, empty on
// success (the database's error when the lines could not be read). Each
// line is written only as it was read: one saved elsewhere since sets
// `changedElsewhere`, and the caller rolls back and reads again.
QString MoveLines(qint32 area, int newKind, bool &changedElsewhere);

}  // namespace StatWechselRun
