// The entry to the layout chooser.

#include "printing/PRNTOOLSState.h"

#include "printing/PRNForm.h"

namespace PRNTOOLS {

using namespace detail;

// Stores the caller's wishes in the shared job record, lets the chooser work on it and reports
// whether a layout name stands there afterwards; a blank topic mask becomes the layout mask.
bool SelectFormular(qint16 dbid, const QString &layoutMask, const QString &topicMask, bool flag, qint16 showMode)
{
    PrintJobState &j = S().Job;
    j.DBID = dbid;
    j.LayoutMask = layoutMask;
    j.TopicMask = topicMask.trimmed().isEmpty() ? layoutMask : topicMask;
    j.PREVIEW = flag ? -1 : 0;
    j.SHOWMODE = showMode;
    PRNForm::ShowModal(nullptr);
    return !j.FORMULARNAME.trimmed().isEmpty();
}

}  // namespace PRNTOOLS
