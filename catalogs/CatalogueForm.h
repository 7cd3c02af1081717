#pragma once

// The one catalogue form: a card with the fields of one record, a search
// area with the criteria grid SuchTab and the embedded result grid
// SuchErgTab, the buttons BMAccept (new / save), BMDel and BMEnd (cancel /
// close) and the hidden state box FormShowMode (0 clean, 1 changed,
// 2 loading). Every catalogue form is this class with its settings and the
// steps it changes overridden; none repeats the save, delete, state or
// hand-back logic.
//
// A form opened by a plan editor as a look-up keeps the caller code it was
// opened with and, on closing with BMEnd, hands its code back to that editor
// by pulsing the editor's hidden TabCallBack button.

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <memory>

#include "data/DBTOOLSExec.h"
#include "data/DBTOOLSRecords.h"
#include "data/DBTOOLSTrans.h"
#include "framework/UnsavedWork.h"
#include "platform/vb/Variant.h"

class ComboBoxCls;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SQLDefinition;
class SeekCls;

namespace grid {
class SpreadGrid;
}
namespace ui {
class HiddenCheckBox;
class HiddenOptionButton;
}

class CatalogueForm : public QWidget, public framework::UnsavedWork {
    Q_OBJECT
public:
    // What a form sets instead of overriding.
    struct Settings {
        QString formName;            // the registry name ("StammTSL")
        qint16 tableNr = 0;
        qint32 cardHeight = 2535;    // twips, without the embedded result grid
        qint32 cardWidth = 6480;     // twips
        QList<int> lookupCodes;      // TabCallBackCode values the form answers
        bool checksEditRight = true; // settings cell 11 before saving and deleting
        bool noGroups = false;       // search without the group join
        bool sizable = false;
        QString tag;                 // window-position key; "" = physical table name
        qint16 seekLayoutTable = 0;  // table the search grids are laid out for; 0 = tableNr
        bool noImportCodes = false;
        bool closeListAfterDelete = false;  // else the row above the deleted one is shown
    };

    ~CatalogueForm() override;

    // Makes a form of the kind and runs its load sequence (not shown yet).
    template <typename Form, typename... Args>
    static Form *make(QWidget *owner, Args &&...args)
    {
        auto *form = new Form(owner, std::forward<Args>(args)...);
        form->Load();
        return form;
    }
    // The open form of that name and table, brought to the front; else null.
    static CatalogueForm *findOpen(const QString &formName, qint16 tableNr);

    // ---- Controls ----
    QGroupBox *StammFrame = nullptr;
    QLabel *KeyLab = nullptr;
    QLabel *BezeichLab = nullptr;
    QLineEdit *Code = nullptr;
    QLineEdit *Bezeich = nullptr;
    ui::HiddenOptionButton *SeekTabCallBack = nullptr;
    QGroupBox *SuchFrame = nullptr;
    grid::SpreadGrid *SuchTab = nullptr;
    grid::SpreadGrid *SuchErgTab = nullptr;
    QPushButton *BMSeekEntkoppeln = nullptr;
    QPushButton *BMAccept = nullptr;
    QPushButton *BMDel = nullptr;
    QPushButton *BMEnd = nullptr;
    ui::HiddenCheckBox *FormShowMode = nullptr;

    // ---- Public operations ----
    void DisplayStammData(qint32 recid);
    virtual void NoDisplay();
    void SetFormMode();
    // A changed or new record (state 1) asks save / discard / cancel; save
    // runs as BMAccept does.
    bool ConfirmClose() override;

    // ---- State ----
    const Settings &settings() const { return m_settings; }
    qint16 tableNr() const { return m_settings.tableNr; }
    const QString &prefix() const { return m_prefix; }
    qint32 currentRecid() const { return m_recid; }
    bool isNewRecord() const { return m_newRecord; }
    bool recordShown() const { return m_recordShown; }
    qint32 entryCount() const { return m_count; }
    // False when the count of entries was refused at the open (it was told).
    bool entryCountKnown() const { return m_countKnown; }
    int callerCode() const { return m_callerCode; }
    int state() const;
    SeekCls *seek() const { return m_seek.get(); }
    DBTOOLS::RecordsetPtr &record() { return m_rs; }
    // Twips of the card as laid out (at least the card height of the settings).
    qint32 effectiveCardHeight() const;

    // Runs the load sequence; make() calls it.
    void Load();

    // The editor form that answers a caller code ("Planung", "PLANHand",
    // "PlanungAW"); "" for codes without one.
    static QString EditorForCode(int code);

protected:
    CatalogueForm(QWidget *owner, Settings settings);

    // ---- Hooks ----
    virtual void InitStammForm();
    virtual void ClearStammCard();
    virtual void DisableStammFields();
    virtual void EnableStammFields();
    virtual void LockSeekAndDelete();
    virtual void UnlockSeekAndDelete();
    virtual void ShowStammRecord();
    // False (after its message) when the input cannot be saved.
    virtual bool CheckInput();
    virtual QString SetSaveFields(qint32 recid, SQLDefinition &statement);
    // The caption of the table that uses the shown record; "" when unused.
    // Shows nothing: the caller shows message 2100.
    virtual QString UsedIn();
    bool CheckInUse();
    // False (after its message) when the shown record may not be deleted.
    virtual bool CanDelete();
    virtual bool DeleteStammRecord(qint32 recid);
    virtual void StartNewRecord();
    virtual void CancelEdit();
    virtual void Unloading();
    virtual void ResizeForm();
    // True when the key was handled (and is swallowed).
    virtual bool FormKeyDown(int keyCode, int shift);
    virtual void SuchTabAdvance(bool forward);
    virtual void SuchTabFocus(bool gotFocus);
    virtual QString CaptionText();
    virtual DBTOOLS::RowCount CountEntries();
    virtual QString KeyColumn() const { return QStringLiteral("RECID"); }
    // Runs the search of the edited criteria column.
    virtual void RunSearch(int column);
    // The extra condition of the catalogue search.
    virtual QString SearchCondition() const { return QString(); }
    // The result-list row of the shown record (without the key).
    virtual QString ListRowText();
    // Runs inside the save's transaction after the UPDATE succeeded and
    // before the record is read back; a text other than "" is the message
    // shown (error icon) after the roll-back.
    virtual QString AfterUpdate(qint32 recid)
    {
        Q_UNUSED(recid);
        return QString();
    }
    // The buttons of a state (0 clean, 1 changed).
    virtual void EditModeButtons(int state);
    // BMAccept in state 1.
    virtual void Save();
    // The last step of loading.
    virtual void AfterLoad() {}
    // The card's controls in the order Tab walks them, top to bottom; the
    // buttons and the search follow.
    virtual QList<QWidget *> CardTabOrder() const;
    // Called after a save or delete committed.
    virtual void AfterSave(bool wasNew) { Q_UNUSED(wasNew); }
    // The search's plan kind for areas; -1: the current one.
    virtual int SearchPlanungsArt() const { return -1; }

    void UpdateCaption();
    bool EditRightGranted() const;
    void setState(int state);
    QGridLayout *cardLayout() const { return m_cardLayout; }
    // Where forms put controls beside the card (below the code and designation rows).
    QVBoxLayout *topLayout() const { return m_topLayout; }
    QWidget *topArea() const { return m_top; }
    // The button column beside the card (BMAccept, BMDel, BMEnd).
    QVBoxLayout *buttonLayout() const { return m_buttons; }
    void setCardHeight(qint32 twips) { m_settings.cardHeight = twips; }
    void setCardWidth(qint32 twips) { m_settings.cardWidth = twips; }
    void setTag(const QString &tag);
    // A one-cell grid used as combo box: a change of the selection marks the
    // form changed, Delete clears the selection and marks it changed.
    void bindComboGrid(grid::SpreadGrid *grid, ComboBoxCls *combo);
    // Hands the shown code back to the editor of the caller code.
    void HandBack();

    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // The designation columns of the search grids fill their width; forms
    // fit their own grids too.
    virtual void fitGrids();
    // A one-row code grid (record number, code, designation): the last
    // column fills the width and the grid is as high as its row.
    static void fitCodeGrid(grid::SpreadGrid *grid);
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

    Settings m_settings;
    QString m_prefix;
    qint32 m_recid = 0;
    bool m_newRecord = false;
    bool m_recordShown = false;
    qint32 m_count = 0;
    bool m_countKnown = true;
    bool m_searchDone = false;
    int m_callerCode = 0;
    QPointer<QWidget> m_editor;
    DBTOOLS::RecordsetPtr m_rs;
    std::unique_ptr<SeekCls> m_seek;
    bool m_showWindow = false;
    // Unloading leaves the main window disabled (a form opened from a plan editor).
    bool m_keepMainDisabled = false;

private:
    struct CardValue {
        QPointer<QObject> control;
        QVariant value;
    };
    void buildControls();
    void connectChangeEvents();
    void onStateChanged(int state);
    void acceptClicked();
    void endClicked();
    void delClicked();
    // Values of the card's controls; `boundOnly` takes only the Tag-bound text
    // and check boxes, whose stored values must equal the typed ones, and of
    // those with `columns` only the ones bound to these columns.
    QList<CardValue> cardValues(bool boundOnly, const QStringList *columns = nullptr) const;
    void restoreCard(const QList<CardValue> &values);
    // Rolls back and puts the typed values back in state 1; the database's
    // reason for the failure, taken before the roll-back, in `reason`.
    bool rollBackToTyped(DBTOOLS::Transaction &transaction, const QList<CardValue> &typed, QString &reason);
    // The typed values back on the card in state 1, the record let go.
    void putBackTyped(const QList<CardValue> &typed);
    // Rolls back, puts the typed values back in state 1 and shows 8001.
    void failSave(DBTOOLS::Transaction &transaction, const QList<CardValue> &typed,
                  const QString &message = QString());
    // The saved record read back: its values of the written columns are as typed.
    bool reread(qint32 recid, const QStringList &columns, const QList<CardValue> &expected);
    // The shown record's stored columns as read, for the next save to hold to.
    QHash<QString, vb::Variant> readColumns() const;
    void showOpenedRecord();
    // Leaves in the update only the columns whose value differs from the row
    // as read, each written while still stored so; gives the columns left.
    QStringList holdToRead(SQLDefinition &update) const;
    // After a save that matched no row: the stored record is shown with 8026,
    // or, when it is gone, the typed values stay with 8022.
    void refuseChangedElsewhere(DBTOOLS::Transaction &transaction, qint32 recid, const QList<CardValue> &typed);
    QString keyCondition(qint32 recid) const;
    void unload();
    void orderTabChain();
    void focusFirstStop();

    QHash<QString, vb::Variant> m_readStored;
    QList<QWidget *> m_chain;
    QWidget *m_top = nullptr;
    QVBoxLayout *m_topLayout = nullptr;
    QGridLayout *m_cardLayout = nullptr;
    QVBoxLayout *m_buttons = nullptr;
    bool m_unloaded = false;
    bool m_handingBack = false;
};
