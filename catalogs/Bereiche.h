#pragma once

// Areas, leaflets, care standards and reprocessing entries (table 15, told
// apart by BA_TYP), one mode per plan kind. In the area mode each entry also
// keeps four lists of skin-protection frequencies in the grid HäufTab.

#include "catalogs/CatalogueForm.h"

#include <memory>

#include "framework/SeekCls.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTabWidget;

class Bereiche : public CatalogueForm {
    Q_OBJECT
public:
    // The mode is the current plan kind; a look-up of the skin-protection
    // editor (code 20), or a plan kind outside 1 to 4, works as areas.
    explicit Bereiche(QWidget *owner, qint16 tableNr = 15);

    int mode() const { return m_mode; }
    // BA_TYP stored and counted in a mode.
    static int AreaType(int mode);

    QTabWidget *SSTab1 = nullptr;
    QLineEdit *Personal[2] = {nullptr, nullptr};
    QLabel *PersonalLab[2] = {nullptr, nullptr};
    QCheckBox *NoPrintChk = nullptr;
    QLineEdit *HTMLtxt = nullptr;
    QLabel *HTMLLab = nullptr;
    QLabel *HaeufTabLab = nullptr;
    grid::SpreadGrid *HaeufTab = nullptr;

protected:
    QList<QWidget *> CardTabOrder() const override;
    void InitStammForm() override;
    void ClearStammCard() override;
    void DisableStammFields() override;
    void EnableStammFields() override;
    void ShowStammRecord() override;
    bool CheckInput() override;
    QString SetSaveFields(qint32 recid, SQLDefinition &statement) override;
    QString UsedIn() override;
    DBTOOLS::RowCount CountEntries() override;
    QString CaptionText() override;
    void CancelEdit() override;
    int SearchPlanungsArt() const override { return m_mode; }

private:
    Bereiche(QWidget *owner, int mode, int);
    void tabChanged(int index);
    void frequencyEdited(int col, int row);
    void setCardControlsEnabled(bool on);

    int m_mode = 1;
    std::unique_ptr<SeekCls> m_frequencySeek;
};
