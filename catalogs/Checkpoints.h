#pragma once

// Objects and checkpoints (table 201): each entry belongs to one object
// group, may carry a symbol shown as a picture and may link to a leaflet.
// Changing an object's group also regroups the plan-to-area rows of the
// plans written for it, in the same transaction as the object's update.

#include <memory>

#include "catalogs/CatalogueForm.h"
#include "framework/SeekCls.h"

class ComboBoxCls;
class QCheckBox;
class QLabel;

class Checkpoints : public CatalogueForm {
    Q_OBJECT
public:
    explicit Checkpoints(QWidget *owner, qint16 tableNr = 201);
    ~Checkpoints() override;

    grid::SpreadGrid *Listtab = nullptr;
    grid::SpreadGrid *KlinikTabList = nullptr;
    grid::SpreadGrid *LinkComTab = nullptr;
    QLabel *GruppeLab = nullptr;
    QLabel *KlinikLab = nullptr;
    QLabel *Picture1 = nullptr;
    QCheckBox *ObjektChk = nullptr;
    QCheckBox *CheckpointCHK = nullptr;
    ui::HiddenOptionButton *SymbolTabCallBack = nullptr;
    QPushButton *BMPlanAkt = nullptr;

    // The leaflet designations (table 15, BA_TYP 0) into the combo.
    void Fillcombo(ComboBoxCls &combo);
    // Symbol folder + "SYMB" + the code padded with "0" to four characters + ".wmf".
    QString GetSymFileNamex() const;
    // PR_GRUPPE of the plan-to-area rows of every plan whose first object is
    // the object; false when the update failed (nothing shown).
    static bool UpdatePlanGroups(qint32 objectRecid, qint32 groupRecid);
    ComboBoxCls *combo() const { return m_combo.get(); }

protected:
    QList<QWidget *> CardTabOrder() const override;
    void fitGrids() override;
    void InitStammForm() override;
    void ClearStammCard() override;
    void DisableStammFields() override;
    void EnableStammFields() override;
    void ShowStammRecord() override;
    void StartNewRecord() override;
    bool CheckInput() override;
    QString SetSaveFields(qint32 recid, SQLDefinition &statement) override;
    QString AfterUpdate(qint32 recid) override;
    QString UsedIn() override;
    QString SearchCondition() const override;
    bool FormKeyDown(int keyCode, int shift) override;

private:
    qint32 gridRecid(grid::SpreadGrid *grid) const;
    void showSymbolPicture(const QString &code);
    void symbolEdited(int col);
    void symbolChosen();
    void groupEdited(int col, int row);
    void planAktClicked();

    qint32 m_groupAtDisplay = 0;
    bool m_symbolAnswered = false;
    std::unique_ptr<ComboBoxCls> m_combo;
    std::unique_ptr<SeekCls> m_symbolSeek;
    std::unique_ptr<SeekCls> m_groupSeek;
};
