#pragma once

// The window that makes every plan line of one area apply to a second area
// of the same kind as well: the target joins each line's area list and gets
// a relation row with the source row's position and group.

#include <QString>
#include <QWidget>
#include <QtGlobal>
#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class SeekCls;
namespace grid {
class SpreadGrid;
}
namespace ui {
class HiddenCheckBox;
}

class PlanungsUebernahme : public QWidget {
    Q_OBJECT
public:
    explicit PlanungsUebernahme(QWidget *owner = nullptr);
    ~PlanungsUebernahme() override;

    void SetFormMode();

    struct Result {
        bool ok = true;
        QString failure;     // the message of a failed statement
        qint32 changed = 0;  // lines that now list the target
        qint32 tooLong = 0;  // lines left out: their area list is full
        // The two areas are not (or no longer) of one kind, or one of them no
        // longer exists: nothing was written (ok is false, failure empty).
        bool kindsDiffer = false;
        qint32 sourceKind = -1;  // the source's stored kind; -1 when it is gone
    };
    // The take-over in one transaction (rolled back on failure, nothing
    // shown). The areas' kinds and the source's relation rows are read in it.
    static Result TakeOver(qint32 source, qint32 target, bool withGauge = false, QWidget *owner = nullptr);

    QGroupBox *Frame1 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr;
    grid::SpreadGrid *VonTab = nullptr, *NachTab = nullptr;
    QPushButton *BMAccept = nullptr, *BMEnd = nullptr;
    ui::HiddenCheckBox *FormShowMode = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void lookUp(grid::SpreadGrid *g, int column);
    void FormShowModeClick();
    void BMAcceptClick();
    void BMEndClick();

    std::unique_ptr<SeekCls> m_seek;
    bool m_unloading = false;
};
