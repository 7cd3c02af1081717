#pragma once

// Choosing where the manufacturer's database lies: a folder whose "daten"
// folder holds the file (in place of a drive letter).

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class ImportTS : public QDialog {
    Q_OBJECT
public:
    explicit ImportTS(QWidget *owner = nullptr);

    // The folder chooser; a cancelled choice keeps the folder.
    void ChooseFolder();
    // Imports from the chosen folder and unloads the form.
    void Import();

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *Drive1 = nullptr;
    QPushButton *BMBrowse = nullptr;
    QPushButton *BMOK = nullptr;
    QPushButton *BMCancel = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
};
