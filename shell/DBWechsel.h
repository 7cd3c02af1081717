#pragma once

// Switching the current data database to another file of the database
// folder: the first ten "*.mdb" files by name. A file that does not open, has
// no clinic table or too old a version brings the previous database back.

#include <QDialog>

class QListWidget;
class QPushButton;
class QGroupBox;

class DBWechsel : public QDialog {
    Q_OBJECT
public:
    explicit DBWechsel(QWidget *owner = nullptr);

    // The chosen file becomes the current data database. False when it was
    // refused (or nothing was chosen); the form then stays open.
    bool Accept();

    QGroupBox *Frame1 = nullptr;
    QListWidget *List1 = nullptr;
    QPushButton *BMAccept = nullptr;
    QPushButton *BMEnd = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void fillList();
    bool refuse(const QString &text);
    bool switchToChosen();
};
