#pragma once

// The core the plan editors share: the shown line and its bookkeeping, the
// accept, delete and close buttons, the save of a line with its relation
// rows, and the unloading. Each editor fills in what its window makes
// different: its screen, its trees and the catalogue forms it may open.

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>
#include <memory>

#include "framework/UnsavedWork.h"
#include "planning/PlanData.h"

namespace db {
class Recordset;
}
class QAction;
class QCloseEvent;
class QPushButton;
class QToolBar;
class SeekCls;
class PlanTrees;
namespace richtext {
class RichTextBox;
}
namespace grid {
class SpreadGrid;
}
namespace ui {
class HiddenCheckBox;
class HiddenOptionButton;
}

class PlanEditor : public QWidget, public framework::UnsavedWork {
    Q_OBJECT
public:
    explicit PlanEditor(QWidget *owner);
    ~PlanEditor() override;

    // ---- Controls every plan editor has ----
    grid::SpreadGrid *SeekTab = nullptr;
    grid::SpreadGrid *Objekttab = nullptr;
    grid::SpreadGrid *Listtab = nullptr;
    QToolBar *Toolbar1 = nullptr;
    QAction *ToolbarButton[4] = {};  // 1 print, 3 HTML
    QPushButton *BMAccept = nullptr, *BMDel = nullptr, *BMEnd = nullptr;
    ui::HiddenCheckBox *FormShowMode = nullptr;
    ui::HiddenOptionButton *TabCallBack = nullptr, *SeekTabCallBack = nullptr;

    // ---- Public members ----
    void SetFormMode();
    // Record number 0 clears and locks the screen.
    virtual void BufToScr(qint32 recordNumber) = 0;
    virtual bool UserInputOK() = 0;
    bool scrtobuf(qint32 recordNumber);
    bool SavePlanRela(qint32 recordNumber);
    // The search row of the skin-protection and leaflet editors.
    void Init_SuchTab();

    qint32 CurrentRecord() const { return m_recid; }
    bool IsNewLine() const { return m_newLine; }
    QString LoadedAreas() const { return m_loadedAreas; }

    // ---- Buttons ----
    void BMAcceptClick();
    void BMDelClick();
    void BMEndClick();
    // Toolbar entry 1 prints, 3 publishes as HTML.
    virtual void ToolbarButtonClick(int index) = 0;

    // A changed or new line asks save / discard / cancel, then each window
    // the editor opened asks about its own work, one after the other.
    bool ConfirmClose() override;
    bool ConfirmsOwnedWindows() const override { return true; }

protected:
    void closeEvent(QCloseEvent *event) override;

    // What an editor's window makes different.
    virtual void ClearScreen() = 0;
    // The editing controls and grids that LockScreen disables (grids locked)
    // and UnlockScreen enables.
    virtual QList<QWidget *> screenControls() const = 0;
    virtual QList<grid::SpreadGrid *> screenGrids() const = 0;
    void LockScreen() { setScreenEnabled(false); }
    void UnlockScreen() { setScreenEnabled(true); }
    void setScreenEnabled(bool on);
    virtual PlanData::LineValues screenValues() = 0;
    // The screen of a new line without Ctrl: cleared (and preset).
    virtual void prepareNewLine() { ClearScreen(); }
    // The frame caption and focus of a new line.
    virtual void showNewLine() = 0;
    // After the accept started a line, refused one or saved one.
    virtual void acceptDone() {}
    // Refuses the line with the box naming what is missing; the next keys
    // type into the missing entry (a grid: its code cell). Always false.
    bool refuseFor(QWidget *missing, const QString &text);
    // The trees and search list after a save of the shown line.
    virtual void showSavedLine();
    virtual void removeFromTrees(qint32 recid);
    // The catalogue and text forms closed with the editor.
    virtual QStringList formsToClose() const = 0;
    QList<QWidget *> openFormsToClose() const;
    QList<QPair<qint32, QString>> listedAreas() const;
    // The listed areas as stored (each once, at most 100; 22002 past that).
    QString stationList() const;

    // "+": the areas of the kind (at most 100, by name) into the area grid;
    // false when they cannot be read.
    bool listAreasOfKind(int areaType);

    // FormShowMode, TabCallBack and SeekTabCallBack.
    void makeHiddenControls();
    // The accept, delete and close buttons and the toolbar to their
    // handlers; the filter row opens for editing while it has the focus;
    // the Tab chain. Called before the editor connects its own controls.
    void connectEditorButtons();
    // The start of InitForm: state 2 (loading), the buttons' captions.
    void startInitForm();

    // The controls of the card in the order Tab walks them, top to bottom;
    // a grid leaves at its edges as its own advance handler says.
    virtual QList<QWidget *> cardTabOrder() const = 0;
    // The trees and what belongs to them, walked after the buttons and
    // before the search row.
    virtual QList<QWidget *> treeTabOrder() const = 0;

    void SetViewButtons();
    void SetEditButtons();
    void ShowPlanButtons() { SetViewButtons(); }
    void HidePlanButtons() { SetEditButtons(); }

    // The remark as stored and as its box showed it when the line loaded:
    // a remark the user left alone is saved as it was stored (line breaks
    // and length kept).
    void keepRemark(const QString &stored, const QString &shown);
    // The start of a ClearScreen: no line shown, no remark kept, the rich
    // texts emptied with the editor default font, FormShowMode held at 2;
    // returns the state to set back at the end.
    int startClear(std::initializer_list<richtext::RichTextBox *> texts);
    vb::Variant remarkToSave(const QString &boxText) const;
    // The end of a BufToScr: the line as read and as shown, which the save
    // holds to.
    void keepRead(db::Recordset &row);

    qint32 m_recid = 0;
    bool m_newLine = false;
    QString m_loadedAreas;
    qint32 m_firstObject = 0;
    bool m_unloading = false;
    std::unique_ptr<PlanTrees> m_trees;   // the line trees, where the editor has them
    std::unique_ptr<SeekCls> m_seek;      // the form's own search list
    std::unique_ptr<SeekCls> m_lookup;    // the grids' look-ups

private:
    // Tab walks the card, the buttons, the trees, the search row, and back
    // to the card; Ctrl+Tab leaves a grid as Tab at its edge does.
    void orderTabChain();

    // After a save refused because the line changed elsewhere: the stored
    // line, or none when it was deleted.
    void showStoredLine(qint32 recid);

    QString m_storedRemark, m_shownRemark;
    PlanData::ReadLine m_read;
};
