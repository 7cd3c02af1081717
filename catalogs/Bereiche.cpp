/*
 * Serves four catalogues kept in one table, told apart by a type number; the mode chosen at
 * construction picks the row of Modes with captions, type and sizes. The card sits on the first
 * page of a tab control, and a grid with four frequency lists on the second, which only mode 1
 * shows. Each list is read from its own column into a group of three grid columns and on saving is
 * collected again from the group's hidden record numbers. Entries typed into the grid go through a
 * lookup in the frequency table.
 */
#include "catalogs/Bereiche.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "catalogs/KatalogUnits.h"
#include "catalogs/KatalogUse.h"
#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/HandOver.h"
#include "framework/MeravoBAS.h"
#include "framework/SeekCls.h"
#include "framework/TabTools.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/HiddenControls.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"

namespace {

constexpr qint16 Areas = 15;
// The table behind the grid entries: used both to fill in the stored lists and to look up typed
// ones.
constexpr qint16 Frequencies = 14;
// Also fixes the grid at 3 * 4 = 12 columns. The column list in the width rule of InitStammForm is
// written out for four groups and must follow a change here.
constexpr int FrequencyLists = 4;
// The columns of the four lists, in the order of the grid's column groups.
const char *const FrequencyColumns[FrequencyLists] = {"BA_HAEUFIGKEIT0", "BA_HAEUFIGKEIT1", "BA_HAEUFIGKEIT2",
                                                      "BA_HAEUFIGKEIT3"};
constexpr int MaxFrequencies = 30;

// One catalogue of the form. The caption and shutDown texts hold umlauts and are read as UTF-8;
// tag and letter are read as Latin-1 and must stay plain ASCII.
struct Mode {
    // Value of BA_TYP. It is not the mode number: modes 1, 2, 3 and 4 have types 1, 0, 2 and 3.
    int type;
    const char *caption;
    const char *shutDown;
    const char *tag;
    const char *letter;
    qint32 cardHeight;
};

// Mode n is entry n - 1, so the order of the rows must not change.
const Mode Modes[4] = {
    {1, "Katalog Bereiche", "Bereich stillegen", "BEREICHE", "S", 4065},
    {0, "Katalog Merkblätter", "Merkblatt stillegen", "ANWENDUNGEN", "A", 4065},
    {2, "Katalog Pflegestandards", "Pflegestandard stillegen", "PFLEGESTANDARD", "P", 3325},
    {3, "Katalog Aufbereitung", "Aufbereitung stillegen", "AUFBEREITUNG", "I", 3325},
};

// Always gives 1 to 4, which lets the other methods index Modes without a check. A plan kind of 0
// or 7, for example, falls back to 1, the areas.
int currentMode()
{
    const framework::HandOverValues &h = framework::HandOver();
    // The skin-protection editor sets no plan kind; its area grid takes areas.
    if (h.TabCallBackCode == 20)
        return 1;
    return h.PlanungsArt >= 1 && h.PlanungsArt <= 4 ? h.PlanungsArt : 1;
}

// Needs a mode from 1 to 4, as it indexes Modes directly.
CatalogueForm::Settings areaSettings(int mode)
{
    CatalogueForm::Settings s;
    s.formName = QStringLiteral("Bereiche");
    s.tableNr = Areas;
    s.cardWidth = 7470;
    s.cardHeight = Modes[mode - 1].cardHeight;
    s.tag = QString::fromLatin1(Modes[mode - 1].tag);
    s.lookupCodes = {6, 20, 36};
    return s;
}

}  // namespace

// Turns a mode into the type stored in the table, so mode 2 gives 0. Other numbers give 1, the
// type of the areas, in line with currentMode.
int Bereiche::AreaType(int mode)
{
    return mode >= 1 && mode <= 4 ? Modes[mode - 1].type : 1;
}

// Reads the hand-over values once. The mode is then fixed in m_mode, so later changes to those
// values do not affect an open form. The 0 is not read; it only selects the other constructor.
Bereiche::Bereiche(QWidget *owner, qint16) : Bereiche(owner, currentMode(), 0) {}

Bereiche::Bereiche(QWidget *owner, int mode, int) : CatalogueForm(owner, areaSettings(mode)), m_mode(mode)
{
    SSTab1 = new QTabWidget(topArea());
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    // The card frame is taken out of the top layout before it moves to the first page; the tab
    // control holding it is inserted at the top of that layout instead.
    topLayout()->removeWidget(StammFrame);
    auto *page0 = new QWidget;
    auto *page0Layout = new QVBoxLayout(page0);
    page0Layout->setContentsMargins(2, 2, 2, 2);
    StammFrame->setParent(page0);
    page0Layout->addWidget(StammFrame);
    SSTab1->addTab(page0, QStringLiteral("Stammdaten"));
    auto *page1 = new QWidget;
    auto *page1Layout = new QVBoxLayout(page1);
    page1Layout->setContentsMargins(2, 2, 2, 2);
    HaeufTabLab = new QLabel(QStringLiteral("Häufigkeiten des Hautschutzplans"), page1);
    HaeufTabLab->setObjectName(QStringLiteral("HäufTabLab"));
    HaeufTab = new grid::SpreadGrid(page1);
    HaeufTab->setObjectName(QStringLiteral("HäufTab"));
    page1Layout->addWidget(HaeufTabLab);
    page1Layout->addWidget(HaeufTab, 1);
    SSTab1->addTab(page1, QStringLiteral("Hautschutz"));
    topLayout()->insertWidget(0, SSTab1);

    QGridLayout *card = cardLayout();
    for (int i = 0; i < 2; ++i) {
        PersonalLab[i] = new QLabel(i == 0 ? QStringLiteral("Personal") : QStringLiteral("Personal 2"), StammFrame);
        PersonalLab[i]->setObjectName(QStringLiteral("PersonalLab"));
        PersonalLab[i]->setProperty("Index", i);
        Personal[i] = new QLineEdit(StammFrame);
        Personal[i]->setObjectName(QStringLiteral("Personal"));
        Personal[i]->setProperty("Index", i);
        Personal[i]->setProperty("Tag", i == 0 ? QStringLiteral("PERSONAL") : QStringLiteral("PERSONAL2"));
        Personal[i]->setMaxLength(100);
        card->addWidget(PersonalLab[i], 2 + i, 0);
        card->addWidget(Personal[i], 2 + i, 1, 1, 3);
    }
    NoPrintChk = new QCheckBox(StammFrame);
    NoPrintChk->setObjectName(QStringLiteral("NoPrintChk"));
    NoPrintChk->setProperty("Index", 0);
    NoPrintChk->setProperty("Tag", QStringLiteral("NOPRINT"));
    card->addWidget(NoPrintChk, 4, 1, 1, 3);
    HTMLLab = new QLabel(QStringLiteral("HTML Dateiname"), StammFrame);
    HTMLLab->setObjectName(QStringLiteral("Label1"));
    HTMLtxt = new QLineEdit(StammFrame);
    HTMLtxt->setObjectName(QStringLiteral("HTMLtxt"));
    // Stays disabled for good: setCardControlsEnabled leaves it out, since its text is derived
    // from the record number in ShowStammRecord.
    HTMLtxt->setEnabled(false);
    HTMLtxt->setMaximumWidth(90);
    card->addWidget(HTMLLab, 0, 2);
    card->addWidget(HTMLtxt, 0, 3);
    card->addWidget(Bezeich, 1, 1, 1, 3);
    KeyLab->setObjectName(QStringLiteral("CodeLab"));

    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int index) { tabChanged(index); });
    // Reacts only when a cell leaves edit mode with a changed text, so merely passing through a
    // cell starts no lookup.
    connect(HaeufTab, &grid::SpreadGrid::editModeChanged, this, [this](int col, int row, int mode, bool changed) {
        if (mode == 0 && changed)
            frequencyEdited(col, row);
    });
    // The clicked row does not matter: the first empty cell of the column, counted from the top,
    // gets a "*" and goes to the lookup as if typed. A full column does nothing. The lock is
    // tested at row 1 for the whole column.
    connect(HaeufTab, &grid::SpreadGrid::cellDoubleClicked, this, [this](int col, int) {
        if (col < 1 || HaeufTab->isCellLocked(col, 1))
            return;
        for (int row = 1; row <= HaeufTab->MaxRows(); ++row) {
            if (vb::Trim(HaeufTab->cellText(col, row)).isEmpty()) {
                HaeufTab->SetActiveCell(col, row);
                HaeufTab->setCellText(col, row, QStringLiteral("*"));
                frequencyEdited(col, row);
                return;
            }
        }
    });
    connect(HaeufTab, &grid::SpreadGrid::keyDown, this, [this](int &key, int shift) {
        TabTools::TabKeyDownChanged(key, shift, HaeufTab, FormShowMode);
        const int col = HaeufTab->ActiveCol();
        // The designation columns 3, 6, 9 and 12 pass 2, because a hidden record-number column
        // follows each group; the other columns pass 1.
        TabTools::TabKeyDown(HaeufTab, key, shift, col % 3 != 0 ? 1 : 2, FormShowMode);
    });
    connect(HaeufTab, &grid::SpreadGrid::gotFocus, this, [this] { TabTools::TabEditOn(HaeufTab, false, nullptr); });
    connect(HaeufTab, &grid::SpreadGrid::lostFocus, this, [this] { TabTools::TabEditOff(HaeufTab); });
    connect(HaeufTab, &grid::SpreadGrid::advance, this,
            [this](bool forward) { TabTools::TabAdvance(HaeufTab, 2, 1, forward, BMAccept, BMEnd); });
}

// Fits the form to its mode after the base set-up: modes 2 to 4 lose the frequency page, modes 3
// and 4 also the staff boxes. Then it builds the grid and widens the form if the grid needs it.
void Bereiche::InitStammForm()
{
    CatalogueForm::InitStammForm();
    SSTab1->setCurrentIndex(0);
    const Mode &m = Modes[m_mode - 1];
    setWindowTitle(QString::fromUtf8(m.caption));
    NoPrintChk->setText(QString::fromUtf8(m.shutDown));
    // The page is hidden, not removed, so its index stays 1 and the grid still exists for the
    // methods that clear, fill and save it in every mode.
    if (m_mode != 1)
        SSTab1->setTabVisible(1, false);
    if (m_mode >= 3) {
        for (int i = 0; i < 2; ++i) {
            Personal[i]->hide();
            PersonalLab[i]->hide();
        }
    }
    // Four groups of three columns: record number (hidden), code, designation.
    static const char *const headers[FrequencyLists] = {"Hautschutz", "Hautreinigung", "Hautpflege", "Desinfektion"};
    HaeufTab->setMaxCols(3 * FrequencyLists);
    HaeufTab->setMaxRows(15);
    HaeufTab->setDisplayRowHeaders(false);
    const double quarter = 7000.0 / FrequencyLists;
    for (int i = 0; i < FrequencyLists; ++i) {
        // Width 0 hides the record numbers, yet they are what SetSaveFields collects; code and
        // designation are there for the user.
        TabTools::SetColumn(HaeufTab, 3 * i + 1, 0, vb::Variant(QString()), grid::CellTypeEdit, false, 20);
        // Starting widths only: a quarter of 7000 is 1750 twips, giving 350 for the code and
        // 1382.5 for the designation. The call of share below replaces them.
        TabTools::SetColumn(HaeufTab, 3 * i + 2, grid::SpreadGrid::TwipsToColWidth(quarter * 0.20),
                            vb::Variant(QStringLiteral("Code")), grid::CellTypeEdit, false, 20);
        TabTools::SetColumn(HaeufTab, 3 * i + 3, grid::SpreadGrid::TwipsToColWidth(quarter * 0.79),
                            vb::Variant(QString::fromUtf8(headers[i])), grid::CellTypeEdit, false, 255);
    }
    // The four groups share the grid's real width, so that none is cut off:
    // each column at least as wide as its title and a usual entry (a short
    // code, a word like "wöchentlich"), the room to spare shared out a fifth
    // to the code and the rest to the designation.
    auto leastPixels = [this](int col) {
        const QString usual = col % 3 == 2 ? QStringLiteral("WWWW") : QStringLiteral("wöchentlich");
        return std::max(HaeufTab->minimumColumnPixels(col), QFontMetrics(HaeufTab->font()).horizontalAdvance(usual) + 8);
    };
    QList<int> shared;
    // Frame and scroll bar are counted in, so the four groups still fit once the vertical bar
    // appears.
    int needed = 2 * HaeufTab->frameWidth() + HaeufTab->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, HaeufTab);
    for (int i = 0; i < FrequencyLists; ++i) {
        shared << 3 * i + 2 << 3 * i + 3;
        needed += leastPixels(3 * i + 2) + leastPixels(3 * i + 3);
    }
    // Only the skin-protection areas show the grid.
    HaeufTab->setMinimumWidth(m_mode == 1 ? needed : 0);
    // Captures leastPixels by value because the grid gets this function as its size rule and may
    // call it after InitStammForm has returned.
    auto share = [this, leastPixels] {
        const double twipsPerPixel = HaeufTab->twipsPerPixelX();
        double least = 0;
        for (int col : {2, 3, 5, 6, 8, 9, 11, 12})
            least += leastPixels(col) * twipsPerPixel;
        // With an inner width of 8000 twips and 6000 needed, 2000 are spare, 500 for each group:
        // 100 go to the code and 400 to the designation. When the grid is too narrow the spare is
        // 0, never negative.
        const double spare = std::max(0.0, HaeufTab->InnerWidth() - least) / FrequencyLists;
        for (int i = 0; i < FrequencyLists; ++i) {
            const int code = 3 * i + 2, designation = 3 * i + 3;
            HaeufTab->setColWidth(code, grid::SpreadGrid::TwipsToColWidth(leastPixels(code) * twipsPerPixel + spare * 0.2));
            // Two pixels are held back in each group, so that the widths together stay below the
            // inner width.
            HaeufTab->setColWidth(designation, grid::SpreadGrid::TwipsToColWidth(
                                                   leastPixels(designation) * twipsPerPixel + spare * 0.8 - 2 * twipsPerPixel));
        }
    };
    share();
    HaeufTab->setSizeRule(QStringLiteral("frequency groups"), shared, share);
    // The form takes the width the frequency grid needs (wider than its card
    // when the four groups would not fit otherwise).
    if (QLayout *layout = topArea()->layout()) {
        // The grid's new minimum would reach the form's layout only later,
        // through posted requests: ask the tab control now.
        SSTab1->updateGeometry();
        layout->invalidate();
        layout->activate();
        const qint32 twips = qint32(layout->minimumSize().width() * Katalog::twipsPerPixel(false));
        // At 15 twips per pixel, a minimum of 600 pixels is 9000 twips and widens the form beyond
        // its 7470; 450 pixels are 6750 and change nothing.
        if (twips > settings().cardWidth) {
            setCardWidth(twips);
            resize(Katalog::pixelsFromTwipsX(twips), height());
        }
    }
}

// Counts by type, as the other three catalogues lie in the same table.
DBTOOLS::RowCount Bereiche::CountEntries()
{
    return DBTOOLS::CountRecords(Areas, vb::Variant(QStringLiteral("BA_TYP = ") + QString::number(AreaType(m_mode))),
                                 true);
}

// While the count is not known the caption stands alone. Otherwise 0 gives "(Kein Eintrag)", 1
// gives "(1 Eintrag)" and 5 gives "(5 Einträge)".
QString Bereiche::CaptionText()
{
    const QString caption = QString::fromUtf8(Modes[m_mode - 1].caption);
    if (!entryCountKnown())
        return caption;
    if (m_count <= 0)
        return caption + QStringLiteral(" (Kein Eintrag)");
    if (m_count == 1)
        return caption + QStringLiteral(" (1 Eintrag)");
    return caption + QStringLiteral(" (") + QString::number(m_count) + QStringLiteral(" Einträge)");
}

void Bereiche::ClearStammCard()
{
    CatalogueForm::ClearStammCard();
    TabTools::TabClearAll({HaeufTab});
    HTMLtxt->clear();
}

// Switches the card's text boxes only. NoPrintChk is left to the callers, because tabChanged must
// not alter it.
void Bereiche::setCardControlsEnabled(bool on)
{
    for (QWidget *w : {static_cast<QWidget *>(Code), static_cast<QWidget *>(Bezeich),
                       static_cast<QWidget *>(Personal[0]), static_cast<QWidget *>(Personal[1])})
        w->setEnabled(on);
}

void Bereiche::DisableStammFields()
{
    TabTools::TabLock(HaeufTab, true);
    setCardControlsEnabled(false);
    NoPrintChk->setEnabled(false);
}

void Bereiche::EnableStammFields()
{
    TabTools::TabUnlock(HaeufTab, true);
    // With the grid page in front the card's boxes stay disabled; tabChanged enables them when the
    // user returns to the card.
    setCardControlsEnabled(SSTab1->currentIndex() == 0);
    NoPrintChk->setEnabled(true);
}

// Lets only the page in front take part in keyboard input: the grid accepts focus on page 1 alone,
// the card's boxes are enabled on page 0 alone.
void Bereiche::tabChanged(int index)
{
    HaeufTab->setFocusPolicy(index == 1 ? Qt::StrongFocus : Qt::NoFocus);
    // The fields stay disabled while no record is shown or being made.
    setCardControlsEnabled(index == 0 && (m_recordShown || m_newRecord));
}

void Bereiche::ShowStammRecord()
{
    CatalogueForm::ShowStammRecord();
    // The letter of the mode and the record number padded to four digits: record 7 in mode 1 gives
    // S0007. Longer numbers are not cut, so 12345 gives S12345.
    HTMLtxt->setText(QString::fromLatin1(Modes[m_mode - 1].letter) + vb::Format(vb::Variant(m_recid), QStringLiteral("0000")));
    for (int i = 0; i < FrequencyLists; ++i) {
        // The last argument is the first column of the group, the hidden one: list 2 starts at
        // column 7.
        MeravoBAS::FillBereichTab(HaeufTab, m_rs->value(QString::fromLatin1(FrequencyColumns[i])), Frequencies, 3 * i + 1);
    }
}

// A missing designation brings the card to the front before the base check runs. The page change
// goes through tabChanged, which enables the box again for a record being shown or made.
bool Bereiche::CheckInput()
{
    if (vb::Trim(Bezeich->text()).isEmpty())
        SSTab1->setCurrentIndex(0);
    return CatalogueForm::CheckInput();
}

QString Bereiche::SetSaveFields(qint32 recid, SQLDefinition &statement)
{
    // An empty first staff box gets the default before the base method adds its fields. This holds
    // in every mode, also where the box is hidden.
    if (vb::Trim(Personal[0]->text()).isEmpty())
        Personal[0]->setText(QStringLiteral("Stationspersonal"));
    const QString code = CatalogueForm::SetSaveFields(recid, statement);
    for (int i = 0; i < FrequencyLists; ++i) {
        const vb::Variant list = TabTools::GetColList(HaeufTab, MaxFrequencies, 3 * i + 1, false, false,
                                                      QStringLiteral("0000\\|"));
        QString text = list.isNull() || list.isEmpty() ? QString() : list.toString();
        // A list with a single entry can come back as a number instead of text. 7 is then brought
        // to the form "0007|" and, after the replacement below, stored as "0007\"; 0 or less
        // counts as an empty list and becomes null.
        if (list.isPlainNumber())
            text = list.toLong() > 0 ? vb::Format(list, QStringLiteral("0000")) + QLatin1Char('|') : QString();
        text = text.replace(QLatin1Char('|'), QLatin1Char('\\')).trimmed();
        // The name goes in without the BA_ prefix, while ShowStammRecord reads the same column
        // with it.
        statement.SQLSet(QStringLiteral("HAEUFIGKEIT") + QString::number(i),
                         text.isEmpty() ? vb::Variant::null() : vb::Variant(text));
    }
    // Written with each save, so a new record lands in the catalogue it was made in and is found
    // by the filter of CountEntries.
    statement.SQLSet(QStringLiteral("TYP"), vb::Variant(AreaType(m_mode)));
    return code;
}

// Looks for the record number in PR_STATION of table 210 but answers with the caption of table
// 203. An empty text means no use was found.
QString Bereiche::UsedIn()
{
    return KatalogUse::NumberColumnUses(210, QStringLiteral("PR_STATION"), m_recid) ? DBTOOLS::GetTabCaption(203)
                                                                                     : QString();
}

void Bereiche::CancelEdit()
{
    CatalogueForm::CancelEdit();
    // Column 2 is the first visible one, as column 1 holds the hidden record numbers.
    TabTools::SetActiveCell(HaeufTab, 2, 1);
}

// Turns a typed text into an entry of the frequency table by way of a lookup. A cell left with
// blanks only is emptied and starts none.
void Bereiche::frequencyEdited(int col, int row)
{
    if (vb::Trim(HaeufTab->cellText(col, row)).isEmpty()) {
        HaeufTab->setCellText(col, row, QString());
        return;
    }
    HaeufTab->setCellText(col, row, HaeufTab->cellText(col, row).trimmed());
    // Only one lookup exists at a time: the previous one is unloaded before its object is
    // replaced. It is held in a member so that it lives on after this method returns.
    if (m_frequencySeek)
        m_frequencySeek->SeekUnload(false);
    m_frequencySeek = std::make_unique<SeekCls>();
    SeekCls *list = m_frequencySeek.get();
    // The comparison tells the lookup whether a code was typed (columns 2, 5, 8 and 11) or a
    // designation (3, 6, 9 and 12).
    list->SeekTabItem(this, HaeufTab, col, row, SeekSource(int(Frequencies)), col % 3 == 2, false, true);
    HaeufTab->Refresh();
    SetFormMode();
}

// HTMLtxt is listed at its place on the card, but being disabled it is passed over by the Tab key.
QList<QWidget *> Bereiche::CardTabOrder() const
{
    // The page tabs themselves: the tab box holds the card.
    return {SSTab1->focusProxy(), Code, HTMLtxt, Bezeich, Personal[0], Personal[1], NoPrintChk, HaeufTab};
}
