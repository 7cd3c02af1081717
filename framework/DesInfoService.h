#pragma once

// How the plan editors show a disinfectant's fourteen description texts: the
// catalogue folder owns the window; the editors hand it the texts. Until the
// catalogue side is installed, nothing is shown.

#include <QStringList>

class QWidget;

namespace framework {

class DesInfoService {
public:
    virtual ~DesInfoService() = default;
    // Fills rows 1 to 14 of the info window's text grid with `texts` (Null read
    // as ""), raises a row that needs more than the standard height, and shows
    // the window modal, owned by `owner`.
    virtual void ShowDesInfo(QWidget *owner, const QStringList &texts) = 0;

    static DesInfoService *instance();           // null until installed
    static void install(DesInfoService *service);  // not owned; nullptr removes it
};

}  // namespace framework
