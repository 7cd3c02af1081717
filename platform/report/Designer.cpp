#include "platform/report/Designer.h"

#include "platform/report/ReportTypes.h"

namespace report {

qint32 runDesigner(QWidget *, const QString &, qint32, const QString &, const QList<Definition> &,
                   const QList<Definition> &)
{
    return ErrGeneric;
}

}  // namespace report
