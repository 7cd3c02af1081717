/*
 * Builds and runs an editor dialog for one text, plain or RTF, that is handed in and out through
 * the Edit functions. The constructor only sets up the widgets; the text is loaded at the first
 * show, so the opener can set the hidden check boxes in between. Toolbar, menus and font boxes act
 * on the selection in Text, and its signals bring the buttons back in line. m_changed marks edits,
 * and m_busy keeps changes made by the code itself from counting as such. Window, Escape, button
 * and menu all close through requestClose, which lets unload store the result before the callback
 * runs.
 */
#include "framework/EditRTF.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

#include "data/SQLDefinition.h"
#include "framework/EditConversions.h"
#include "framework/EditEditor.h"
#include "framework/EditKeys.h"
#include "framework/EditToolbar.h"
#include "framework/TabTools.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/richtext/RtfReader.h"
#include "platform/ui/HiddenControls.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Strings.h"
#include "platform/win/WholeFile.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/ShellServices.h"
#include "util/VBToolsFiles.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsGlobals.h"
#include "util/VBToolsIni.h"
#include "util/VBToolsText.h"

namespace {

// Numbers of the messages that LanguageBas shows.
constexpr int MsgFileError = 22;
constexpr int MsgAcceptChanges = 710;
constexpr int MsgFileTooLarge = 2582;
constexpr int MsgSaveFirst = 2583;
constexpr int MsgNoLinkText = 2594;
// Checked twice: loadrtf looks at the size on disk, readFile at the bytes it got.
constexpr qint64 MaxFileBytes = 64000;
constexpr int FileDialogFlags = 0x200006;


// Toolbar in button order: key, style (b button, c check, s separator, p
// placeholder), caption shown in place of the image, language text of the
// tooltip (0: the fixed tooltip).
struct ButtonDef {
    // button and toolbarClick compare the key letter by letter, case included: "Cut" has a
    // capital, "paste" has none.
    const char *key;
    char style;
    const char *caption;  // the button's name; its tool tip where the button has none of its own
    int tipText;
    const char *tip;
    const char *image;  // the picture in resources/icons/editor
};

// The order is fixed by more than looks: initTexts and firstActivation address entries by their
// place, counted from 1 with separators and placeholders included. "Cut" is 4, "bold" is 9 and
// "BewertCond" is 31. A new entry in the middle shifts the ones behind it, and those numbers have
// to follow.
const ButtonDef kButtons[] = {
    {"", 'p', "", 0, "", ""},
    {"exit", 'b', "Beenden und übernehmen", 0, "", "exit"},
    {"", 's', "", 0, "", ""},
    {"Cut", 'b', "Ausschneiden", 1646, "Ausschneiden", "cut"},
    {"Copy", 'b', "Kopieren", 1647, "Kopieren", "copy"},
    {"paste", 'b', "Einfügen", 1648, "Einfügen", "paste"},
    {"del", 'b', "Löschen", 1649, "Löschen", "delete"},
    {"", 's', "", 0, "", ""},
    {"bold", 'c', "Fett", 1650, "Text fett", "bold"},
    {"italic", 'c', "Kursiv", 1651, "Text kursiv", "italic"},
    {"under", 'c', "Unterstrichen", 1652, "Text unterstreichen", "underline"},
    {"strike", 'c', "Durchgestrichen", 1653, "Text durchstreichen", "cross"},
    {"UCase", 'c', "Großschrift", 1654, "Alles in Grossschrift", "dummy"},
    {"Table", 'b', "Tabelle", 0, "Tabelle einfügen", "table"},
    {"", 's', "", 0, "", ""},
    {"left", 'c', "Linksbündig", 0, "", "left"},
    {"centr", 'c', "Zentriert", 0, "", "center"},
    {"right", 'c', "Rechtsbündig", 0, "", "right"},
    {"", 'p', "", 0, "", ""},
    {"hoch", 'c', "Hochgestellt", 0, "", "high"},
    {"tief", 'c', "Tiefgestellt", 0, "", "down"},
    {"", 'p', "", 0, "", ""},
    {"color", 'b', "Textfarbe", 0, "", "color"},
    {"", 'p', "", 0, "", ""},
    {"einz", 'b', "Einzug vergrößern", 0, "", "engage_left"},
    {"aus", 'b', "Einzug verkleinern", 0, "", "engage_right"},
    {"", 'p', "", 0, "", ""},
    {"aufz", 'c', "Aufzählung", 0, "", "enumeration"},
    {"", 'p', "", 0, "", ""},
    {"link", 'b', "Link", 0, "Link einfügen", "earth"},
    {"BewertCond", 'b', "Bedingung", 0, "Bedingung für Bewertungstext einfügen ...", "BewertCond"},
};


bool endsWithRtf(const QString &name) { return vb::UCase(name).endsWith(QStringLiteral("RTF")); }

// A file that claims to be RTF must start as RTF and close every group it opens.
bool isSoundRtf(const QByteArray &bytes)
{
    if (!richtext::RtfReader::isRtf(bytes))
        return false;
    // Counts the open groups. In {\rtf1 a\}b} the escaped brace is stepped over, so the group
    // closes only at the last character.
    int depth = 0;
    bool opened = false;
    for (int i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '\\') {
            ++i;  // an escaped brace or backslash
        } else if (c == '{') {
            ++depth;
            opened = true;
        } else if (c == '}') {
            // A closing brace without an opening one makes the file unsound.
            if (--depth < 0)
                return false;
            // The outermost group is closed here; only white space may follow. "{\rtf1 x}" with a
            // line break behind it passes, "{\rtf1 x}y" does not.
            if (depth == 0)
                return vb::Trim(QString::fromLatin1(bytes.mid(i + 1))).trimmed().isEmpty();
        }
    }
    // A file cut short arrives here with groups still open and is refused.
    return opened && depth == 0;
}

}  // namespace

// The order of the steps matters: buildToolbar creates the font boxes and buildMenus the zoom
// menu, and both are used further down. The signals of the text and of the font boxes are
// connected last, so that setting up does not set them off.
EditRTF::EditRTF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditRTF"));
    setWindowTitle(QStringLiteral("Editor"));
    setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // The sizes are in twips, 15 to the pixel: 416 by 167 pixels.
    setMinimumSize(6250 / 15, 2505 / 15);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    menuBar = new QMenuBar(this);
    layout->setMenuBar(menuBar);
    tb = new QToolBar(this);
    tb->setObjectName(QStringLiteral("tb"));
    tb->setIconSize(QSize(16, 16));
    layout->addWidget(tb);
    Text = new richtext::RichTextBox(this);
    Text->setObjectName(QStringLiteral("Text"));
    layout->addWidget(Text, 1);
    auto *searchRow = new QHBoxLayout;
    SuchtabLab = new QLabel(QStringLiteral("Textbaustein suchen (Code oder Bezeichnung):"), this);
    SuchtabLab->setObjectName(QStringLiteral("SuchtabLab"));
    Suchtab = new grid::SpreadGrid(this);
    Suchtab->setObjectName(QStringLiteral("Suchtab"));
    searchRow->addWidget(SuchtabLab);
    searchRow->addWidget(Suchtab, 1);
    layout->addLayout(searchRow);

    Link = new QLineEdit(this);
    Link->setObjectName(QStringLiteral("Link"));
    Link->hide();
    // These controls are never meant to be seen. The check boxes are switches with the value 1 for
    // on, and a click on SeekTabCallBack runs insertChosenStdText.
    SeekTabCallBack = new ui::HiddenOptionButton(this, QStringLiteral("SeekTabCallBack"));
    rtf = new ui::HiddenCheckBox(this, QStringLiteral("rtf"));
    html = new ui::HiddenCheckBox(this, QStringLiteral("html"));
    NoSuchtab = new ui::HiddenCheckBox(this, QStringLiteral("NoSuchtab"));
    ReadOnlyChk = new ui::HiddenCheckBox(this, QStringLiteral("ReadOnlyChk"));
    Formshowmode = new ui::HiddenCheckBox(this, QStringLiteral("Formshowmode"));
    for (QWidget *hidden : std::initializer_list<QWidget *>{SeekTabCallBack, rtf, html, NoSuchtab, ReadOnlyChk,
                                                           Formshowmode})
        hidden->hide();
    CmD1.Owner = this;

    buildToolbar();
    buildMenus();

    // Loading the form.
    ZoomTop->menuAction()->setVisible(util::ShellServices::instance().developerMode());
    setProperty("Tag", QStringLiteral("EDITORRTF"));
    // Opened the first time, the editor shows its whole toolbar and a page of
    // text; it fits a 1024 x 768 screen. A stored position wins.
    resize(std::min(1000, std::max(760, tb->sizeHint().width() + 16)), 540);
    VBTools::RestoreFormPosition(this, false);
    const QString folder = VBTools::GetIniDirectory(QStringLiteral("EDITOR"), QStringLiteral("DefaultDir"),
                                                    vb::Variant(util::ShellServices::instance().folder(1)),
                                                    QString(), true);
    // A folder that does not exist is passed over. unload stores the current directory under the
    // same key, so the next editor starts where this one ended.
    if (!vb::Trim(folder).isEmpty() && QDir(folder).exists())
        VBTools::ChangeDirectory(folder);
    Edit::FillFontBox(FontCMB);
    if (vb::UCase(QFileInfo(QCoreApplication::applicationFilePath()).fileName()).contains(QStringLiteral("TASKOR")))
        Edit::SetEditorFlag(true);
    // Has to come after the editor flag is set, because the colour and the column widths of the
    // grid depend on it.
    setUpSearchGrid();
    initTexts();

    // Two filters are needed: key presses arrive at the text box, mouse presses at its viewport.
    Text->installEventFilter(this);
    Text->viewport()->installEventFilter(this);
    // Typing marks the text as changed; text set while m_busy is on does not.
    connect(Text, &QTextEdit::textChanged, this, [this] {
        if (!m_busy)
            m_changed = true;
    });
    // Both signals are needed, since moving the cursor without a selection raises only the second
    // one.
    connect(Text, &QTextEdit::selectionChanged, this, &EditRTF::updateFromSelection);
    connect(Text, &QTextEdit::cursorPositionChanged, this, &EditRTF::updateFromSelection);
    // activated comes only from a choice by the user. Setting the boxes from code to show the
    // format at the cursor therefore does not format the text.
    connect(FontCMB, qOverload<int>(&QComboBox::activated), this, &EditRTF::fontChosen);
    connect(SizeCMB, qOverload<int>(&QComboBox::activated), this, &EditRTF::sizeChosen);
    connect(SizeCMB->lineEdit(), &QLineEdit::editingFinished, this, &EditRTF::applyTypedSize);
    FontCMB->installEventFilter(this);
    SizeCMB->installEventFilter(this);
    SeekTabCallBack->onClick(this, [this] { insertChosenStdText(); });
}

EditRTF::~EditRTF() = default;

// Creates the two font boxes and turns the button table into actions, filed by key in m_buttons
// and by place in m_buttonOrder.
void EditRTF::buildToolbar()
{
    auto *boxes = new QWidget(tb);
    auto *row = new QHBoxLayout(boxes);
    row->setContentsMargins(0, 0, 0, 0);
    FontCMB = new QComboBox(boxes);
    FontCMB->setObjectName(QStringLiteral("FontCMB"));
    FontCMB->setMinimumContentsLength(14);
    SizeCMB = new QComboBox(boxes);
    SizeCMB->setObjectName(QStringLiteral("SizeCMB"));
    SizeCMB->setEditable(true);
    SizeCMB->setInsertPolicy(QComboBox::NoInsert);
    SizeCMB->addItems(Edit::FontSizes());
    row->addWidget(FontCMB);
    row->addWidget(SizeCMB);
    for (const ButtonDef &def : kButtons) {
        QAction *action = nullptr;
        // The list is empty only for the first entry, so just the first placeholder receives the
        // font boxes. Later placeholders become invisible separators.
        if (def.style == 'p' && m_buttonOrder.isEmpty()) {
            tb->addWidget(boxes);
        } else if (def.style == 's') {
            tb->addSeparator();
        } else if (def.style == 'p') {
            tb->addSeparator()->setVisible(false);
        } else {
            const QString key = QString::fromLatin1(def.key);
            const QString caption = QString::fromUtf8(def.caption);
            const QString tip = QString::fromUtf8(def.tip);
            action = tb->addAction(Edit::ToolbarIcon(def.image), caption);
            action->setObjectName(key);
            action->setToolTip(tip.isEmpty() ? caption : tip);
            action->setCheckable(def.style == 'c');
            // The key is captured by value, as the loop's variable is gone when the click comes.
            connect(action, &QAction::triggered, this, [this, key] { toolbarClick(key); });
            m_buttons.insert(key, action);
        }
        // Separators and placeholders are entered as null. Without them the place numbers used by
        // buttonAt would no longer match the table.
        m_buttonOrder.append(action);
    }
    button(QStringLiteral("UCase"))->setVisible(false);
    button(QStringLiteral("UCase"))->setEnabled(false);
    button(QStringLiteral("Table"))->setVisible(false);
    // Hidden until initTexts decides by the product number.
    button(QStringLiteral("BewertCond"))->setVisible(false);
}

void EditRTF::buildMenus()
{
    // Adds one entry and files it under its index; that index is also what the handler receives. A
    // caption of "-" makes a separator, which is filed as well but has no handler.
    auto add = [this](QMenu *menu, QHash<int, QAction *> &entries, const QString &name, int index,
                      const QString &caption, const QKeySequence &shortcut, bool visible, auto handler) {
        QAction *action = caption == QLatin1String("-") ? menu->addSeparator() : menu->addAction(caption);
        action->setObjectName(name);
        action->setProperty("index", index);
        action->setShortcut(shortcut);
        action->setVisible(visible);
        if (caption != QLatin1String("-"))
            connect(action, &QAction::triggered, this, [this, index, handler] { (this->*handler)(index); });
        entries.insert(index, action);
    };
    DateiTOP = menuBar->addMenu(QStringLiteral("&Datei"));
    DateiTOP->setObjectName(QStringLiteral("DateiTOP"));
    const QString datei = QStringLiteral("Datei");
    add(DateiTOP, m_datei, datei, 10, QStringLiteral("&Neu..."), QKeySequence(Qt::CTRL | Qt::Key_N), false,
        &EditRTF::dateiClick);
    add(DateiTOP, m_datei, datei, 20, QStringLiteral("Ö&ffnen..."), QKeySequence(Qt::CTRL | Qt::Key_F), true,
        &EditRTF::dateiClick);
    add(DateiTOP, m_datei, datei, 30, QStringLiteral("&Speichern..."), QKeySequence(Qt::CTRL | Qt::Key_S), true,
        &EditRTF::dateiClick);
    add(DateiTOP, m_datei, datei, 40, QStringLiteral("&Speichern &unter..."), {}, true, &EditRTF::dateiClick);
    add(DateiTOP, m_datei, datei, 45, QStringLiteral("-"), {}, false, &EditRTF::dateiClick);
    add(DateiTOP, m_datei, datei, 50, QStringLiteral("&Beenden und übernehmen"), {}, true, &EditRTF::dateiClick);

    BearbTOP = menuBar->addMenu(QStringLiteral("&Bearbeiten"));
    BearbTOP->setObjectName(QStringLiteral("BearbTOP"));
    const QString bearb = QStringLiteral("Bearb");
    add(BearbTOP, m_bearb, bearb, 10, QStringLiteral("&Rückgängig"), QKeySequence(Qt::CTRL | Qt::Key_Z), false,
        &EditRTF::bearbClick);
    add(BearbTOP, m_bearb, bearb, 15, QStringLiteral("-"), {}, false, &EditRTF::bearbClick);
    // The keys named in this caption and the next ones are mere text; no shortcut is set here. The
    // text box handles these keys itself.
    add(BearbTOP, m_bearb, bearb, 20, QStringLiteral("&Ausschneiden       Strg+X"), {}, true, &EditRTF::bearbClick);
    add(BearbTOP, m_bearb, bearb, 30, QStringLiteral("&Kopieren               Strg+C"), {}, true,
        &EditRTF::bearbClick);
    add(BearbTOP, m_bearb, bearb, 40, QStringLiteral("&Einfügen               Strg+V"), {}, true,
        &EditRTF::bearbClick);
    add(BearbTOP, m_bearb, bearb, 50, QStringLiteral("&Löschen                Entf"), {}, true, &EditRTF::bearbClick);
    add(BearbTOP, m_bearb, bearb, 55, QStringLiteral("-"), {}, true, &EditRTF::bearbClick);
    add(BearbTOP, m_bearb, bearb, 60, QStringLiteral("Alles &markieren     Strg+A"), {}, true, &EditRTF::bearbClick);
    add(BearbTOP, m_bearb, bearb, 70, QStringLiteral("-"), {}, true, &EditRTF::bearbClick);
    add(BearbTOP, m_bearb, bearb, 80, QStringLiteral("Suchen..."), QKeySequence(Qt::CTRL | Qt::Key_F3), true,
        &EditRTF::bearbClick);

    ZoomTop = menuBar->addMenu(QStringLiteral("&Zoom"));
    ZoomTop->setObjectName(QStringLiteral("ZoomTop"));
    for (int percent : {50, 75, 100, 125, 150, 175, 200}) {
        add(ZoomTop, m_zoom, QStringLiteral("Zoom"), percent, QStringLiteral("%1 % Zoom").arg(percent), {}, true,
            &EditRTF::zoomClick);
        // The entries are not grouped, so nothing unchecks the others by itself; zoomClick keeps a
        // single one checked.
        m_zoom.value(percent)->setCheckable(true);
    }
    m_zoom.value(100)->setChecked(true);
}

QAction *EditRTF::button(const QString &key) const { return m_buttons.value(key); }

QAction *EditRTF::buttonAt(int number) const
{
    // Counts from 1. The result is null outside the range and for separators, so callers have to
    // test it.
    return number >= 1 && number <= m_buttonOrder.size() ? m_buttonOrder.at(number - 1) : nullptr;
}

bool EditRTF::isReadOnly() const { return ReadOnlyChk->Value() == 1; }
bool EditRTF::isRtfMode() const { return rtf->Value() == 1; }

void EditRTF::setUpSearchGrid()
{
    Suchtab->setMaxRows(1);
    Suchtab->setMaxCols(3);
    Suchtab->setDisplayColHeaders(false);
    Suchtab->setDisplayRowHeaders(false);
    // The columns match the search statement: record number, code and text.
    for (int col = 1; col <= 3; ++col)
        TabTools::SetColumn(Suchtab, col, 1, vb::Variant(QString()), grid::CellTypeEdit, false, 20);
    Suchtab->setFixedHeight(Suchtab->heightForRows(1));
    measureSearchGrid();
    // Registers the measuring with the grid, so that the widths follow its size.
    Suchtab->setSizeRule(QStringLiteral("measureSearchGrid"), {}, [this] { measureSearchGrid(); });
    if (Edit::GetEditorFlag())
        TabTools::SetBlockBackColor(Suchtab, 1, 1, 3, 1, 0xC0FFFF);
    else
        TabTools::SetBlockBackColor(Suchtab, 1, 1, 3, 1, 0xFFFF00);

    connect(Suchtab, &grid::SpreadGrid::cellDoubleClicked, this, [this](int col, int) {
        // Only a cell that is locked in a protected grid refuses the double click.
        if (Suchtab->isCellLocked(col, 1) && Suchtab->Protect())
            return;
        Suchtab->SetActiveCell(col, 1);
        // A double click into an empty cell lists all texts the search allows, as if a star had
        // been typed. A filled cell is left for editing.
        if (vb::Trim(Suchtab->cellText(col, 1)).isEmpty()) {
            Suchtab->setCellText(col, 1, QStringLiteral("*"));
            searchStdTexts(QStringLiteral("*"));
        }
    });
    connect(Suchtab, &grid::SpreadGrid::editModeChanged, this, [this](int col, int row, int mode, bool changeMade) {
        // A search starts only when an edit ends and has changed the cell; merely passing through
        // the cell opens no list.
        if (mode == 0 && changeMade)
            searchStdTexts(TabTools::GetCellValue(Suchtab, col, row).toString());
    });
    connect(Suchtab, &grid::SpreadGrid::gotFocus, this, [this] { TabTools::TabEditOn(Suchtab, false, nullptr); });
    connect(Suchtab, &grid::SpreadGrid::lostFocus, this, [this] { TabTools::TabEditOff(Suchtab); });
}

void EditRTF::measureSearchGrid()
{
    const double width = grid::SpreadGrid::TwipsToColWidth(Suchtab->Width()) - 1;
    // The record number never gets any width. With the flag set, code and text share the rest one
    // to three, so a width of 80 becomes 20 and 60. Without it the text column takes everything,
    // at least 1.
    if (Edit::GetEditorFlag()) {
        Suchtab->setColWidth(1, 0);
        Suchtab->setColWidth(2, width / 4);
        Suchtab->setColWidth(3, width * 3 / 4);
    } else {
        Suchtab->setColWidth(1, 0);
        Suchtab->setColWidth(2, 0);
        Suchtab->setColWidth(3, qMax(1.0, width));
    }
}

void EditRTF::initTexts()
{
    for (int n : {4, 5, 6, 7, 9, 10, 11, 12, 13})
        if (QAction *action = buttonAt(n)) {
            // The texts are numbered without a gap while the buttons have a separator at place 8.
            // Hence 7 gives 1649 and 9 gives 1650, and 13 ends at 1654.
            const QString tip = LanguageBas::GetText(1646 + (n < 8 ? n - 4 : n - 5));
            // Without a translation the tool tip from the table stays.
            if (!tip.isEmpty())
                action->setToolTip(tip);
        }
    button(QStringLiteral("BewertCond"))
        ->setVisible(VBTools::GetGlobalValue(VBTools::GVProduktID).toLong() == 3);
    LanguageBas::TranslateMenus(this);
    TabTools::SetSeekTabColors(Suchtab);
}

void EditRTF::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show loads the text. Loading again at a later show would overwrite what was
    // typed since.
    if (!m_activated) {
        m_activated = true;
        firstActivation();
    }
    CheckCutCopyPaste();
}

// Applies the switches the opener has set after construction, then the default font, and at the
// end loads the text.
void EditRTF::firstActivation()
{
    m_indentStep = 750;
    if (NoSuchtab->Value() == 1 || isReadOnly()) {
        Suchtab->hide();
        SuchtabLab->hide();
    }
    if (isReadOnly()) {
        Text->setLocked(true);
        FontCMB->setEnabled(false);
        SizeCMB->setEnabled(false);
        BearbTOP->menuAction()->setEnabled(false);
        // Starts at 3 so that the exit button at place 2 stays usable. Copy is disabled here too,
        // but CheckCutCopyPaste enables it again as soon as something is selected.
        for (int n = 3; n <= 31; ++n)
            if (QAction *action = buttonAt(n))
                action->setEnabled(false);
    }
    const ProjektDefaultsCLS &defaults = GLOBAL::ProjektDefaults();
    // The search ignores case. A default font that is not installed falls back to the first entry.
    const int font = FontCMB->findText(defaults.EditorDefaultFont, Qt::MatchFixedString);
    FontCMB->setCurrentIndex(font >= 0 ? font : 0);
    // Tag holds the entry applied last; boxChosen compares a new choice with it.
    FontCMB->setProperty("Tag", FontCMB->currentText());
    const QString size = QString::number(defaults.EditorDefaultFontSize);
    const int sizeIndex = SizeCMB->findText(size);
    // A default size the list lacks is shown as typed text.
    if (sizeIndex >= 0)
        SizeCMB->setCurrentIndex(sizeIndex);
    else
        SizeCMB->setEditText(size);
    SizeCMB->setProperty("Tag", size);
    loadText();
}

void EditRTF::loadText()
{
    // Filling the box must not count as an edit, so the signals are muted and the change mark is
    // cleared at the end.
    m_busy = true;
    Text->clear();
    // An empty font name or a size of 0 leaves the box's own font in place.
    if (!GLOBAL::ProjektDefaults().EditorDefaultFont.isEmpty())
        Text->setFontName(GLOBAL::ProjektDefaults().EditorDefaultFont);
    if (GLOBAL::ProjektDefaults().EditorDefaultFontSize > 0)
        Text->setFontSize(GLOBAL::ProjektDefaults().EditorDefaultFontSize);
    const QString &text = Edit::EditorText();
    if (!isRtfMode()) {
        Text->setText(text);
    } else if (!Edit::RTFToText(text).isEmpty()) {
        // Reached only when readable text is left once the markup is taken off; RTF that holds
        // nothing but markup leaves the box empty. Plain text is accepted in RTF mode as well and
        // goes in as it is.
        if (richtext::RtfReader::isRtf(text))
            Text->setTextRtf(Edit::CleanRTFBullets(text));
        else
            Text->setText(text);
    }
    m_busy = false;
    m_changed = false;
}

// ---- Closing ----

void EditRTF::reject() { requestClose(true); }

void EditRTF::closeEvent(QCloseEvent *event)
{
    // requestClose has already started the closing, so the event passes without a second question.
    // Otherwise the event is refused and requestClose takes over.
    if (m_closing) {
        event->accept();
        return;
    }
    event->ignore();
    requestClose(true);
}

void EditRTF::closeAccepting() { requestClose(false); }

// The single way out. byUser is true for the window's close button and Escape, which ask about
// changes; the exit button and the menu do not ask.
void EditRTF::requestClose(bool byUser)
{
    if (m_closing)
        return;
    if (byUser) {
        // A read-only text has nothing to save, so it closes without a question.
        if (isReadOnly())
            m_changed = false;
        if (m_changed) {
            const QPointer<EditRTF> self(this);
            const int answer = LanguageBas::ShowMsg(MsgAcceptChanges, ui::YesNo + ui::Question + ui::DefaultButton2);
            // The message runs its own event loop, in which the dialog may be destroyed; no member
            // may be touched after that.
            if (!self)
                return;
            const bool accept = answer == ui::AnswerYes;
            Edit::SetEditorAccepted(accept);
            m_acceptOnClose = accept;
        }
    }
    // Set before unload, because the callback started there may try to close the editor again.
    // Such a call then returns at the top.
    m_closing = true;
    unload();
    // The dialog code is Accepted for either answer. Whether the text was taken over is told by
    // SetEditorAccepted and SetEditorResult.
    done(QDialog::Accepted);
    hide();
    // A modeless editor owns itself and goes away here. The deletion is put off because this
    // method, and perhaps a button's signal, is still running.
    if (m_modeless)
        deleteLater();
}

void EditRTF::unload()
{
    VBTools::WaitCursorOn();
    VBTools::SaveFormPosition(this);
    // A text of nothing but blanks is emptied before it is handed over.
    if (vb::Trim(Text->text()).isEmpty()) {
        m_busy = true;
        Text->clear();
        m_busy = false;
    }
    VBTools::WriteIni(QStringLiteral("Editor"), QStringLiteral("DefaultDir"),
                      vb::Variant(QDir::currentPath() + QLatin1Char('/')));
    // Without acceptance the stored result is not touched. Both forms are handed over, RTF and
    // plain, whatever the mode.
    if (m_acceptOnClose)
        Edit::SetEditorResult(vb::Trim(Text->textRtf()), vb::Trim(Text->text()), true);
    m_unloaded = true;
    // Comes after the result is stored, so that the callback can already read it. m_changed is
    // passed as it stands; the answer to the question is kept apart from it.
    Edit::EditorCallBack(m_changed);
    VBTools::WaitCursorOff();
}

// ---- Keys and the mouse ----

bool EditRTF::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Text && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Translates the Qt keys into the key numbers RTFKeyDown expects; 0 stands for every other
        // key.
        const int code = key->key() == Qt::Key_F3 ? Edit::KeyF3 : key->key() == Qt::Key_F4 ? Edit::KeyF4 : 0;
        // With a modifier the key goes on its normal way. Ctrl+F3 must get through, since it is
        // the shortcut of the search entry.
        if (code != 0 && key->modifiers() == Qt::NoModifier) {
            if (!isReadOnly() && NoSuchtab->Value() != 1) {
                const QPointer<EditRTF> self(this);
                // RTFKeyDown does not tell whether it inserted anything, so the text before and
                // after is compared. The dialog may be gone by then, hence the guard.
                const QString before = Text->textRtf();
                Edit::RTFKeyDown(Text, code, 0);
                if (self && Text->textRtf() != before)
                    m_changed = true;
            }
            // F3 and F4 are swallowed even when the text is read-only or the search is switched
            // off.
            return true;
        }
    } else if (watched == Text->viewport() &&
               (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            // While the left button is down the toolbar is not updated with every step of the
            // selection; the release does it once.
            m_mouseBusy = true;
        } else if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            m_mouseBusy = false;
            updateFromSelection();
        }
    } else if ((watched == FontCMB || watched == SizeCMB) && event->type() == QEvent::FocusIn) {
        Edit::SetBoxGrey(static_cast<QComboBox *>(watched), false);
    }
    return QDialog::eventFilter(watched, event);
}

void EditRTF::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const bool maximised = isMaximized();
    // Applies only to the step back from maximised, not to other changes of the window state.
    if (m_wasMaximised && !maximised) {
        // Back from maximised: at most nine tenths of the screen.
        if (const QScreen *screen = this->screen()) {
            // On a usable area of 1920 by 1080 the window gets at most 1728 by 972.
            const QSize limit = screen->availableGeometry().size() * 0.9;
            resize(qMin(width(), limit.width()), qMin(height(), limit.height()));
        }
    }
    m_wasMaximised = maximised;
}

void EditRTF::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    measureSearchGrid();
}

// ---- Selection and toolbar ----

void EditRTF::updateFromSelection()
{
    // m_busy and m_mouseBusy hold the update back during changes by code and during a mouse
    // selection. m_updating stops the update from calling itself through signals it raises.
    if (m_busy || m_mouseBusy || m_updating)
        return;
    m_updating = true;
    Edit::ShowSelectionFormat(*Text, [this](const QString &key) { return button(key); }, FontCMB, SizeCMB);
    m_updating = false;
    CheckCutCopyPaste();
}

// Brings the edit entries and buttons in line with the selection and the clipboard. It runs after
// each selection update, menu action and show, and m_checking keeps it from nesting.
void EditRTF::CheckCutCopyPaste()
{
    if (m_checking)
        return;
    m_checking = true;
    const bool selected = Text->selLength() > 0;
    // In a read-only text only the copying side follows the selection; paste and delete keep the
    // state firstActivation gave them.
    if (isReadOnly()) {
        m_bearb.value(20)->setEnabled(selected);
        m_bearb.value(30)->setEnabled(selected);
        button(QStringLiteral("Copy"))->setEnabled(selected);
    } else {
        for (QAction *action : {m_bearb.value(20), m_bearb.value(30), button(QStringLiteral("Cut")),
                                button(QStringLiteral("Copy")), button(QStringLiteral("del"))})
            action->setEnabled(selected);
        // Either form on the clipboard is enough, because Paste falls back to plain text.
        const bool canPaste = richtext::RichTextBox::clipboardHasText() || richtext::RichTextBox::clipboardHasRtf();
        m_bearb.value(40)->setEnabled(canPaste);
        button(QStringLiteral("paste"))->setEnabled(canPaste);
        m_bearb.value(60)->setEnabled(!Text->text().isEmpty());
    }
    m_checking = false;
}

// Receives the clicks of all toolbar buttons and sorts them by key. Unknown and disabled buttons
// end at the first test.
void EditRTF::toolbarClick(const QString &key)
{
    QAction *action = button(key);
    if (!action || !action->isEnabled())
        return;
    // The text's own change signal does not count while this is set, so the branches for font
    // styles, delete and bullets set m_changed themselves.
    m_busy = true;
    Edit::SetMixed(action, false);
    // A checkable action has already switched when its signal arrives, so this is the state the
    // user asked for.
    const bool pressed = action->isChecked();
    if (key == QLatin1String("bold") || key == QLatin1String("italic") || key == QLatin1String("under") ||
        key == QLatin1String("strike")) {
        m_changed = true;
        if (key == QLatin1String("bold"))
            Text->setSelBold(pressed);
        else if (key == QLatin1String("italic"))
            Text->setSelItalic(pressed);
        else if (key == QLatin1String("under"))
            Text->setSelUnderline(pressed);
        else
            Text->setSelStrikeThru(pressed);
    } else if (key == QLatin1String("del")) {
        m_changed = true;
        Text->setSelText(QString());
    } else if (key == QLatin1String("Cut")) {
        Cut();
    } else if (key == QLatin1String("Copy")) {
        Copy();
    } else if (key == QLatin1String("paste")) {
        Paste();
    } else if (key == QLatin1String("left")) {
        // The alignment numbers are 0 for left, 1 for right and 2 for centred; the order is not
        // that of the buttons.
        alignClick(0);
    } else if (key == QLatin1String("centr")) {
        alignClick(2);
    } else if (key == QLatin1String("right")) {
        alignClick(1);
    } else if (key == QLatin1String("aufz")) {
        m_changed = true;
        Text->setSelBullet(pressed);
        // The hanging indent belongs to the bullet: it comes with it and is taken back to 0
        // together with it.
        Text->setSelHangingIndent(pressed ? 300 : 0);
    } else if (key == QLatin1String("hoch") || key == QLatin1String("tief")) {
        offsetClick(key == QLatin1String("hoch"), pressed);
    } else if (key == QLatin1String("color")) {
        colorClick();
    } else if (key == QLatin1String("einz")) {
        indentClick(true);
    } else if (key == QLatin1String("aus")) {
        indentClick(false);
    } else if (key == QLatin1String("link")) {
        linkClick();
    } else if (key == QLatin1String("BewertCond")) {
        conditionClick();
    } else if (key == QLatin1String("exit")) {
        // Cleared before closing, because this branch returns and does not reach the reset at the
        // end.
        m_busy = false;
        closeAccepting();
        return;
    }
    m_busy = false;
}

void EditRTF::alignClick(int alignment)
{
    Edit::AlignSelection(*Text, [this](const QString &key) { return button(key); }, alignment);
}

// Raises or lowers the selection and makes it smaller. Releasing the button sets the offset to 0
// and brings the size back.
void EditRTF::offsetClick(bool raise, bool pressed)
{
    QAction *self = button(raise ? QStringLiteral("hoch") : QStringLiteral("tief"));
    QAction *other = button(raise ? QStringLiteral("tief") : QStringLiteral("hoch"));
    if (!pressed) {
        Text->setSelCharOffset(0);
        // m_savedSize is a single value from the last press, not one per piece of text. It is 0 or
        // less when there is no size to restore.
        if (m_savedSize > 0)
            Text->setSelFontSize(m_savedSize);
        return;
    }
    Text->setSelCharOffset(raise ? 80 : -50);
    vb::Variant size = Text->selFontSize();
    if (size.isNull()) {
        // Mixed sizes: the size of the character in front of the selection;
        // at the very start of the text the editor's default size.
        const int start = Text->selStart();
        const int length = Text->selLength();
        // Reading a size needs a selection, so it is moved by one character and put back
        // afterwards. m_busy, set by toolbarClick, keeps the toolbar still meanwhile.
        if (start > 0) {
            Text->setSelStart(start - 1);
            Text->setSelLength(1);
            size = Text->selFontSize();
            Text->setSelStart(start);
            Text->setSelLength(length);
        }
        // The default is never below 8: a setting of 0 gives 8, one of 11 stays 11.
        if (size.isNull() || start == 0)
            size = vb::Variant(double(qMax(8, GLOBAL::ProjektDefaults().EditorDefaultFontSize)));
        if (!raise)
            Edit::ShowPressed(self, false);
    }
    m_savedSize = size.toDouble();
    // A fifth is taken off and the rest rounded down, so 12 becomes 9 and 10 becomes 8.
    Text->setSelFontSize(std::floor(m_savedSize - m_savedSize / 5));
    // Raised and lowered exclude each other, so the other button is released.
    Edit::ShowPressed(other, false);
}

void EditRTF::indentClick(bool in) { Edit::IndentSelection(*Text, in, m_indentStep); }

void EditRTF::colorClick() { Edit::ColorSelection(*Text, CmD1); }

void EditRTF::linkClick()
{
    // Emptied first, because the link dialog leaves its answer in this field and an old address
    // would look like a new one.
    Link->clear();
    const QString selected = Text->selText();
    const int n = VBTools::SplitToTokens(selected, QStringLiteral(" "));
    if (n < 1 || vb::Trim(selected).isEmpty()) {
        LanguageBas::ShowMsg(MsgNoLinkText);
        return;
    }
    const QPointer<EditRTF> self(this);
    if (Edit::EditorDialog dialog = Edit::HyperlinkDialog())
        dialog(*this);
    // An empty field means that no dialog is installed or that nothing was entered; the text then
    // stays as it is.
    if (!self || Link->text().isEmpty())
        return;
    const QString markup = Edit::HyperlinkMarkup(Link->text(), selected);
    // With the length at 0 the markup is inserted at the start of the selection and does not
    // overwrite it.
    Text->setSelLength(0);
    Text->setSelText(markup);
    m_changed = true;
}

void EditRTF::conditionClick()
{
    const Edit::ConditionDialog dialog = Edit::ConditionDialogHook();
    if (!dialog)
        return;
    const QPointer<EditRTF> self(this);
    const QString block = dialog(*this);
    // A blank block leaves the text alone; otherwise the block takes the place of the selection.
    if (!self || vb::Trim(block).isEmpty())
        return;
    Text->setSelText(block);
    m_changed = true;
}

// ---- Font boxes ----

// An entry other than the one applied last goes onto the selection when the
// selection is uniform in that format or nothing was applied yet.
void EditRTF::boxChosen(QComboBox *box, const QString &entry, bool uniform, const std::function<void()> &apply)
{
    const QString tag = box->property("Tag").toString();
    if (entry == tag)
        return;
    if (uniform || tag.isEmpty()) {
        m_busy = true;
        apply();
        m_busy = false;
        m_changed = true;
    }
    // Remembered whether or not it was applied; the next choice is compared with this entry.
    box->setProperty("Tag", entry);
    VBTools::SafeSetFocus(Text);
}

void EditRTF::fontChosen(int index)
{
    const QString name = FontCMB->itemText(index);
    // A null font name means that the selection mixes fonts, so it is not uniform.
    boxChosen(FontCMB, name, !Text->selFontName().isNull(), [this, name] { Text->setSelFontName(name); });
}

void EditRTF::sizeChosen(int index)
{
    const QString size = SizeCMB->itemText(index);
    boxChosen(SizeCMB, size, !Text->selFontSize().isNull(), [this, size] { Text->setSelFontSize(vb::Val(size)); });
}

void EditRTF::applyTypedSize()
{
    const double size = vb::Val(SizeCMB->currentText());
    // Text that is no number has the value 0 and is ignored like a size of 0 or less.
    if (size <= 0)
        return;
    m_busy = true;
    // The change mark is put back as it was, so a size applied here does not by itself count as an
    // edit.
    const bool was = m_changed;
    Text->setSelFontSize(size);
    m_changed = was;
    m_busy = false;
}

// ---- Clipboard ----

void EditRTF::Copy()
{
    // The switch has to be set before copying. In plain mode it is off, so the formats are not
    // offered to other programs.
    Text->setRtfClipboard(isRtfMode());
    Text->copy();
}

void EditRTF::Cut()
{
    // Copies before the selection is deleted; the other way round there would be nothing left to
    // copy.
    Copy();
    Text->setSelText(QString());
    m_changed = true;
}

void EditRTF::Paste()
{
    const bool hasRtf = richtext::RichTextBox::clipboardHasRtf();
    const bool hasText = richtext::RichTextBox::clipboardHasText();
    if (!hasRtf && !hasText)
        return;
    Text->setRtfClipboard(isRtfMode());
    // Formats come in only in RTF mode and only when the clipboard has RTF. In each other case its
    // plain text replaces the selection.
    if (isRtfMode() && hasRtf)
        Text->paste();
    else
        Text->setSelText(QGuiApplication::clipboard()->text());
    m_changed = true;
}

// ---- Menus ----

void EditRTF::dateiClick(int index)
{
    // Several entries open dialogs in which the editor may be destroyed, so the guard is tested
    // after them and before the buttons are updated.
    const QPointer<EditRTF> self(this);
    switch (index) {
    case 10:
        if (!askSaveChanges() || !self)
            return;
        m_busy = true;
        Text->clear();
        m_busy = false;
        m_fileName.clear();
        m_changed = false;
        break;
    case 20:
        if (!askSaveChanges() || !self)
            return;
        loadrtf();
        break;
    case 30:
        SaveRTF();
        break;
    case 40:
        // Makes SaveRTF ask for a name although one is known. SaveRTF takes the mark back when it
        // is finished or the user cancels.
        m_saveAs = true;
        SaveRTF();
        break;
    case 50:
        closeAccepting();
        return;
    default:
        return;
    }
    if (self)
        CheckCutCopyPaste();
}

// Returns whether the caller may go on and replace the text. An unchanged text and the answer no
// allow it, cancel does not.
bool EditRTF::askSaveChanges()
{
    if (!m_changed)
        return true;
    const int answer = LanguageBas::ShowMsg(MsgSaveFirst, ui::YesNoCancel);
    if (answer == ui::AnswerCancel)
        return false;
    if (answer == ui::AnswerYes)
        SaveRTF();
    return true;
}

void EditRTF::bearbClick(int index)
{
    switch (index) {
    case 20:
        // With Ctrl held the text box handles the key itself. Acting here too would cut, copy or
        // paste a second time.
        if (!VBTools::IsCtrlPressed())
            Cut();
        break;
    case 30:
        if (!VBTools::IsCtrlPressed())
            Copy();
        break;
    case 40:
        if (!VBTools::IsCtrlPressed())
            Paste();
        break;
    case 50:
        m_changed = true;
        Text->setSelText(QString());
        break;
    case 60:
        Text->selectAll();
        break;
    case 80:
        if (Edit::EditorDialog dialog = Edit::SearchDialog()) {
            const QPointer<EditRTF> self(this);
            dialog(*this);
            if (!self)
                return;
        }
        break;
    default:
        return;
    }
    CheckCutCopyPaste();
}

void EditRTF::zoomClick(int percent)
{
    if (percent == m_zoom100 || !m_zoom.contains(percent)) {
        // A click on the entry already in force has just unchecked it, so the mark is set again
        // and the text stays untouched.
        if (QAction *entry = m_zoom.value(percent))
            entry->setChecked(true);
        return;
    }
    for (auto it = m_zoom.cbegin(); it != m_zoom.cend(); ++it)
        it.value()->setChecked(it.key() == percent);
    // From the current zoom to the chosen one, so that going back restores the sizes.
    const double factor = double(percent) / double(m_zoom100);
    // The zoom rewrites the font sizes in the text itself, so textRtf returns the zoomed sizes
    // from here on. Going from 100 to 150 uses the factor 1.5 and turns \fs24 into \fs36; going
    // back uses two thirds and gives \fs24 again.
    Text->setTextRtf(ZoomRTFText(Text->textRtf(), factor));
    m_zoom100 = percent;
}

// Copies the RTF piece by piece and multiplies the number behind each \fs. pos marks how far the
// source has been copied.
QString EditRTF::ZoomRTFText(const QString &text, double factor)
{
    // A factor of 0 would wipe out the sizes, and 1 changes nothing.
    if (factor == 0 || factor == 1)
        return text;
    QString result;
    result.reserve(text.size() + 16);
    int pos = 0;
    for (int at = text.indexOf(QStringLiteral("\\fs")); at >= 0; at = text.indexOf(QStringLiteral("\\fs"), pos)) {
        const int digitsStart = at + 3;
        int digitsEnd = digitsStart;
        // Reads at most six digits, which keeps the number within the range of an int.
        while (digitsEnd < text.size() && digitsEnd < digitsStart + 6 && text.at(digitsEnd).isDigit())
            ++digitsEnd;
        result += text.mid(pos, digitsStart - pos);
        pos = digitsStart;
        const int size = text.mid(digitsStart, digitsEnd - digitsStart).toInt();
        // Without digits, or with a size of 0, only \fs has been copied so far; what follows it
        // goes over unchanged with the next piece.
        if (size > 0) {
            // RTF counts sizes in half points. 17, which is 8.5 points, is reckoned as 16, so the
            // factor 1.5 gives 24. Halves are rounded to the even number: 25 at factor 0.5 is 12.5
            // and becomes 12.
            const double base = size == 17 ? 16 : size;
            result += QString::number(qint64(vb::RoundHalfEven(base * factor)));
            pos = digitsEnd;
        }
    }
    result += text.mid(pos);
    return result;
}

// ---- Files ----

void EditRTF::prepareFileDialog()
{
    // Sets up the dialog shared by opening and saving.
    CmD1.Flags = FileDialogFlags;
    // A cancelled dialog comes back as an error number, which both callers test.
    CmD1.CancelError = true;
    CmD1.Filter = isRtfMode() ? QStringLiteral("RTF file (*.RTF) | *.RTF|TEXT file (*.TXT) | *.TXT")
                              : QStringLiteral("TEXT file (*.TXT) | *.TXT");
    // Cleared so that the name from an earlier dialog is not taken for a new choice.
    CmD1.FileName.clear();
}

void EditRTF::SaveRTF()
{
    const QPointer<EditRTF> self(this);
    QString name = m_fileName;
    int type = m_fileType;
    // A text that already has a file is saved there without a question.
    if (m_fileName.isEmpty() || m_saveAs) {
        prepareFileDialog();
        const int error = CmD1.ShowSave();
        if (!self)
            return;
        if (error != 0 || CmD1.FileName.isEmpty()) {
            CmD1.FileName.clear();
            m_saveAs = false;
            return;
        }
        name = CmD1.FileName;
        // A name without an ending gets the one of the mode: "letter" becomes "letter.rtf" or
        // "letter.txt".
        if (QFileInfo(name).suffix().isEmpty())
            name += isRtfMode() ? QStringLiteral(".rtf") : QStringLiteral(".txt");
        // Type 0 is RTF, 1 plain text. RTF needs both the ending and the RTF mode, so "a.txt"
        // chosen in RTF mode is written as plain text.
        type = !endsWithRtf(name) || !isRtfMode() ? 1 : 0;
    }
    QString why;
    // Name, type and change mark are taken over only after a successful write. After a failure the
    // text still belongs to its former file and still counts as changed.
    if (writeFile(name, type, &why)) {
        m_fileName = name;
        m_fileType = type;
        m_changed = false;
    } else {
        LanguageBas::ShowMsgDetail(MsgFileError, name + QLatin1Char('\n') + why);
    }
    m_saveAs = false;
}

bool EditRTF::writeFile(const QString &fileName, int type, QString *why)
{
    // RTF goes out in Windows-1252, plain text in UTF-8, the encoding readFile tries first.
    return win::writeWholeFile(fileName, type == 0 ? vb::toWindows1252(Text->textRtf()) : Text->text().toUtf8(), why);
}

void EditRTF::loadrtf()
{
    const QPointer<EditRTF> self(this);
    prepareFileDialog();
    const int error = CmD1.ShowOpen();
    if (!self)
        return;
    if (error != 0 || CmD1.FileName.isEmpty()) {
        CmD1.FileName.clear();
        return;
    }
    const QString name = CmD1.FileName;
    // Refuses a large file before anything is read, with a message that names it.
    if (QFileInfo(name).size() > MaxFileBytes) {
        LanguageBas::ShowMsgVar(MsgFileTooLarge, name);
        return;
    }
    // When reading fails, the former file name stays in force, so a later save does not hit the
    // file that could not be loaded.
    if (!readFile(name)) {
        LanguageBas::ShowMsg(MsgFileError);
        return;
    }
    m_fileName = name;
    m_fileType = endsWithRtf(name) ? 0 : 1;
    // For whoever opened the editor, a loaded file is a change to the text, so closing asks
    // whether to accept it.
    m_changed = true;
}

bool EditRTF::readFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Read at most one byte past the limit: the file may have grown meanwhile.
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    if (bytes.size() > MaxFileBytes)
        return false;
    // There is no return between here and the reset below; a new early exit would leave the change
    // signal muted.
    m_busy = true;
    bool ok = true;
    if (endsWithRtf(fileName)) {
        // A file that is no RTF or is cut short keeps the current text.
        ok = isSoundRtf(bytes);
        if (ok)
            Text->setTextRtfBytes(bytes);
    } else if (bytes.contains('\0')) {
        ok = false;  // a binary file
    } else {
        // UTF-8 is tried first. Bytes that do not fit it turn into the replacement character, and
        // then the whole file is read as Windows-1252. A lone byte FC, "ü" in Windows-1252, takes
        // that way.
        QString text = QString::fromUtf8(bytes);
        if (text.contains(QChar::ReplacementCharacter))
            text = vb::fromWindows1252(bytes);
        Text->setText(text);
    }
    m_busy = false;
    return ok;
}

// Runs on the click of SeekTabCallBack and puts the chosen text in place of the selection.
void EditRTF::insertChosenStdText()
{
    const qint32 recid = m_chosenRecid;
    // The number is used once. A further click without a new choice finds 0, for which ReadStdText
    // returns an empty text.
    m_chosenRecid = 0;
    QString text = Edit::ReadStdText(recid, true);
    if (text.isEmpty())
        return;
    m_busy = true;
    // Both the editor and the stored text have to be RTF; otherwise the markup is taken off and
    // plain text goes in.
    if (isRtfMode() && richtext::RtfReader::isRtf(text))
        Text->setSelRtf(text);
    else
        Text->setSelText(Edit::RTFToText(text));
    m_busy = false;
    m_changed = true;
}

void EditRTF::searchStdTexts(const QString &typed)
{
    SQLDefinition statement;
    Edit::BuildStdTextSearch(statement, typed);
    Edit::StdTextPick pick;
    pick.owner = this;
    pick.callBack = Text;
    // The list is shown even for a single match, unlike the look-up with F3.
    pick.fastReturn = false;
    const QPointer<EditRTF> self(this);
    qint32 recid = 0;
    {
        // The block ends the row height setting as soon as the list is closed, before anything
        // else runs and even if the editor is gone.
        const Edit::AutoRowHeight rowHeight;
        recid = Edit::PickStdText(statement, pick);
    }
    if (!self)
        return;
    // The search cells are emptied and the focus goes back to the text even when nothing was
    // chosen.
    TabTools::TabClearAll({Suchtab});
    VBTools::SafeSetFocus(Text);
    if (recid > 0) {
        // Has to be stored before the pulse, because the click handler reads the number from this
        // member.
        m_chosenRecid = recid;
        SeekTabCallBack->pulse();
    }
}
