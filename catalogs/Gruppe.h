#pragma once

// The groups of the object and checkpoint catalogue (table 10). A group is
// addressed by its counter GRP_TYP; GRP_RECID is set equal to it when the
// group is made, and objects refer to that.

#include "catalogs/CatalogueForm.h"

class QLineEdit;

class Gruppe : public CatalogueForm {
    Q_OBJECT
public:
    explicit Gruppe(QWidget *owner, qint16 tableNr = 10);

    QLineEdit *HTMLtxt = nullptr;

    // The search statement of a criteria column (4 code, 5 designation).
    static QString SearchStatement(int column, const QString &typed);

protected:
    QList<QWidget *> CardTabOrder() const override;
    QString KeyColumn() const override { return QStringLiteral("TYP"); }
    void ShowStammRecord() override;
    void ClearStammCard() override;
    QString SetSaveFields(qint32 recid, SQLDefinition &statement) override;
    QString UsedIn() override;
    DBTOOLS::RowCount CountEntries() override;
    void RunSearch(int column) override;
    QString ListRowText() override;
};
