#pragma once

// The symbols (table 200): a symbol names a picture file of the symbol
// folder by its code. The form shows which pictures exist, offers the
// pictures that no symbol uses yet, and copies a picture to the clipboard.

#include "catalogs/CatalogueForm.h"

class QLabel;

class Symbol : public CatalogueForm {
    Q_OBJECT
public:
    explicit Symbol(QWidget *owner, qint16 tableNr = 200);

    QLabel *Picture1 = nullptr;
    QLabel *WMFCHK = nullptr;
    QLabel *JPGCHK = nullptr;
    QPushButton *SearchImage = nullptr;
    ui::HiddenOptionButton *SymCallBack = nullptr;

    // The names (upper-cased, without ending) of the pictures of the folder
    // that no code of the list names, each once, in folder order.
    static QStringList FreePictures(const QStringList &folderFiles, const QStringList &codes);
    void CheckPicture(const QString &code);
    void CopyToClipboard();
    void ShowFreePictures();

protected:
    QList<QWidget *> CardTabOrder() const override;
    void ClearStammCard() override;
    void DisableStammFields() override;
    void EnableStammFields() override;
    void ShowStammRecord() override;
    bool CheckInput() override;
    QString UsedIn() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void takeFreePicture();
    bool m_freeTaken = false;
};
