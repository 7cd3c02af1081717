#pragma once

// The layout designer: a modal window on one layout file.

#include "platform/report/Engine.h"

#include <QList>

class QWidget;

namespace report {

// Opens the designer on the layout file and returns when it closes: 0 after
// a save, 1 when closed without saving, a negative code when it cannot open.
qint32 runDesigner(QWidget *owner, const QString &title, qint32 kind, const QString &path,
                   const QList<Definition> &variables, const QList<Definition> &fields);

}  // namespace report
