#pragma once

// The standard texts (table 19): formatted texts with a code that plan texts
// refer to. Opened by a plan editor with caller code 99, the form starts a
// new standard text filled with the editor's text (StdTextVorgabe).

#include "catalogs/CatalogueForm.h"

namespace richtext {
class RichTextBox;
}

class STDText : public CatalogueForm {
    Q_OBJECT
public:
    explicit STDText(QWidget *owner, qint16 tableNr = 19);

    richtext::RichTextBox *RtfTextFeld = nullptr;
    QLabel *TextLab = nullptr;

    // The result-list text of a standard text: one line, at most 250
    // characters, "..." when cut.
    static QString ListText(const QString &plainText);

protected:
    QList<QWidget *> CardTabOrder() const override;
    void InitStammForm() override;
    void AfterLoad() override;
    void ClearStammCard() override;
    void DisableStammFields() override;
    void EnableStammFields() override;
    void ShowStammRecord() override;
    bool CheckInput() override;
    QString SetSaveFields(qint32 recid, SQLDefinition &statement) override;
    QString ListRowText() override;
    bool DeleteStammRecord(qint32 recid) override;
    void Unloading() override;
    void SuchTabAdvance(bool forward) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void editText();
};
