#pragma once

// The disinfectants (table 202): code, designation, active substances, one
// default concentration (table 16), a document link and fourteen
// descriptive texts on four pages; a data sheet prints the shown one.
// DesInfo shows the fourteen texts of a disinfectant to the plan editors.

#include <QDialog>
#include <memory>

#include "catalogs/CatalogueForm.h"
#include "framework/DesInfoService.h"
#include "framework/SeekCls.h"

class ComboBoxCls;
class QLabel;
class QPlainTextEdit;
class QTabWidget;

class Desinfekt : public CatalogueForm {
    Q_OBJECT
public:
    static constexpr int TextCount = 14;

    explicit Desinfekt(QWidget *owner, qint16 tableNr = 202);
    ~Desinfekt() override;

    QLineEdit *WIRKSTOFF = nullptr;
    QLabel *WirkstoffLab = nullptr;
    QLabel *KonzentrLab = nullptr;
    grid::SpreadGrid *KONZTAB = nullptr;
    grid::SpreadGrid *LinkComTab = nullptr;
    QTabWidget *SSTab1 = nullptr;
    QPlainTextEdit *DesinfText[TextCount] = {};
    QLabel *DesInfoLab[TextCount] = {};
    QPushButton *BMDruck = nullptr;

    // "INFO", then the documents of the product folder.
    void Fillcombo(ComboBoxCls &combo);
    void InitTableName();
    void filltable(const db::Recordset &rs);
    void PrintFieldDes();
    ComboBoxCls *combo() const { return m_combo.get(); }
    // Whether a file name is one the document list offers.
    static bool IsDocumentName(const QString &name);

protected:
    QList<QWidget *> CardTabOrder() const override;
    void fitGrids() override;
    void InitStammForm() override;
    void ClearStammCard() override;
    void DisableStammFields() override;
    void EnableStammFields() override;
    void LockSeekAndDelete() override;
    void UnlockSeekAndDelete() override;
    void ShowStammRecord() override;
    void StartNewRecord() override;
    QString SetSaveFields(qint32 recid, SQLDefinition &statement) override;
    QString UsedIn() override;
    void Unloading() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void concentrationEdited(int col, int row);
    void printClicked();

    std::unique_ptr<ComboBoxCls> m_combo;
    std::unique_ptr<SeekCls> m_concentrationSeek;
};

// The fourteen texts of one disinfectant, read-only, shown modal.
class DesInfo : public QDialog {
    Q_OBJECT
public:
    explicit DesInfo(QWidget *owner = nullptr);
    ~DesInfo() override;

    QGroupBox *Frame1 = nullptr;
    grid::SpreadGrid *TextTab = nullptr;
    QPushButton *Command1 = nullptr;

    void InitTableName();
    // Rows 1 to 14 get the texts; a row whose text needs more than the
    // standard height gets taller.
    void Fill(const QStringList &texts);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The text column takes the grid's width; the rows grow with their texts.
    void fitText();
};

// How the plan editors show DesInfo.
class DesInfoShow : public framework::DesInfoService {
public:
    void ShowDesInfo(QWidget *owner, const QStringList &texts) override;
};
