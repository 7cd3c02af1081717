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

#include "platform/ui/CommonDialogs.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class SeekCls;
namespace richtext {
class RichTextBox;
}
using richtext::RichTextBox;
namespace grid {
class SpreadGrid;
}
namespace ui {
class HiddenCheckBox;
class HiddenOptionButton;
}

class PlanungAW : public QWidget {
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
    grid::SpreadGrid *SeekTab;
    QGroupBox *ObjFrame;
    QLabel *ListtabLab, *ObjekttabLab;
    grid::SpreadGrid *Listtab, *Objekttab;
    QGroupBox *RTFFrame;
    QToolBar *tb;
    QComboBox *FontCMB, *SizeCMB;
    RichTextBox *RTFWARUM = nullptr;
    QLabel *ZeilentypLab;
    QComboBox *Zeilentyp;
    QLineEdit *Text1;
    QPushButton *BMStandardtext;
    QToolBar *Toolbar1;
    QAction *ToolbarButton[4];  // 1 print, 3 HTML
    QPushButton *BMAccept, *BMDel, *BMEnd;
    ui::HiddenCheckBox *FormShowMode;
    ui::HiddenOptionButton *TabCallBack, *SeekTabCallBack;
    QLineEdit *Link;
    ui::CommonDialog CmD1;

    // ---- Public members ----
    void InitForm();
    void BufToScr(qint32 recordNumber);
    bool scrtobuf(qint32 recordNumber);
    bool UserInputOK();
    void Init_SuchTab();
    void InitBereichTab();
    void FillTree(bool expand);
    // The entries of the kind with their plan lines as children, in the
    // entries' order and the relation rows' group and position.
    static void FillEntryTree(QTreeWidget *tree, int ablauf);
    void SetFormMode();
    bool SavePlanRela(qint32 recordNumber);
    void CheckCutCopyPaste();
    void Cut();
    void Copy();
    void Paste();

    const KindInfo &Kind() const { return m_kind; }
    qint32 CurrentRecord() const { return m_recid; }
    bool IsNewLine() const { return m_newLine; }
    QString LoadedAreas() const { return m_loadedAreas; }
    // The toolbar button with that key ("bold", "link", ...).
    QAction *button(const QString &key) const { return m_buttons.value(key); }
    // Whether the button shows the mixed state of its format.
    static bool isMixed(const QAction *action);

    // ---- Event handlers (connected to the controls; callable from tests) ----
    void BMAcceptClick();
    void BMDelClick();
    void BMEndClick();
    void BMtvExpandClick();
    void BMStandardtextClick();
    void ToolbarButtonClick(int index);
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
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildTextToolbar();
    void connectControls();
    void placeControls();
    void fillFontBox();
    void LockScreen();
    void UnlockScreen();
    void ClearScreen();
    void SetViewButtons();
    void SetEditButtons();
    void ShowPlanButtons() { SetViewButtons(); }
    void HidePlanButtons() { SetEditButtons(); }
    void formShowModeChanged(int state);
    void objectHeaderCounted();
    QList<QPair<qint32, QString>> listedAreas() const;
    void offsetClick(bool raise, bool pressed);
    void alignClick(int alignment);
    void indentClick(bool in);
    void colorClick();
    void linkClick();
    void setBoxGrey(QComboBox *box, bool grey);

    KindInfo m_kind;
    bool m_istHygieneplan = false;
    qint32 m_recid = 0;
    bool m_newLine = false;
    QString m_loadedAreas;
    qint32 m_firstObject = 0;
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
    bool m_unloading = false;
    QHash<QString, QAction *> m_buttons;
    std::unique_ptr<SeekCls> m_seek;
    std::unique_ptr<SeekCls> m_lookup;
};
