#pragma once

// The notice shown at start-up when the report engine cannot be started. It
// downloads and starts nothing: "ends the program" closes the language and
// data databases and ends the program, the other button goes on without
// printing.

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;

class LLMessageFrm : public QDialog {
    Q_OBJECT
public:
    explicit LLMessageFrm(QWidget *owner = nullptr);
    void InitForm();
    void Accept(int index);

    QLabel *Message = nullptr;
    QLabel *PRNIcon = nullptr;
    QList<QPushButton *> BNAccept;
};
