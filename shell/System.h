#pragma once

// The clinic-wide settings: presets of a new plan, list separators in print,
// the notice imprint on the four page formats, the editor's default font,
// the zoom of the plan texts, search-list options and switches. Most live in
// the clinic record's profile text of the start database, the separators and
// zoom factors in the INI file.

#include <QDialog>
#include <array>

#include "framework/UnsavedWork.h"

class ComboBoxCls;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace grid {
class SpreadGrid;
}
namespace ui {
class HiddenCheckBox;
class IntegerEntry;
}

class System : public QDialog, public framework::UnsavedWork {
    Q_OBJECT
public:
    explicit System(QWidget *owner = nullptr);

    // Asks about edited settings (state 1).
    bool ConfirmClose() override;

    // 1 unless the form is loading (2).
    void SetFormMode();
    // Fills the controls from the settings (load, and discarding edits).
    // False when the stored settings could not be read (told already): the
    // form then stores nothing and closes.
    bool FillControls();
    // Stores the settings. False when refused or failed; the form stays open.
    bool Accept();
    // State 1: discard the edits; state 0: close.
    void End();
    // The font dialog on an imprint label.
    void ChooseFont(int index);

    QCheckBox *HygChk = nullptr;
    QCheckBox *DesInfCHK = nullptr;
    QCheckBox *ProtoCHK = nullptr;
    QCheckBox *AushangCHK = nullptr;
    QLineEdit *OBJEKTText = nullptr;
    QLineEdit *HäufigText = nullptr;
    QLineEdit *PersonalText = nullptr;
    QLineEdit *DKDelimeter = nullptr;
    QLineEdit *DDDElimeter = nullptr;
    QComboBox *fontcmb = nullptr;
    QComboBox *SizeCMB = nullptr;
    ui::IntegerEntry *ZoomFaktorWarum = nullptr;
    ui::IntegerEntry *ZoomFaktorWie = nullptr;
    QCheckBox *Suchtabvis = nullptr;
    QCheckBox *gefundenmelden = nullptr;
    grid::SpreadGrid *SeekTabColorTab = nullptr;
    QCheckBox *BereichFilterChk = nullptr;
    QGroupBox *DruckFrame = nullptr;
    QCheckBox *DruckVar = nullptr;
    QCheckBox *Druckbest = nullptr;
    QCheckBox *KeineLeerzeilen = nullptr;
    QCheckBox *Doppel = nullptr;
    QCheckBox *AutoVergCode = nullptr;
    QCheckBox *NoLCaseCheck = nullptr;
    QCheckBox *SetHTMLAnkermarkeCheck = nullptr;
    std::array<QLineEdit *, 4> XAchse{};
    std::array<QLineEdit *, 4> YAchse{};
    std::array<QLabel *, 4> FontTXT{};
    ui::HiddenCheckBox *FormShowMode = nullptr;
    QPushButton *BMAccept = nullptr;
    QPushButton *BMEnd = nullptr;
    ComboBoxCls *SeekTabColor = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void fontBoxClicked(QComboBox *box);
    QString profileText() const;
    bool inputOk() const;
    // Accept without the close: the form stays open when it returns false.
    bool store();

    // The settings text as stored when the form last read it.
    QString m_storedSetting;
    // Whether that read succeeded: a save compares with what was read.
    bool m_settingsRead = false;
};
