#pragma once

// The print dialog: plans, skin-protection plans, planning-data lists,
// catalogue lists, the disinfectant export file and the HTML site, one form
// in six modes.

#include "framework/HtmlExport.h"

#include <array>
#include <memory>

#include <QDialog>
#include <QList>
#include <QMap>
#include <QPointer>

class QCheckBox;
class QDateTime;
class QShowEvent;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;
namespace grid {
class SpreadGrid;
}
namespace ui {
class IntegerEntry;
}
namespace richtext {
class RichTextBox;
}
namespace db {
class Recordset;
}

class StammDru : public QDialog, public framework::PrintDialogChoices {
    Q_OBJECT
public:
    // The mode is settings cell 38 (GVFormModus): 0 plans, 4 skin-protection
    // plans, 2 and 6 planning data, -1 catalogue lists, 3 and 5 HTML export.
    explicit StammDru(QWidget *owner = nullptr);
    ~StammDru() override;

    struct ModeSpec {
        int mode;
        const char *caption;
        const char *tag;
        QList<int> topicPositions;
        int heightTwips;
        int widthTwips;  // 0: the default width
    };
    static const QList<ModeSpec> &Modes();
    static const ModeSpec &ModeOf(int mode);

    void InitModus();
    void InitPlanDruck();
    void InitPlanDatenDruck();
    void InitPlanDatenHaut();
    void InitKatalogDruck();
    void InitHTMLAusgabe();
    void InitBereichTab();
    void InitGruppenTab();
    void InitHTMLAnwTab();
    void InitPflStdTab();
    void InitAufbereitungTab();
    void EnablePrintControls();
    void DisablePrintControls();
    void LoadHTMLVorlagen();
    void DefineBereichVariablen(bool noPrint = false);

    void TopicChosen();
    void LayoutChosen();
    void RangeBoxLeft(QLineEdit *box);
    void PrintClicked(int index);

    // The print dispatcher behind the print buttons.
    void Printstamm(qint16 dbid);
    // Catalogue texts: a leading "ZZ" removed; designations of a list of ids.
    static QString ElimZZ(const QString &text);
    static QString GetMultiListWannText(const QString &idList, qint16 table, const QString &field);

    // ---- Plan query and composed list texts ----
    // The plan lines of the areas and groups ("|" lists; an empty group list
    // means all); `ForceTyp` is the layout kind of the plan-kind filter,
    // taken from the chosen layout when empty and handed back.
    bool PlanSQLAbfrage(std::unique_ptr<db::Recordset> &DataDB, const QString &stationsliste,
                        const QString &gruppenliste, bool istPflegeStandard, QString &ForceTyp);
    static QString GetMultiListOBJText(qint16 dbid, const QString &list, const QString &feld);
    static QString GetMultiPersonalListText(const QString &list, QString &personal1, QString &personal2,
                                            qint32 StatRecID = 0);
    // Kinds: 1 names, 2 concentrations, 3 names with concentrations, 4 agents.
    QString GetMultiDESListText(const QString &list, int typ, bool html = false) const;
    static QString GetMultiDESListText(const framework::PrintDialogChoices *dialog, const QString &list, int typ,
                                       bool html);
    // The texts of the four kinds at once (one read of the products).
    static std::array<QString, 4> GetMultiDESListTexts(const framework::PrintDialogChoices *dialog, const QString &list,
                                                       bool html = false);
    static QString GetMultiPerListText(const QString &list);
    // A look-up of the print under way (a catalogue's texts of a line) that
    // could not read its rows: told once (unless `told` already), and the
    // print is dropped at its end rather than printed with texts missing.
    static void noteFailedLookup(bool told);
    // How many look-ups noteFailedLookup was told of in this process.
    static quint64 FailedLookups();
    static QString ElimDelim(const QString &text);
    static qint32 getnummer(qint32 nummer) { return nummer == 0 ? 1 : nummer; }
    // A numeric range box ("Gruppe", "Kennung") as the whole number the
    // statement gets: its leading number with blanks ignored and the rest of
    // the text dropped (no number: 0), cut toward zero and kept within range.
    static qint64 RangeBoxNumber(const QString &text);
    static QString GetStationsBez(qint32 recId);
    static qint32 GetNRKEY(grid::SpreadGrid *grid);
    static QString GetTabSelectedKeys2(grid::SpreadGrid *grid, qint32 Max);
    static QString GetTabKeys2(grid::SpreadGrid *grid, qint32 Max = 1, int FirstCol = 1);

    // ---- Standard-text references, hyperlinks, rich text ----
    QString Textmaker(QString &text, const QString &seite, qint32 SatzID, qint32 StationId, QString &DateiName,
                      bool GetAsRTF);
    static QString GetTextPart(db::Recordset &DataDB, const QString &typ);
    QString GetHTMLLink(QString &text, qint32 SatzID, qint32 StationId, QString &DateiName);
    QString Zoom(QString &text, qint32 Faktor, bool Force) const;
    static QString GetCleanRTF(const QString &text);
    // The plain or rich text of a plan line as a report field takes it.
    QString PreparedRTF(const QString &stored, const QString &seite, qint32 SatzID, qint32 zoomFaktor, bool zoom,
                        bool clean);

    // ---- Plan prints ----
    void PrintPlan(QWidget *card, const QString &formular, qint32 &seiteFP, const QString &stationsliste,
                   const QString &gruppenliste, bool stationSW, bool gruppenSW, bool noZTCHK, bool stationNewSZ,
                   bool gruppeNewSZ, bool istPflegeStandard, QString &ExportPfad, QString &ExportTyp,
                   bool PDFGroupSW, QString &ForceTyp, bool &RunForContentDir, bool &WithContentDir);
    void InitContentsGrid();
    void AddContentsRow(const QString &ztyp, const QString &bezeich, qint32 seite, qint32 seiteBis, qint32 bereich,
                        qint32 gruppe);
    void PrintPlanInhalt();
    void PrintPlanDat();
    void PrintHautschutz(QWidget *card, const QString &formular, qint32 seiteFP, const QString &stationsliste,
                         bool noZTCHK, QString &ExportPfad, QString &ExportTyp);

    // The plan-text state lives with the dialog: the nesting counter of
    // Textmaker and the plan ids already reported for a bad link target.
    int textNesting() const { return m_textNesting; }
    // A print or a site export begins: the links reported and a failed
    // look-up noted so far are forgotten, so that its own are told.
    void ClearReportedLinks();

    int mode() const { return m_mode; }
    qint16 topic() const { return m_topic; }

    // What the HTML export reads.
    bool option(const QString &controlName) const override;
    QString listSelection(const QString &listName) const override;
    QString templateName(int kind) const override;
    QString pdfLayout(int kind) const override;
    QString startPage() const override;
    QString targetFolder() const override;
    qint32 firstPage() const override;
    qint32 fontZoomSize() const override;
    QWidget *gaugeOwner() const override { return const_cast<StammDru *>(this); }

    QLabel *StammListLab = nullptr;
    QListWidget *StammList = nullptr;
    QLabel *FormularListLab = nullptr;
    QListWidget *FormularList = nullptr;
    QLabel *VorschauLab = nullptr;
    QLabel *Vorschau = nullptr;
    QFrame *Figur1 = nullptr;
    QLabel *FormularLab = nullptr;
    QLabel *BereicheLab = nullptr, *ObjektgruppenLab = nullptr, *HTMLANWLab = nullptr, *PflegeStdLab = nullptr,
           *AufbereitungLab = nullptr;
    QListWidget *BereichList = nullptr, *Gruplist = nullptr, *HTMLAnwTab = nullptr, *PflegestdLst = nullptr,
                *AufbereitungLst = nullptr;
    QLabel *AnzahlBereiche = nullptr, *AnzahlGruppen = nullptr, *HTMLAnzAnw = nullptr, *AnzahlPflStd = nullptr,
           *AnzahlAufbereitung = nullptr;
    QGroupBox *BereichFrame = nullptr;
    QLabel *DruckbereichLab = nullptr;
    QRadioButton *All = nullptr, *Bezeich = nullptr;
    QLabel *VonLab = nullptr;
    QList<QLabel *> BisLab;
    QLineEdit *Von = nullptr, *Bis = nullptr;
    QCheckBox *InDatei = nullptr;
    QLabel *SortOrderLab = nullptr;
    QComboBox *SortOrderList = nullptr;
    QGroupBox *PLANFr = nullptr;
    QCheckBox *HYGchk = nullptr, *PROchk = nullptr, *AUSchk = nullptr, *DESchk = nullptr, *Ablaufplanung = nullptr,
              *Pflegestandard = nullptr, *AufbereitungChk = nullptr;
    QGroupBox *TextFr = nullptr;
    QRadioButton *AllesText = nullptr, *nurText = nullptr, *Referenz = nullptr, *Entfernen = nullptr;
    QCheckBox *Fontzoom = nullptr;
    QGroupBox *SeitenWFR = nullptr;
    QLabel *SeitenWLab = nullptr;
    QRadioButton *NoSW = nullptr, *StationSW = nullptr, *GruppenSW = nullptr;
    QCheckBox *StationNewSZ = nullptr, *GruppeNewSZ = nullptr, *StationNewDatei = nullptr, *GruppeNewDatei = nullptr;
    QLabel *SeiteFPLab = nullptr;
    ui::IntegerEntry *SeiteFP = nullptr;
    QCheckBox *ExportPDF = nullptr, *NoZTCHK = nullptr, *MakeContentDirChk = nullptr, *GrpHygOnlyChk = nullptr;
    QGroupBox *FormularFrm = nullptr;
    QList<QComboBox *> FormularCMB;
    QList<QToolButton *> BMFormular;
    QGroupBox *OptionFrame = nullptr;
    QCheckBox *LinkChk = nullptr, *RTFchk = nullptr, *PDFChk = nullptr, *LongName = nullptr, *ClkNurText = nullptr,
              *AnwOnlyGenChk = nullptr, *DELVChk = nullptr, *PlanAnzeigecHK = nullptr, *FontZoomHTML = nullptr;
    ui::IntegerEntry *FontZoomSize = nullptr;
    QLabel *StartseiteLab = nullptr;
    QLineEdit *Startseite = nullptr;
    QPushButton *BMStartseite = nullptr;
    QLabel *verzLabel = nullptr;
    QLineEdit *VerzTXT = nullptr;
    QPushButton *VerzCMD = nullptr;
    QList<QPushButton *> BMDrucken;
    QPushButton *BMEnd = nullptr;
    grid::SpreadGrid *InhaltTab = nullptr;
    richtext::RichTextBox *textrtf = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;
    // Entering a range box selects its text; the lists show the tool tip of
    // the entry under the pointer.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A print whose walk of rows ended on a read error: the error is told and
    // the print is dropped without output, never ended as if whole. True then.
    static bool dropFailedWalk(const db::Recordset &rs);
    // The rows of the list, counted by a move to its last row and back to
    // the first; when that cannot be done (a row that could not be read or
    // held) the print is dropped with the reason, and false.
    static bool countRowsOrDrop(db::Recordset &rs, qint32 &count);
    void buildControls();
    void showFor(const QList<QWidget *> &widgets, bool visible);
    void fillList(QListWidget *list, QLabel *count, const QString &where, const QString &order, qint16 table = 15);
    void chooseFolder();
    void chooseStartPage();
    void choosePdfLayout(int kind);
    // The PDF layout button of a plan kind: tool tip and set/empty picture.
    void showPdfLayout(int kind);
    void unload();
    void setCount(QListWidget *list, QLabel *label);

    QString exportFolderFor(const QString &ExportTyp, QString &ExportPfad);
    // The PDF file of a plan print: asked with the title as its name, in the
    // folder last used; "" when the choice was cancelled.
    QString pdfFileFor(const QString &title);
    void rememberPdfFolder(const QString &pdf, const QDateTime &before);
    void showEvent(QShowEvent *event) override;
    bool m_shownOnce = false;
    // A selection list could not be read: it is not "all entries", so nothing
    // is printed from this dialog.
    bool m_listsRefused = false;

    int m_textNesting = 0;
    QString m_reportedLinks;
    int m_mode = 0;
    qint16 m_topic = 0;
    QString m_pdfLayouts[7];
    bool m_unloaded = false;
    // The caller's controls this dialog disabled while it is open.
    QList<QPointer<QWidget>> m_callerControls;
    // Shared values the dialog changes, given back when it closes.
    int m_savedPlanungsArt = 0;
    bool m_savedIstHygieneplan = false;
    bool m_savedIstPflegeStandard = false;
    int m_savedFormModus = 0;
};
