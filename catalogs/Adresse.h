#pragma once

// The clinic record (table 1) of the start database: one record, no search,
// no new record, no delete. A save switches to the start database, writes
// the record (and, in maintenance mode, the project-settings text) in one
// transaction and returns to the data database.

#include "catalogs/CatalogueForm.h"

class QPlainTextEdit;

class Adresse : public CatalogueForm {
    Q_OBJECT
public:
    explicit Adresse(QWidget *owner, qint16 tableNr = 1);

    QLineEdit *Name2 = nullptr;
    QLineEdit *Strasse = nullptr;
    QLineEdit *PLZ = nullptr;
    QLineEdit *Ort = nullptr;
    QLineEdit *Tel = nullptr;
    QLineEdit *Fax = nullptr;
    QLineEdit *HFK = nullptr;
    QLineEdit *HygBeauftrag = nullptr;
    QLineEdit *ArztLeit = nullptr;
    QLineEdit *LeitOArzt = nullptr;
    QPlainTextEdit *Info = nullptr;
    QPlainTextEdit *Setting = nullptr;

    // Maintenance mode only: KL_SETTING of the record = the trimmed Setting
    // text; true at once outside maintenance mode.
    bool SaveKLSetting(qint32 recid);
    void ShowKlinikDaten();

protected:
    QList<QWidget *> CardTabOrder() const override;
    void InitStammForm() override;
    void AfterLoad() override;
    void DisableStammFields() override;
    void EnableStammFields() override;
    void ClearStammCard() override;
    void LockSeekAndDelete() override {}
    void UnlockSeekAndDelete() override {}
    void EditModeButtons(int state) override;
    void Save() override;
    void CancelEdit() override;
    bool CheckInput() override { return true; }
    void ResizeForm() override;

private:
    QList<QWidget *> fields() const;
    bool maintenance() const;
};
