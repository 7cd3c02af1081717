#pragma once

// The editor of leaflets, care standards and reprocessing plans: one screen
// for the plan lines of the kind chosen when the form opens. A line names one
// checkpoint, the entries of its kind it belongs to, one rich text edited in
// place with the form's own formatting toolbar, a line type and a remark. The
// lines are offered in one tree, by entry.

#include <QHash>
#include <QIcon>
#include <QString>
#include <QWidget>
#include <memory>

#include "planning/PlanEditor.h"
#include "platform/ui/CommonDialogs.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
namespace richtext {
class RichTextBox;
}
using richtext::RichTextBox;

class PlanungAW : public PlanEditor {
    Q_OBJECT
public:
    explicit PlanungAW(QWidget *owner = nullptr);
    ~PlanungAW() override;

    // The working kind (PlanungsArt 2, 3, 4) and what it means.
    struct KindInfo {
        int planungsArt = 2;
        int ablauf = 1;    // PLA_ABLAUF written and read
        int areaType = 0;  // BA_TYP offered
        const char *caption = "Planung Merkblätter";
        const char *tag = "PLANUNGABLAUF";
        const char *listLabel = "Merkblatt";
        const char *frameCaption = "Objekt und Anweisungen";
        const char *icon = "Merkblatt";
    };
    // Any other value works as leaflets.
    static KindInfo KindOf(int planungsArt);
    // The window pictures by key ("Merkblatt", "Pflege", "Aufbereitung").
    static QIcon FormIcon(const QString &key);

    // ---- Controls ----
    QTreeWidget *Tree = nullptr;
    QToolButton *BMtvExpand;
    QGroupBox *ObjFrame;
    QLabel *ListtabLab, *ObjekttabLab;
    QGroupBox *RTFFrame;
    QToolBar *tb;
    QComboBox *FontCMB, *SizeCMB;
    RichTextBox *RTFWARUM = nullptr;
    QLabel *ZeilentypLab;
    QComboBox *Zeilentyp;
    QLineEdit *Text1;
    QPushButton *BMStandardtext;
    QLineEdit *Link;
    ui::CommonDialog CmD1;

    // ---- Public members ----
    void InitForm();
    void BufToScr(qint32 recordNumber) override;
    bool UserInputOK() override;
    void InitBereichTab();
    void FillTree(bool expand);
    // The entries of the kind with their plan lines as children, in the
    // entries' order and the relation rows' group and position.
    static void FillEntryTree(QTreeWidget *tree, int ablauf);
    void CheckCutCopyPaste();
    void Cut();
    void Copy();
    void Paste();

    const KindInfo &Kind() const { return m_kind; }
    // The toolbar button with that key ("bold", "link", ...).
    QAction *button(const QString &key) const { return m_buttons.value(key); }

    // ---- Event handlers (connected to the controls; callable from tests) ----
    void BMtvExpandClick();
    void BMStandardtextClick();
    void ToolbarButtonClick(int index) override;
    void tbButtonClick(const QString &key);
    void RTFWARUMSelChange();
    void FontCMBClick();
    void SizeCMBClick();
    void TreeNodeClick(QTreeWidgetItem *node);
    void TreeRightClickOnEmpty();
    void TabCallBackClick();
    void ObjekttabEditMode(int column, int row, int mode, bool changed);
    void ListtabEditMode(int column, int row, int mode, bool changed);
    void GridKeyDown(grid::SpreadGrid *grid, int &keyCode, int shift);
    void SeekTabEditMode(int column, int row, bool changed);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildTextToolbar();
    void connectControls();
    void placeControls();
    QList<QWidget *> screenControls() const override;
    QList<grid::SpreadGrid *> screenGrids() const override { return {Listtab, Objekttab}; }
    QList<QWidget *> cardTabOrder() const override;
    QList<QWidget *> treeTabOrder() const override;
    void ClearScreen() override;
    PlanData::LineValues screenValues() override;
    void showNewLine() override;
    void acceptDone() override;
    void showSavedLine() override;
    void removeFromTrees(qint32 recid) override;
    QStringList formsToClose() const override;
    void formShowModeChanged(int state);
    void objectHeaderCounted();
    void offsetClick(bool raise, bool pressed);
    void alignClick(int alignment);
    void indentClick(bool in);
    void colorClick();
    void linkClick();

    KindInfo m_kind;
    bool m_istHygieneplan = false;
    QString m_objectHeader;
    bool m_rightExpand = true;
    bool m_expandFlag = false;
    bool m_expandBusy = false;
    bool m_mouseDown = false;
    bool m_checking = false;
    bool m_toolbarBusy = false;
    bool m_selGuard = false;
    double m_savedSize = 0;
    int m_indentStep = 750;
    QHash<QString, QAction *> m_buttons;
};
