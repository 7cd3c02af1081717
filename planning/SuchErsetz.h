#pragma once

// The window that replaces, in many plan lines at once, a member of staff,
// an object, a frequency or up to three disinfectants (each with its
// concentration) by others, limited to chosen areas and leaflets. A line
// that also serves areas outside the choice is split first: the chosen
// areas get a changed copy.

#include <QList>
#include <QString>
#include <QWidget>
#include <QtGlobal>
#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class SeekCls;
namespace grid {
class SpreadGrid;
}
namespace ui {
class HiddenCheckBox;
}

class SuchErsetz : public QWidget {
    Q_OBJECT
public:
    explicit SuchErsetz(QWidget *owner = nullptr);
    // The dialog, or nullptr when its lists of areas and leaflets could not
    // be read (told): an empty list would stand for "all" and a run would
    // search none of them.
    static SuchErsetz *Open(QWidget *owner = nullptr);
    bool readRefused() const { return m_readRefused; }
    ~SuchErsetz() override;

    // What the twenty grids hold: record numbers, 0 for none.
    struct Criteria {
        qint32 per1 = 0, per2 = 0, obj1 = 0, obj2 = 0, haeuf1 = 0, haeuf2 = 0;
        qint32 des1[3] = {}, konz1[3] = {}, des2[3] = {}, konz2[3] = {};
        bool anyProductReplacement() const;
    };
    // Whether a run would change anything.
    static bool RunAllowed(const Criteria &c);

    // ChangedElsewhere: lines kept changing on another workstation between the
    // run's read and its write, and it was rolled back each time.
    enum class Outcome { Done, NoCriterion, NothingFound, Cancelled, Failed, ReadFailed, ChangedElsewhere };
    struct Result {
        Outcome outcome = Outcome::Done;
        qint32 changed = 0;
        QString failure;
        // Another workstation's write refused the read or a write.
        bool locked = false;
    };
    // The run: lines selected, the overwrite question asked per line to
    // change (`confirm`, when no product replacement is given), then every
    // change in one transaction. `areas` and `leaflets` are the chosen
    // entries of the two lists (all of a list when none is chosen).
    static Result Run(const Criteria &c, const QList<qint32> &areas, const QList<qint32> &leaflets,
                      const std::function<bool()> &confirm, const std::function<void(qint32, qint32)> &progress = {});

    // False when a list could not be read (told); both are then empty.
    bool InitBereichTab();
    void SetFormMode();
    void CheckAusfuehren();
    Criteria criteria() const;
    // Unlocks the replacement grids of a given criterion, locks and clears
    // them when it is empty.
    void lockRule(grid::SpreadGrid *criterion);

    QGroupBox *SuchFrame = nullptr, *ErsetzFrame = nullptr, *BereicheFrame = nullptr, *MerkFrame = nullptr;
    grid::SpreadGrid *Per1Tab = nullptr, *Per2Tab = nullptr, *Obj1Tab = nullptr, *Obj2Tab = nullptr;
    grid::SpreadGrid *Haeuf1Tab = nullptr, *Haeuf2Tab = nullptr;  // objectNames "Häuf1Tab", "Häuf2Tab"
    grid::SpreadGrid *Des1Tab[3] = {}, *des2tab[3] = {}, *Konz1Tab[3] = {}, *Konz2Tab[3] = {};
    QListWidget *BerTab = nullptr, *AnwTab = nullptr;
    QLabel *AnzahlStationen = nullptr, *AnzahlAnwendungen = nullptr;
    QPushButton *BMAccept = nullptr, *BMEnd = nullptr;
    ui::HiddenCheckBox *FormShowMode = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void connectGrid(grid::SpreadGrid *g, bool criterion);
    void gridEditMode(grid::SpreadGrid *g, int column, bool changed);
    void gridKeyDown(grid::SpreadGrid *g, int &key, int shift);
    void productLockRule();
    void lookUp(grid::SpreadGrid *g, int column);
    qint16 tableOf(grid::SpreadGrid *g) const;
    bool isReplacement(grid::SpreadGrid *g) const;
    QList<grid::SpreadGrid *> allGrids() const;
    QList<grid::SpreadGrid *> replacementGrids() const;
    void FormShowModeClick();
    void BMAcceptClick();
    void BMEndClick();

    std::unique_ptr<SeekCls> m_seek;
    bool m_unloading = false;
    bool m_readRefused = false;
};
