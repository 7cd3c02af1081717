#pragma once

#include <QDialog>
#include <QPointer>

#include "shell/User.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {
class HiddenCheckBox;
}

// The login window: first the splash screen of start-up, then, once start-up
// checks FormMode, the dialog in which the user logs in. Start-up waits while
// settings cell 38 is True; a login or unloading the window sets it False.
class Login : public QDialog {
    Q_OBJECT
public:
    explicit Login(QWidget *parent = nullptr);
    ~Login() override;

    // The controls of the login are made when the window turns into the
    // dialog (FormMode); the splash screen of every start goes without them.
    QLineEdit *BenutzerName = nullptr;
    QLineEdit *Password = nullptr;
    QLabel *User = nullptr;
    QLabel *PasswortLab = nullptr;
    QPushButton *BMOK = nullptr;
    QPushButton *BMAbbruch = nullptr;
    ui::HiddenCheckBox *FormMode = nullptr;
    QLabel *ProjektLab = nullptr;
    QLabel *VersionLab = nullptr;
    QLabel *Rights = nullptr;
    QLabel *Mode = nullptr;
    QFrame *Line1 = nullptr;

    int failedTries() const { return m_tries; }
    // Whether the dialog waits for SUPERVISOR's own password after the
    // maintenance secret.
    bool awaitingSupervisorPassword() const { return m_awaitSupervisor; }

    // The login window that start-up shows; null when none is open.
    static Login *current();
    // Makes a name box turn typed a-z, ä, ö and ü into capitals.
    static void CapitalizeTyping(QLineEdit *box);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makeDialogControls();
    void switchToDialog();
    void okClicked();
    void cancelClicked();
    void loggedIn();
    // True, after its end, when the log-in's read came to nothing: no try.
    bool notRead(User::LoginCheck found);
    void failed(const QString &name, const QString &detail);
    QString detailText() const;

    int m_tries = 0;
    bool m_awaitSupervisor = false;
    bool m_unloaded = false;
};
