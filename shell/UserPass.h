#pragma once

#include <QDialog>

#include "data/DBTOOLS.h"
#include "framework/UnsavedWork.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {
class HiddenCheckBox;
}

// The logged-in user changes the own password, after typing the old one.
class UserPass : public QDialog, public framework::UnsavedWork {
    Q_OBJECT
public:
    explicit UserPass(QWidget *owner = nullptr);
    ~UserPass() override;

    // Asks about a password change being typed (state 1).
    bool ConfirmClose() override;

    QLineEdit *OldPass = nullptr;
    QLineEdit *NewPass = nullptr;
    QLineEdit *ConfirmPass = nullptr;
    QPushButton *BMAccept = nullptr;
    QPushButton *BMEnd = nullptr;
    ui::HiddenCheckBox *FormShowMode = nullptr;

    void SetFormMode();
    // Not called: disable the three boxes, or enable them with the focus on
    // the old password.
    void DisableBoxes();
    void EnableBoxes();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    bool loadForm();
    // Reads the logged-in user's row into m_row; false when it is gone.
    bool readRow();
    void accept() override;
    void acceptClicked();
    // The accept without the close; false when refused or failed.
    bool changePassword();
    void endClicked();
    void clearBoxes(QLineEdit *focus);
    void boxEdited();

    QGroupBox *m_frame = nullptr;
    QLabel *m_labels[3] = {nullptr, nullptr, nullptr};
    DBTOOLS::RecordsetPtr m_row;
    bool m_loaded = false;
    bool m_startOpen = false;
};
