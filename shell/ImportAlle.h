#pragma once

// The question of the disinfectant import when a designation exists already:
// each button leaves its answer number in the hidden box `Button` and hides
// the form (0 stop, 1 yes, 2 yes to all, 3 no, 4 no to all).

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class ImportAlle : public QDialog {
    Q_OBJECT
public:
    explicit ImportAlle(QWidget *owner = nullptr);

    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *BMOK = nullptr;
    QPushButton *BMALL = nullptr;
    QPushButton *BMNo = nullptr;
    QPushButton *BMNoAll = nullptr;
    QPushButton *BMCancel = nullptr;
    QLineEdit *Button = nullptr;

private:
    void answer(int number);
};
