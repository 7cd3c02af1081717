#pragma once

// Frequencies (table 14), concentrations (16) and staff (379): one form for
// the three simple catalogues, the table chosen before it opens.

#include "catalogs/CatalogueForm.h"

class StammTSL : public CatalogueForm {
    Q_OBJECT
public:
    StammTSL(QWidget *owner, qint16 tableNr);

protected:
    void UnlockSeekAndDelete() override;
    QString UsedIn() override;
    bool CanDelete() override;

private:
    bool isProtectedStaff() const;
};
