#pragma once

// The dialog that moves areas between the area kind (left, "Bereiche") and
// the leaflet kind (right, "Merkblätter"). OK switches the kinds in the
// database one area per transaction, splits the plan lines an area shares
// with others so that only its share changes plan kind, and moves its
// relation rows along. The consistency check of an area's plan lines lives
// here too; the main window's database check calls it per area.

#include <QHash>
#include <QString>
#include <QWidget>
#include <QtGlobal>

class QGroupBox;
class QLabel;
class QPushButton;
namespace grid {
class SpreadGrid;
}

class StatWechsel : public QWidget {
    Q_OBJECT
public:
    explicit StatWechsel(QWidget *owner = nullptr);
    // The dialog, or nullptr when its lists could not be read (told).
    static StatWechsel *Open(QWidget *owner = nullptr);

    // ---- Data work, usable without the dialog ----

    // Checks the area `statid`; `typ` is the plan kind its lines must have
    // (-1: any). Every finding is appended to ErrorLogFile(); nothing is
    // repaired or shown. Area entries and plan numbers are compared as whole
    // list items. False when the area's rows could not all be read (nothing
    // more is logged for it) or the log could not be opened.
    static bool TestAendernPlan(qint32 statid, qint32 typ);
    // The log the findings are appended to.
    static QString ErrorLogFile();

    // Moves every plan line listing the area to the plan kind `neuerTyp`:
    // a line of the area alone changes kind, a shared line is split (or the
    // area joins the line's partner of that kind). Runs inside the caller's
    // transaction; false after its message on the first failure.
    static bool AendernPlanArt(qint32 area, qint32 neuerTyp);
    // Hands the area's relation row of plan line `oldPlanSatz` to `newPlanSatz`.
    static bool AktPlanRela(qint32 newPlanSatz, qint32 oldPlanSatz, qint32 stationId);
    // True when the area has kind `typ`.
    static bool CheckBereichsTyp(qint32 area, qint32 typ);
    static bool HatBereichsTyp(qint32 area, qint32 typ) { return CheckBereichsTyp(area, typ); }

    // ---- The dialog ----

    // Both lists; false when one could not be read (told): no list is then
    // shown, and a dialog on screen closes.
    bool InitForm();
    // False when the list could not be read (told); the grid is left as it was.
    [[nodiscard]] bool InitTab(grid::SpreadGrid *tabelle, int bereichsTyp, bool withWhere = true);
    bool readRefused() const { return m_readRefused; }
    void MoveSelected(grid::SpreadGrid *source, grid::SpreadGrid *destination);
    void setbackcolor(grid::SpreadGrid *tabelle, qint32 color);

    QGroupBox *Frame1 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr;
    grid::SpreadGrid *VonTab = nullptr, *NachTab = nullptr;
    QPushButton *One = nullptr, *ALL = nullptr, *OneBack = nullptr, *AllBack = nullptr;
    QPushButton *BMOK = nullptr, *BMCancel = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void BMOKClick();
    void AllClick(bool toLeaflets);
    struct SwitchRun;
    // Switches the rows of one list that the user moved there; false when
    // an area failed or was changed elsewhere meanwhile.
    bool switchRows(grid::SpreadGrid *tabelle, int targetType, SwitchRun &run);

    // Each listed area's kind as the lists read it: a row is switched only
    // when the user moved it, and only while its area still has that kind.
    QHash<qint32, int> m_readTypes;
    bool m_unloading = false;
    bool m_readRefused = false;
};
