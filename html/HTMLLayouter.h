#pragma once

// The editor of HTML layout templates: the page as it will be laid out (a head
// of three cells, a table whose columns are chosen and arranged for each of
// the eleven line types, a footer, the page background and a description),
// with the commands to open, save, save under another name, start from the
// default template and delete templates. Settings cell 38 chooses the kind:
// 1 skin-protection templates, anything else hygiene-plan templates.

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "html/HtmlTableLayout.h"
#include "framework/UnsavedWork.h"
#include "platform/ui/CommonDialogs.h"

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QTabBar;
class QToolBar;
class SeekCls;

namespace grid {
class SpreadGrid;
}
namespace ui {
class HiddenCheckBox;
class HiddenOptionButton;
}
namespace StammDruHTML {
class HtmlLayoutTemplate;
struct HtmlCellLayout;
}

class HTMLLayouter : public QWidget, public framework::UnsavedWork {
    Q_OBJECT
public:
    explicit HTMLLayouter(QWidget *owner = nullptr);
    ~HTMLLayouter() override;

    // The question of testsave.
    bool ConfirmClose() override { return testsave(); }

    // ---- Controls ----
    QGroupBox *KopfFrame = nullptr;
    grid::SpreadGrid *TabKopf = nullptr;
    QGroupBox *TabellenFrame = nullptr;
    QTabBar *TabelleTab = nullptr;
    QWidget *KindFrame = nullptr;
    QList<QCheckBox *> CHKSpalte;  // index = column kind 0 ... 18
    grid::SpreadGrid *Leiste = nullptr;
    grid::SpreadGrid *TabListe = nullptr;
    QGroupBox *FussFrame = nullptr;
    grid::SpreadGrid *Tabfuss = nullptr;
    QGroupBox *BeschrFrame = nullptr;
    QPlainTextEdit *BeschrTXT = nullptr;
    QGroupBox *HintergrundFrame = nullptr;
    grid::SpreadGrid *TabHintergrund = nullptr;
    grid::SpreadGrid *Dateitab = nullptr;
    QLabel *Picture1 = nullptr;
    QToolBar *Toolbar1 = nullptr;
    QMenu *popmenu = nullptr;
    QAction *Hinter = nullptr;
    QAction *Schrift = nullptr;
    QMenu *GRMenu = nullptr;
    QList<QAction *> GR;  // GR(1) ... GR(7) at 1 ... 7
    QMenu *TxtAusr = nullptr;
    QList<QAction *> txt;  // txt(1) ... txt(3) at 1 ... 3
    QAction *trenner3 = nullptr;
    QAction *Bild = nullptr;
    QAction *trenner2 = nullptr;
    QMenu *Var = nullptr;
    QList<QAction *> Variable;
    ui::HiddenCheckBox *FormShowMode = nullptr;
    ui::HiddenCheckBox *saveascancel = nullptr;
    ui::HiddenOptionButton *SeekTabCallBack = nullptr;
    QListWidget *File1 = nullptr;
    QLabel *pic = nullptr;
    QLabel *Picture2 = nullptr;
    QFrame *Line1 = nullptr;
    ui::CommonDialog CD1;

    // ---- Members ----
    void InitForm();
    // False, with the shown layout kept, when the template cannot be read.
    bool LoadHTMLini(const QString &name);
    void SaveHTMLini();
    void loadHtmlFilename();
    bool testsave();
    void SetFormMode();
    static QString makeSaveText(const QString &text);
    static QString getSaveText(const QString &text);
    QString CopyPic(const QString &path);
    void SETFONTTAB(grid::SpreadGrid *grid);
    void GETFONTTAB(grid::SpreadGrid *grid);
    void mkbitmap();
    void drawrect(double x1, double y1, double x2, double y2, qint32 colour);
    void xxxLoadHTMLini2(const QString &name);
    void TabKopf_MouseDown();

    // ---- Handlers (named as the form's events) ----
    void Toolbar1_ButtonClick(int index);
    void TabelleTab_Click();
    void CHKSpalte_Click(int kind);
    void TabListe_ColWidthChange(int col, double widthTwips);
    // Positions in twips of the table grid.
    void TabListe_MouseDown(int button, double x, double y);
    void TabListe_MouseMove(double x, double y);
    void TabListe_MouseUp(int button, double x, double y);
    void Form_MouseMove();
    // Mouse up on a frame next to the table at (x, y) twips of the table grid.
    void TableArea_MouseUp(double x, double y);
    void EndDrag();
    // grid 1 head, 2 table, 3 footer, 4 background.
    void Grid_RightClick(int grid, int col, int row);
    void Grid_Click(int grid, int col, int row);
    void Grid_DeleteKey(int grid);
    void Hinter_Click();
    void Schrift_Click();
    void GR_Click(int index);
    void txt_Click(int index);
    void Bild_Click();
    void Variable_Click(int index);
    void Picture1_DblClick();

    // ---- State ----
    HtmlTableLayout &layout() { return m_table; }
    int currentLineType() const { return m_lineType; }
    // The shown name (the name cell).
    QString templateName() const;
    bool isDragging() const { return m_dragging; }
    int dragSource() const { return m_dragSource; }
    const QImage &previewSurface() const { return m_surface; }
    // The grid a menu context number stands for.
    grid::SpreadGrid *gridOf(int number) const;
    // Number of table columns before the filler.
    int tableColumns() const;
    // Mode 1: skin protection.
    static bool skinMode();
    // The template file of a name in the editor's kind (found without regard
    // to case); "" for a name that is no plain file name.
    static QString templatePath(const QString &name);
    static QString previewPath(const QString &name);
    // Whether a name can name a template file (no folder parts, no leading
    // dot, no control characters, not empty).
    static bool isPlainName(const QString &name);
    // Copies the default templates ("Standard.vor", "Standard2.vor") from the
    // program's template folder into `targetFolder` where they are missing;
    // gives the number copied.
    static int InstallDefaultTemplates(const QString &targetFolder, const QString &sourceFolder = QString());

    static constexpr int ListeRowHeight = 400;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    // Folder n of the folder table, ending in "/" ("" when not set).
    static QString folderOf(int n);
    // A grid colour with the grid's default given as `fallback`.
    static qint32 colourOf(quint32 colour, quint32 fallback);
    void buildControls();
    void buildMenu();
    void setupGrids();
    void connectHandlers();
    void ShowLineLayout(int lineType);
    void StoreLineLayout(int lineType);
    void selectFirstTab();
    // The table grid's columns before the filler as cells.
    QList<LayoutCell> shownColumns() const;
    void showColumn(int col, const LayoutCell &cell);
    void addFiller(int col, qint32 width);
    void setTableWidth(int col, double twips);
    double tableWidthOf(int col) const;
    int columnAt(double x) const;
    void clearMarks(int lastRow);
    void markColumn(int col);
    // Reads a cell of the template into a grid's row 1 (and the picture into row 2).
    void cellToGrid(grid::SpreadGrid *grid, int col, const StammDruHTML::HtmlCellLayout &cell);
    StammDruHTML::HtmlCellLayout gridToCell(grid::SpreadGrid *grid, int col) const;
    void templateToForm(const StammDruHTML::HtmlLayoutTemplate &t);
    void formToTemplate(StammDruHTML::HtmlLayoutTemplate &t);
    bool loadTemplateFile(const QString &path);
    void loadDefault();
    bool writeTemplate(const QString &name);
    void deleteTemplate();
    // Saved; stopped (the caller stays); or nothing written but the caller
    // may go on (the description question was cancelled).
    enum class SaveOutcome { Saved, Stopped, GoOn };
    SaveOutcome save();
    // Save-as: the name handed back, cut; false when cancelled.
    bool askName();
    bool canEdit();
    void showThumbnail(const QString &file);
    void seekChosen();
    void setName(const QString &name);
    void setChosenBoxes(int lineType);

    HtmlTableLayout m_table;
    int m_lineType = 1;
    bool m_defaults = false;
    bool m_settingWidths = false;
    bool m_dragging = false;
    int m_dragSource = 0;
    int m_dragMarked = 0;
    int m_pendingWidthCol = 0;
    int m_menuGrid = 0;
    int m_menuCol = 0;
    int m_menuRow = 0;
    bool m_closing = false;
    QImage m_surface;
    SeekCls *m_seek = nullptr;
    QPixmap m_thumb;
};
