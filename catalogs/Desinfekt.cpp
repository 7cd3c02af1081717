/*
 * Edits one disinfectant with its agents, a concentration, a link to a document and a set of long
 * texts spread over four tab pages, and prints it as a data sheet. The position of a text in the
 * label arrays ties everything together: it gives the page, the caption, the numbered database
 * column and the printed line. The concentration grid works through a seek list and saves the id
 * in its first column. A second, read-only dialog shows the same texts in a grid and is filled
 * from a plain list by its caller.
 */
#include "catalogs/Desinfekt.h"

#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "catalogs/KatalogUse.h"
#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/CataloguePrintServices.h"
#include "framework/ComboBoxCls.h"
#include "framework/TabTools.h"
#include "platform/grid/KeyCodes.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/vb/Strings.h"
#include "util/LanguageBas.h"
#include "util/ShellServices.h"
#include "util/VBToolsForms.h"

namespace {

// Numbers of the tables that the form edits, looks concentrations up in and checks for uses.
constexpr qint16 Disinfectants = 202;
constexpr qint16 Concentrations = 16;
constexpr qint16 Plans = 203;

// The position in this array is the text's number throughout: entry 0 is shown beside the box for
// DES_TEXT1. Reordering the captions alone would put them beside the wrong stored texts. There
// must be one per text, as a missing entry would be a null pointer.
const char *const Labels[Desinfekt::TextCount] = {
    "Hersteller",        "Anwendungs-\r\ngebiet",      "Präparate\r\nKurzprofil",   "Zusammen-\r\nsetzung",
    "Anwendungs-\r\nmethode", "Mikrobiolog.\r\nWirkspektrum", "Listung",           "Dosiergeräte-\r\ntauglichkeit",
    "Material-\r\nverträglichkeit", "Toxikologie", "Gebindegrößen", "Hersteller-\r\nhinweise",
    "Besondere\r\nHinweise", "Erfahrungen"};
// The row headings of the read-only dialog, in the same order as Labels but with some words
// written differently.
const char *const InfoHeaders[Desinfekt::TextCount] = {
    "Hersteller",        "Anwendungs-\r\ngebiet",      "Präperate\r\nKurzprofil",   "Zusammen-\r\nsetzung",
    "Anwendungs-\r\nmethode", "Mikrobiologisches\r\nWirkspektrum", "Listung",      "Dosiergeräte-\r\ntauglichkeit",
    "Material-\r\nverträglichkeit", "Toxikologie", "Gebindegrößen", "Hersteller-\r\nhinweise",
    "Besondere\r\nHinweise", "Erfahrungen"};
// Page of each text: 0-2 "Allgemein", 3-6 "Anwendung", 7-9 "Daten", 10-13 "Hinweise".
int pageOf(int text) { return text <= 2 ? 0 : text <= 6 ? 1 : text <= 9 ? 2 : 3; }

// Runs before the form exists, to supply the argument of the base constructor.
CatalogueForm::Settings disinfectantSettings()
{
    CatalogueForm::Settings s;
    s.formName = QStringLiteral("Desinfekt");
    s.tableNr = Disinfectants;
    s.cardWidth = 9450;
    s.cardHeight = 7185;
    s.lookupCodes = {2, 12, 13, 14, 15};
    s.noGroups = true;
    return s;
}

// One row for the chosen concentration: the id in column 1, which has width 0, then the code and
// the designation. SetSaveFields reads the id from there and PrintFieldDes the other two.
grid::SpreadGrid *concentrationGrid(QWidget *parent)
{
    auto *g = new grid::SpreadGrid(parent);
    g->setObjectName(QStringLiteral("KONZTAB"));
    g->setMaxCols(3);
    g->setMaxRows(1);
    g->setDisplayColHeaders(false);
    g->setDisplayRowHeaders(false);
    g->setScrollBars(grid::ScrollBarsNone);
    TabTools::SetColumn(g, 1, 0, vb::Variant(QString()), grid::CellTypeEdit, false, 20);
    TabTools::SetColumn(g, 2, 9, vb::Variant(QString()), grid::CellTypeEdit, false, 20);
    TabTools::SetColumn(g, 3, 21, vb::Variant(QString()), grid::CellTypeEdit, false, 100);
    g->setFixedHeight(24);
    return g;
}

// A page of texts that asks for the height of two boxes and scrolls to the
// others, so that the form fits a small screen.
class TextPageScroll : public QScrollArea
{
public:
    QSize sizeHint() const override
    {
        const QSize full = QScrollArea::sizeHint();
        // Caps the height at twelve text lines. With a line spacing of 16 pixels a page that wants
        // 400 asks for 192, while one that wants 150 keeps its 150.
        return {full.width(), std::min(full.height(), 12 * fontMetrics().lineSpacing())};
    }
};

}  // namespace

// Builds the card, the four text pages and their connections. The table number passed in is not
// used, since disinfectantSettings fixes it.
Desinfekt::Desinfekt(QWidget *owner, qint16) : CatalogueForm(owner, disinfectantSettings())
{
    StammFrame->setTitle(QString());
    BMAccept->setText(QStringLiteral("&Neu"));
    BMDel->setText(QStringLiteral("&Löschen"));
    // Shares the parent of the delete button, so that it can join the same row; position 2 puts it
    // third there.
    BMDruck = new QPushButton(QStringLiteral("&Drucken"), BMDel->parentWidget());
    BMDruck->setObjectName(QStringLiteral("BMDruck"));
    buttonLayout()->insertWidget(2, BMDruck);
    BezeichLab->setStyleSheet(QStringLiteral("color: blue;"));

    QGridLayout *card = cardLayout();
    WirkstoffLab = new QLabel(QStringLiteral("&Wirkstoffe"), StammFrame);
    WirkstoffLab->setObjectName(QStringLiteral("WirkstoffLab"));
    WIRKSTOFF = new QLineEdit(StammFrame);
    WIRKSTOFF->setObjectName(QStringLiteral("WIRKSTOFF"));
    WIRKSTOFF->setProperty("Tag", QStringLiteral("WIRKSTOFF"));
    WIRKSTOFF->setMaxLength(100);
    KonzentrLab = new QLabel(QStringLiteral("&Konz.+Einwirk."), StammFrame);
    KonzentrLab->setObjectName(QStringLiteral("KonzentrLab"));
    KONZTAB = concentrationGrid(StammFrame);
    // The marked letters (Alt+W, Alt+K) move to their fields.
    WirkstoffLab->setBuddy(WIRKSTOFF);
    KonzentrLab->setBuddy(KONZTAB);
    auto *linkLab = new QLabel(QStringLiteral("HTML-Link"), StammFrame);
    linkLab->setObjectName(QStringLiteral("Label1"));
    LinkComTab = new grid::SpreadGrid(StammFrame);
    LinkComTab->setObjectName(QStringLiteral("LinkComTab"));
    LinkComTab->setFixedHeight(24);
    card->addWidget(WirkstoffLab, 2, 0);
    card->addWidget(WIRKSTOFF, 2, 1);
    card->addWidget(KonzentrLab, 3, 0);
    card->addWidget(KONZTAB, 3, 1);
    card->addWidget(linkLab, 4, 0);
    card->addWidget(LinkComTab, 4, 1);

    SSTab1 = new QTabWidget(StammFrame);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    const char *const pages[4] = {"Allgemein", "Anwendung", "Daten", "Hinweise"};
    // One layout per page, kept just for the loop that fills them. The layouts belong to their
    // pages.
    QGridLayout *pageLayouts[4];
    for (int p = 0; p < 4; ++p) {
        auto *page = new QWidget;
        pageLayouts[p] = new QGridLayout(page);
        auto *scroll = new TextPageScroll;
        // The texts take the focus; the page itself shows none.
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // The page was created without a parent; from here on the scroll area owns it.
        scroll->setWidget(page);
        SSTab1->addTab(scroll, QLatin1String(pages[p]));
    }
    // Labels and boxes are made without a parent and get the page as theirs when the layout takes
    // them in.
    for (int i = 0; i < TextCount; ++i) {
        QGridLayout *layout = pageLayouts[pageOf(i)];
        DesInfoLab[i] = new QLabel;
        DesInfoLab[i]->setObjectName(QStringLiteral("DesInfoLab"));
        DesInfoLab[i]->setProperty("Index", i);
        DesinfText[i] = new QPlainTextEdit;
        DesinfText[i]->setObjectName(QStringLiteral("DesinfText"));
        DesinfText[i]->setFixedHeight(80);  // the page scrolls rather than squeeze a box
        // eventFilter finds the text's number through this property.
        DesinfText[i]->setProperty("Index", i);
        // Tab moves on; the last box of a page turns to the next (eventFilter).
        DesinfText[i]->setTabChangesFocus(true);
        // An empty QGridLayout already reports one row, so a page's first text lands in row 1, the
        // next in row 2, and so on.
        const int row = layout->rowCount();
        layout->addWidget(DesInfoLab[i], row, 0, Qt::AlignTop);
        layout->addWidget(DesinfText[i], row, 1);
        // Without this, entering a box would not scroll it into view and Tab would not turn the
        // page.
        DesinfText[i]->installEventFilter(this);
    }
    card->addWidget(SSTab1, 5, 0, 1, 2);
    // Created before bindComboGrid below, which takes the bare pointer.
    m_combo = std::make_unique<ComboBoxCls>();

    connect(BMDruck, &QPushButton::clicked, this, [this] { printClicked(); });
    connect(KONZTAB, &grid::SpreadGrid::editModeChanged, this, [this](int col, int row, int mode, bool changed) {
        // Reacts to the end of an edit, and just when the text has changed, so that walking
        // through the cell opens no list.
        if (mode == 0 && changed)
            concentrationEdited(col, row);
    });
    connect(KONZTAB, &grid::SpreadGrid::cellDoubleClicked, this, [this](int col, int) {
        if (col < 1 || KONZTAB->isCellLocked(col, 1))
            return;
        // The star stands in for typed text and starts the search. A filled cell is left alone, so
        // a double-click there does not overwrite the chosen concentration.
        if (vb::Trim(KONZTAB->cellText(col, 1)).isEmpty()) {
            KONZTAB->setCellText(col, 1, QStringLiteral("*"));
            concentrationEdited(col, 1);
        }
    });
    connect(KONZTAB, &grid::SpreadGrid::keyDown, this,
            [this](int &key, int shift) { TabTools::TabKeyDown(KONZTAB, key, shift, -1, FormShowMode); });
    connect(KONZTAB, &grid::SpreadGrid::advance, this, [this](bool forward) {
        VBTools::SafeSetFocus(forward ? static_cast<QWidget *>(LinkComTab) : static_cast<QWidget *>(WIRKSTOFF));
    });
    bindComboGrid(LinkComTab, m_combo.get());
    // Reads the folder again, so that documents added since the form was opened appear in the
    // list.
    connect(LinkComTab, &grid::SpreadGrid::cellDoubleClicked, this, [this](int, int) { Fillcombo(*m_combo); });
    // Tab leaves the one-cell list on to the texts; Shift+Tab is the user's
    // Shift+Tab into the concentration.
    connect(LinkComTab, &grid::SpreadGrid::advance, this, [this](bool forward) {
        if (forward)
            TabTools::TabAdvance(LinkComTab, 1, 1, true, SSTab1, KONZTAB);
        else
            KONZTAB->setFocus(Qt::BacktabFocusReason);
    });
}

// Handles focus for the text boxes: entering one scrolls it into view, and leaving the last one of
// a page by Tab turns the page. The event always goes on to the base class.
bool Desinfekt::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QPlainTextEdit *>(watched);
    const int i = box ? box->property("Index").toInt() : -1;
    // Other watched objects give -1. The number alone is not enough, so the box must also be the
    // very one stored under it.
    if (i >= 0 && i < TextCount && DesinfText[i] == box) {
        if (event->type() == QEvent::FocusIn) {
            if (VBTools::EnteredControl(event))
                box->selectAll();
            // The page scrolls the box with the cursor into view, whichever way it came.
            for (QWidget *w = box->parentWidget(); w; w = w->parentWidget())
                if (auto *page = qobject_cast<QScrollArea *>(w)) {
                    // The whole box, not only its cursor line.
                    const QPoint centre = box->mapTo(page->widget(), box->rect().center());
                    // The margin around the centre is half the box plus one pixel: for a box 80
                    // high, 41 above and 41 below, which covers it completely.
                    page->ensureVisible(centre.x(), centre.y(), 0, box->height() / 2 + 1);
                    break;
                }
        } else if (event->type() == QEvent::FocusOut &&
                   static_cast<QFocusEvent *>(event)->reason() == Qt::TabFocusReason && i + 1 < TextCount &&
                   pageOf(i + 1) != pageOf(i) && SSTab1->currentIndex() == pageOf(i)) {
            // Tabbing out of a page's last text turns to the next page.
            SSTab1->setCurrentIndex(pageOf(i + 1));
            DesinfText[i + 1]->setFocus(Qt::TabFocusReason);
        }
    }
    return CatalogueForm::eventFilter(watched, event);
}

Desinfekt::~Desinfekt() = default;

QList<QWidget *> Desinfekt::CardTabOrder() const
{
    // The page tabs themselves: the tab box holds the texts.
    QList<QWidget *> order{Code, Bezeich, WIRKSTOFF, KONZTAB, LinkComTab, SSTab1->focusProxy()};
    for (QPlainTextEdit *text : DesinfText)
        order << text;
    return order;
}

// The captions are stored as UTF-8 with Windows line ends; the labels need the plain line feed.
void Desinfekt::InitTableName()
{
    for (int i = 0; i < TextCount; ++i)
        DesInfoLab[i]->setText(QString::fromUtf8(Labels[i]).replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

void Desinfekt::InitStammForm()
{
    InitTableName();
    // The combo is tied to its grid before the base set-up, as overrides such as ClearStammCard
    // use it.
    m_combo->Init(this, LinkComTab);
    CatalogueForm::InitStammForm();
    // Emptied again after the base call, so that the frame stays without a title.
    StammFrame->setTitle(QString());
    Fillcombo(*m_combo);
    SSTab1->setCurrentIndex(0);
}

// Tells whether a file may be offered as a link, judged by the end of its name in capitals, so
// "blatt.pdf" matches PDF. Both HTM and HTML are listed because "HTM" is not the end of a name in
// "HTML".
bool Desinfekt::IsDocumentName(const QString &name)
{
    static const char *const endings[] = {"HTML", "HTM", "MHT", "PDF", "JPG", "JPEG",
                                          "TIF",  "BMP", "WMF", "EMF", "DOC", "RTF"};
    const QString upper = vb::UCase(name);
    for (const char *ending : endings) {
        if (upper.endsWith(QLatin1String(ending)))
            return true;
    }
    return false;
}

void Desinfekt::Fillcombo(ComboBoxCls &combo)
{
    combo.Clear();
    // Stands first in the list and is offered even when the document folder is missing.
    combo.AddItem(QStringLiteral("INFO"));
    QString folder = util::ShellServices::instance().folder(15);
    // Qt works with forward slashes, while the configured path may be written in the Windows way.
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    // Plain files only: no folders, no links that lead out of the folder.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        if (IsDocumentName(entry.fileName()))
            combo.AddItem(entry.fileName());
    }
}

void Desinfekt::filltable(const db::Recordset &rs)
{
    for (int i = 0; i < TextCount; ++i) {
        // The columns count from 1 and the boxes from 0: box 0 shows DES_TEXT1, box 13 DES_TEXT14.
        // SetSaveFields uses the same shift.
        const QString field = QStringLiteral("DES_TEXT") + QString::number(i + 1);
        DesinfText[i]->setPlainText(DBTOOLS::NoNull(rs.value(field)).toString());
    }
}

// Empties what the base class does not know of: the texts, the concentration with its hidden id,
// and the choice of link.
void Desinfekt::ClearStammCard()
{
    CatalogueForm::ClearStammCard();
    for (QPlainTextEdit *text : DesinfText)
        text->clear();
    TabTools::TabClearAll({KONZTAB});
    m_combo->setListIndex(-1);
}

void Desinfekt::DisableStammFields()
{
    CatalogueForm::DisableStammFields();
    // Disabling the tab box takes its pages and the texts on them along, so the boxes need no
    // entry of their own.
    for (QWidget *w : {static_cast<QWidget *>(WIRKSTOFF), static_cast<QWidget *>(LinkComTab),
                       static_cast<QWidget *>(SSTab1), static_cast<QWidget *>(KONZTAB)})
        w->setEnabled(false);
    // The cells are locked as well, because the double-click handler asks for the lock.
    // EnableStammFields lifts both.
    TabTools::TabLock(KONZTAB, true);
}

void Desinfekt::EnableStammFields()
{
    CatalogueForm::EnableStammFields();
    for (QWidget *w : {static_cast<QWidget *>(WIRKSTOFF), static_cast<QWidget *>(LinkComTab),
                       static_cast<QWidget *>(SSTab1), static_cast<QWidget *>(KONZTAB)})
        w->setEnabled(true);
    TabTools::TabUnlock(KONZTAB, true);
}

void Desinfekt::LockSeekAndDelete()
{
    CatalogueForm::LockSeekAndDelete();
    BMDruck->setEnabled(false);
}

void Desinfekt::UnlockSeekAndDelete()
{
    CatalogueForm::UnlockSeekAndDelete();
    // Unlocking alone is not enough for printing: there must be a record on the card.
    BMDruck->setEnabled(m_recordShown);
}

void Desinfekt::ShowStammRecord()
{
    CatalogueForm::ShowStammRecord();
    const QString link = DBTOOLS::NoNull(m_rs->value(QStringLiteral("DES_LINK"))).toString();
    // Cleared first, so that a record without a link does not keep the choice of the one shown
    // before.
    m_combo->setListIndex(-1);
    if (!link.isEmpty())
        m_combo->SetListbyText(link);
    filltable(*m_rs);
    // The record holds just the id; code and designation are fetched from the concentration table.
    TabTools::FillTabByRecIDs(KONZTAB, DBTOOLS::NoNull(m_rs->value(QStringLiteral("DES_EINWIRK"))), Concentrations);
    SSTab1->setCurrentIndex(0);
}

// Starts an empty record, or with Ctrl held down a copy of the one on the card. The copy is made
// on the card alone and reaches the database when it is saved.
void Desinfekt::StartNewRecord()
{
    if (!VBTools::IsCtrlPressed()) {
        CatalogueForm::StartNewRecord();
        return;
    }
    // With Ctrl the shown values are the start of the new disinfectant.
    const QString code = Code->text();
    const QString designation = Bezeich->text();
    const QString substances = WIRKSTOFF->text();
    // Columns 1 to 3 are taken, so the hidden id travels with the visible texts.
    const QString clip = TabTools::GetBlockClip(KONZTAB, 1, 1, 3, 1);
    // The position in the list is kept, not the text, which holds as long as the list is not
    // filled anew in between.
    const int link = m_combo->ListIndex();
    QStringList texts;
    for (QPlainTextEdit *text : DesinfText)
        texts << text->toPlainText();
    // The values must have been read before this call, which prepares the card for a new record,
    // and are written back after it.
    CatalogueForm::StartNewRecord();
    Code->setText(code);
    Bezeich->setText(designation);
    WIRKSTOFF->setText(substances);
    TabTools::SetBlockClip(KONZTAB, 1, 1, 3, 1, clip);
    m_combo->setListIndex(link);
    for (int i = 0; i < TextCount; ++i)
        DesinfText[i]->setPlainText(texts.at(i));
}

// Adds the link, the texts and the concentration to the statement the base class has begun. The
// column names carry no prefix here; they are read back as DES_LINK, DES_TEXT1 and so on, and
// DES_EINWIRK.
QString Desinfekt::SetSaveFields(qint32 recid, SQLDefinition &statement)
{
    const QString code = CatalogueForm::SetSaveFields(recid, statement);
    m_combo->DBSQLSavebyText(statement, QStringLiteral("LINK"), QString());
    for (int i = 0; i < TextCount; ++i)
        statement.SQLSet(QStringLiteral("TEXT") + QString::number(i + 1), vb::Variant(DesinfText[i]->toPlainText()));
    const double concentration = vb::Val(KONZTAB->cellText(1, 1));
    // Without a concentration 0 is stored, not null. An id text of "31" is stored as 31, an empty
    // one as 0.
    statement.SQLSet(QStringLiteral("EINWIRK"), vb::Variant(concentration > 0 ? qint32(concentration) : 0));
    return code;
}

QString Desinfekt::UsedIn()
{
    // A plan can name the product in any of these four columns. The first hit settles it, and an
    // empty result means no use was found.
    for (const char *column : {"PLA_DESINFEKTION", "PLA_HANDDES0", "PLA_HANDDES1", "PLA_HANDDES2"}) {
        if (KatalogUse::ProductUses(Plans, QLatin1String(column), m_recid))
            return DBTOOLS::GetTabCaption(Plans);
    }
    return QString();
}

void Desinfekt::Unloading()
{
    // Closes the open text dialogs, whichever window they belong to. topLevelWidgets returns a
    // list of its own, so closing a window does not disturb the loop.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<DesInfo *>(w))
            w->close();
    }
    CatalogueForm::Unloading();
}

// Turns what was typed into a concentration by way of a seek list, with column 2 searched as the
// code.
void Desinfekt::concentrationEdited(int col, int row)
{
    if (vb::Trim(KONZTAB->cellText(col, row)).isEmpty()) {
        // Emptying one cell clears the whole row, because the id in the hidden column would
        // otherwise still be saved.
        TabTools::TabClearRange(KONZTAB, 1, row, 3, row);
        SetFormMode();
        return;
    }
    // The old list is unloaded before its object is replaced.
    if (m_concentrationSeek)
        m_concentrationSeek->SeekUnload(false);
    m_concentrationSeek = std::make_unique<SeekCls>();
    SeekCls *list = m_concentrationSeek.get();
    // The table number is enough as the source here, as the search needs no condition of its own.
    list->SeekTabItem(this, KONZTAB, col, row, SeekSource(int(Concentrations)), col == 2, false, false);
    SetFormMode();
}

void Desinfekt::printClicked()
{
    framework::CataloguePrintServices *print = framework::CataloguePrintServices::instance();
    // The print services are optional: without them the user gets a message and nothing else
    // happens.
    if (!print) {
        LanguageBas::ShowMsgVar(9402, QStringLiteral("Datenblatt drucken"));
        return;
    }
    // The choice of form comes back after each print, so several can be printed in a row; the loop
    // ends when the selection returns false.
    while (print->SelectFormular(228, DBTOOLS::MakeFlagString({2, 3}), DBTOOLS::MakeFlagString({24}), 0)) {
        DBTOOLS::SetAktTabNr(print->GetDBID());
        // Variables and fields are declared to the print service for the chosen form before
        // PrintFieldDes supplies the values.
        print->DefineCommonVariables(false, 0);
        print->DefineVariable(QVariant(140), QVariant(LanguageBas::GetText(144)));
        print->DefineFieldStart();
        print->DefineCommonVariables(true, 16);
        print->DefineSchemaForDBID(print->GetDBID());
        PrintFieldDes();
    }
}

// Prints what is on the card, including changes not saved yet: first the single values, then one
// line per text with its caption as the topic.
void Desinfekt::PrintFieldDes()
{
    framework::CataloguePrintServices *print = framework::CataloguePrintServices::instance();
    // If the print does not start, PrintEnd must not be reached either, so the method leaves here.
    if (!print || !print->PrintStart(this, true))
        return;
    print->CheckCopies();
    print->DefineVariable(QStringLiteral("Code"), Code->text());
    print->DefineVariable(QStringLiteral("Bezeichnung"), Bezeich->text());
    print->DefineVariable(QStringLiteral("Wirkstoff"), WIRKSTOFF->text());
    print->DefineVariable(QStringLiteral("KonzEinwBezeichnung"), KONZTAB->cellText(3, 1));
    print->DefineVariable(QStringLiteral("KonzEinwCode"), KONZTAB->cellText(2, 1));
    print->DefineVariable(QStringLiteral("HTMLLink"), m_combo->Text());
    print->Print();
    for (int i = 0; i < TextCount; ++i) {
        print->DefineField(QStringLiteral("Thema"), DesInfoLab[i]->text());
        print->DefineField(QStringLiteral("Text"), DesinfText[i]->toPlainText());
        // The topic goes on over the pages it needs, each numbered.
        if (print->PrintLine() < 0 || print->GetLastPrintResult() == -99)
            break;
    }
    print->PrintEnd(this);
}

// ---- DesInfo ----

DesInfo::DesInfo(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("DesInfo"));
    setProperty("Tag", QStringLiteral("DESINFEKTIONSINFO"));
    setWindowTitle(QStringLiteral("Desinfektionsmittel Beschreibung"));
    auto *layout = new QVBoxLayout(this);
    Frame1 = new QGroupBox(QStringLiteral("Desinfektionsmittel Information"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto *frameLayout = new QVBoxLayout(Frame1);
    TextTab = new grid::SpreadGrid(Frame1);
    TextTab->setObjectName(QStringLiteral("TextTab"));
    frameLayout->addWidget(TextTab);
    Command1 = new QPushButton(QStringLiteral("&Schließen"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    layout->addWidget(Frame1, 1);
    layout->addWidget(Command1);
    // Rejecting ends the modal loop in ShowDesInfo.
    connect(Command1, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumSize(458, 437);  // 6870 x 6555 twips
    InitTableName();
    // Comes after the minimum size and the grid are set up; the destructor saves the position that
    // is restored here.
    VBTools::RestoreFormPosition(this, false);
}

DesInfo::~DesInfo()
{
    VBTools::SaveFormPosition(this);
}

void DesInfo::InitTableName()
{
    TextTab->setMaxCols(1);
    TextTab->setMaxRows(Desinfekt::TextCount);
    TabTools::SetColumn(TextTab, 1, 40, vb::Variant(QStringLiteral("Text")), grid::CellTypeStaticText, false, 300);
    for (int row = 1; row <= Desinfekt::TextCount; ++row) {
        // 35 units is the least height of a row; fitText uses the same figure as its lower limit.
        TextTab->setRowHeightUnits(row, 35);
        // Column and row select the cell that the two settings below apply to.
        TextTab->setCol(1);
        TextTab->setRow(row);
        TextTab->setTypeTextWordWrap(true);
        TextTab->setTypeEditMultiLine(true);
        // Column 0 is the row's heading. Grid rows count from 1 and the headings from 0.
        TextTab->setCellText(0, row, QString::fromUtf8(InfoHeaders[row - 1]).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    }
    // Wide enough for the longest heading ("Mikrobiologisches").
    TextTab->setColWidth(0, 13.5);
}

void DesInfo::Fill(const QStringList &texts)
{
    // value() gives an empty text for a missing position, so a list that is too short leaves blank
    // rows instead of failing. Surplus texts are ignored.
    for (int row = 1; row <= Desinfekt::TextCount; ++row)
        TextTab->setCellText(1, row, texts.value(row - 1));
    fitText();
}

// Fits the text column to the window and then each row to its text. The width must come first,
// because it decides how the text wraps and so how high a row has to be.
void DesInfo::fitText()
{
    // Before the dialog is shown its inner width is not yet the real one; showEvent calls this
    // again once it is.
    if (isVisible()) {
        const double text = grid::SpreadGrid::TwipsToColWidth(TextTab->InnerWidth()) - 0.5;
        // A very narrow window keeps the former width: 60 units inside give a column of 59.5,
        // while 10.5 give 10 and change nothing.
        if (text > 10)
            TextTab->setColWidth(1, text);
    }
    for (int row = 1; row <= Desinfekt::TextCount; ++row) {
        const double needed = TextTab->MaxTextRowHeight(row);
        // A text that needs 50 units gets 50 and one that needs 20 gets 35. As the height is set
        // each time, rows also shrink again when the window grows wider.
        TextTab->setRowHeightUnits(row, needed > 35 ? needed : 35);
    }
}

void DesInfo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    fitText();
}

void DesInfo::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // A new width wraps the texts differently, so the row heights have to be worked out again.
    fitText();
}

void DesInfoShow::ShowDesInfo(QWidget *owner, const QStringList &texts)
{
    // Lives on the stack for the length of the modal call: exec returns when the user closes the
    // dialog, and the destructor then saves its position.
    DesInfo info(owner);
    info.Fill(texts);
    info.exec();
}

void Desinfekt::fitGrids()
{
    CatalogueForm::fitGrids();
    fitCodeGrid(KONZTAB);
    fitCodeGrid(LinkComTab);
    // A fit may come before the constructor has created the combo.
    if (m_combo)
        m_combo->ResizeWith();
}
