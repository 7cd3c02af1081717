#pragma once

#include <QDialog>

#include "framework/SeekCls.h"
#include "framework/UnsavedWork.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace grid {
class SpreadGrid;
}
namespace ui {
class HiddenCheckBox;
class HiddenOptionButton;
}  // namespace ui

// "Benutzerrechte": a supervisor searches, creates, changes and deletes users
// with their rights and the standard-user mark. The users live in the start
// database, which the form has open exclusively while it is open: each of
// its saves holds the file alone for that moment, nothing in between.
class UserInst : public QDialog, public framework::UnsavedWork {
    Q_OBJECT
public:
    explicit UserInst(QWidget *owner = nullptr);
    ~UserInst() override;

    // Asks about a user being edited (state 1).
    bool ConfirmClose() override;

    grid::SpreadGrid *SuchTab = nullptr;
    QLineEdit *Namen = nullptr;
    QLineEdit *Passwort[2] = {nullptr, nullptr};
    QCheckBox *Super = nullptr;
    QCheckBox *Bearbeiten = nullptr;
    QCheckBox *Layout = nullptr;
    QCheckBox *StdUser = nullptr;
    QPushButton *BMAccept = nullptr;
    QPushButton *BMDel = nullptr;
    QPushButton *BMEnd = nullptr;
    ui::HiddenOptionButton *SeekTabCallBack = nullptr;
    ui::HiddenCheckBox *FormShowMode = nullptr;

    // State 1 unless the form is loading.
    void SetFormMode();
    // The record number of the shown user; 0 when none.
    qint32 shownRecid() const { return m_recid; }
    SeekCls &seek() { return m_seek; }
    // Searches users whose name begins with the text ("*" lists all).
    void Search(const QString &text);
    // Shows the user with this record number.
    void ShowUser(qint32 recid);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    bool loadForm();
    void stateChanged(int state);
    void accept() override;
    void acceptClicked();
    void deleteClicked();
    void endClicked();
    bool save();
    bool checkEntries();
    void clearEntries();
    void enableEntries(bool on);
    bool supervisorRight();

    // Puts the user as stored into the form after a refused save; a user
    // deleted meanwhile leaves the form empty.
    void showStored();

    SeekCls m_seek;
    QLabel *m_nameLab = nullptr;
    QLabel *m_passLab = nullptr;
    QLabel *m_confirmLab = nullptr;
    QGroupBox *m_rightsFrame = nullptr;
    qint32 m_recid = 0;
    // The shown user's columns as read: a save writes only what changed,
    // and only while they are still stored so.
    QString m_readSetting;
    QString m_readMenu;
    QString m_readPassword;
    bool m_newUser = false;
    bool m_loaded = false;
    bool m_startOpen = false;
};
