#pragma once

// The hyperlink dialog of the rich-text editor. Link mode: the user picks one
// link target (web or e-mail address, file, relative link, a page of the
// published plan site for an area, or a plan line) and the dialog leaves it
// in the editor's hidden Link box (empty when cancelled). Search mode (the
// SearchCheck box set before showing): find and replace in the editor's text.
//
// The editor is held weakly: it may be closed while the dialog waits.

#include <QDialog>
#include <QPointer>
#include <memory>

#include "framework/EditRTF.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class ComboBoxCls;
class SeekCls;
class SeekSource;

namespace Edit {
class TextSearch;
}
namespace grid {
class SpreadGrid;
}
namespace ui {
class HiddenCheckBox;
}

class HTMLlink : public QDialog {
    Q_OBJECT
public:
    explicit HTMLlink(EditRTF *editor, QWidget *parent = nullptr);
    ~HTMLlink() override;

    // Opened modal over the editor: link mode empties the editor's Link box
    // first; search mode sets SearchCheck.
    static void ShowLink(EditRTF &editor);
    static void ShowSearch(EditRTF &editor);

    // ---- Controls ----
    QTabWidget *LinkFrm = nullptr;
    QLineEdit *hyplink = nullptr;
    QLineEdit *Email = nullptr;
    grid::SpreadGrid *PlanArtCMBTab = nullptr;
    grid::SpreadGrid *Station = nullptr;
    grid::SpreadGrid *Gruppe = nullptr;
    QLineEdit *intLink = nullptr;
    QPushButton *file = nullptr;
    QLineEdit *RelLink = nullptr;
    grid::SpreadGrid *PlanungssatzTab = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label6 = nullptr, *Label7 = nullptr;
    QLabel *StationLab = nullptr, *GruppeLab = nullptr, *PlanungssatzTabLab = nullptr;
    QPushButton *BMOK = nullptr;
    QPushButton *BMEnd = nullptr;
    ui::HiddenCheckBox *FormShowMode = nullptr;
    ui::HiddenCheckBox *SearchCheck = nullptr;
    QGroupBox *SuchFrame = nullptr;
    QLineEdit *SuchTXT = nullptr;
    QLineEdit *ErsetzTXT = nullptr;
    QLabel *Label4 = nullptr, *Label5 = nullptr;
    QCheckBox *WortChk = nullptr;
    QCheckBox *GrossKleinChk = nullptr;
    QPushButton *BMSearch = nullptr, *BMErsetzen = nullptr, *BMAlleErsetzen = nullptr, *BmAbbruch = nullptr;

    ComboBoxCls &planKinds() { return *m_kinds; }

    // Clears the area and group grids, disables BMOK and switches the area
    // side by the chosen kind, leaving the plan-line grid alone.
    void ResetKindChoice();

    // The page folder and letter of a published plan kind ("merkblaetter/m");
    // "" for a kind that has no pages.
    static QString PageFolder(qint32 kind);
    // Why a target cannot stand in the hyperlink markup: 0 it can, else the
    // message number.
    static int CheckTarget(const QString &target);

    // The search position (1-based, 0 before the first search).
    int searchPosition() const;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLinkTabs();
    void buildSearchFrame();
    void loadLinkMode();
    void firstActivation();
    QList<QWidget *> textSources() const;
    void sourceTyped(QLineEdit *box);
    void switchPlanLineSources(bool chosen);
    void kindChanged();
    void chooseFile();
    void connectCodeGrid(grid::SpreadGrid *grid, void (HTMLlink::*search)(int, int));
    void searchArea(int col, int row);
    void searchPlanLine(int col, int row);
    void searchGroup(int col, int row);
    // Runs the search list on row 1 of the grid; false when the form is gone afterwards.
    bool lookUp(grid::SpreadGrid *grid, int col, const SeekSource &source);
    void gridKey(grid::SpreadGrid *grid, int &keyCode, int shift);
    qint32 chosenKind() const;
    // The target of the first enabled source; false when no source is enabled.
    bool buildTarget(QString &target) const;
    void okClick();
    void cancelClick();
    void findNext();
    void replace();
    void replaceAll();

    QPointer<EditRTF> m_editor;
    std::unique_ptr<ComboBoxCls> m_kinds;
    std::unique_ptr<SeekCls> m_seek;
    std::unique_ptr<Edit::TextSearch> m_search;
    bool m_firstActivation = true;
    bool m_unloaded = false;
};
