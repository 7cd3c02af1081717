#pragma once

// The clinic record (table 1) of the start database: one record, no search,
// no new record, no delete. The form reads the stored record when it opens.
// A save switches to the start database, writes the changed fields (and, in
// maintenance mode, the project-settings text) in one statement that holds
// only while they are stored as the form read them, and returns to the data
// database.

#include <QHash>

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
    // Trimmed by column name (SETTING for the settings text in maintenance
    // mode): what differs from the record as the form showed it.
    QHash<QString, QString> changedFields() const;
    // The card's text boxes by column name, the settings text included.
    QHash<QString, QString> boxTexts() const;
    QList<QWidget *> fields() const;
    bool maintenance() const;

    // The clinic record as the form last read it, each field as stored.
    QHash<QString, QString> m_read;
    // The boxes' texts right after that read: a box may show a stored text
    // other than it is stored (line ends), which is no change of the user's.
    QHash<QString, QString> m_shown;
};
