// The form framework's forms and controls with German sample content: the
// grid, the search list, the rich-text editor and its hyperlink and condition
// dialogs, the entry controls and the progress gauge.

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/ComboBoxCls.h"
#include "framework/Edit.h"
#include "framework/FormelRegelAssistent.h"
#include "framework/GAUGE.h"
#include "framework/Gauger.h"
#include "framework/HTMLlink.h"
#include "framework/SeekCls.h"
#include "framework/SeekTab.h"
#include "framework/TabTools.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/EntryControls.h"
#include "platform/ui/HiddenControls.h"
#include "tests/look/Look.h"

namespace {

// Splits one sample row into its cells: "1\tWB\tWaschbecken" gives "1", "WB" and "Waschbecken".
const QString Tab = QStringLiteral("\t");
// Ends each row of the single fill text for the search list. The grid pages keep their rows as
// separate list entries and need no such mark.
const QString Cr = QStringLiteral("\r");

// A code grid of the kind the catalogue and plan forms use, in a plain window.
QWidget *codeGridWindow(grid::SpreadGrid **gridOut)
{
    // Has no parent, so whoever receives the window must delete it; the runner does so after the
    // picture. Layout and grid are its children and go with it.
    auto *window = new QWidget;
    window->setWindowTitle(QStringLiteral("Codetabelle"));
    auto *layout = new QVBoxLayout(window);
    auto *grid = new grid::SpreadGrid(window);
    grid->setObjectName(QStringLiteral("ObjektTab"));
    layout->addWidget(grid);
    window->resize(460, 240);
    TabTools::InitCodeTab(grid, -1, false, 8, QStringLiteral("Code"), QStringLiteral("Bezeichnung"), -1, false, true);
    const QStringList rows = {QStringLiteral("1\tWB\tWaschbecken"), QStringLiteral("2\tTOIL\tToilette und Urinal"),
                              QStringLiteral("3\tBETT\tPatientenbett"),
                              QStringLiteral("4\tFUSS\tFußboden im Patientenzimmer")};
    // The lists count from 0 and the grid's cells from 1, column before row: r = 0, c = 1 puts
    // "WB" into column 2 of row 1.
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList cells = rows[r].split(Tab);
        for (int c = 0; c < cells.size(); ++c)
            grid->setCellText(c + 1, r + 1, cells[c]);
    }
    *gridOut = grid;
    // The caller gets the window for the picture and the grid for further steps such as focus or
    // edit mode.
    return window;
}

// The editor's sample text: two paragraphs with bold and a list.
QString sampleRtf()
{
    // The doubled backslashes reach the RTF reader as single ones. Braces limit bold to "Warum:"
    // and "Wie:", and \par ends a paragraph. RTF counts font sizes in half points, so \fs20 means
    // 10 point. The blank after it ends the control word and is not part of the text.
    return QStringLiteral(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs20 "
        "{\\b Warum:} Hände sind der häufigste Übertragungsweg für Krankheitserreger.\\par "
        "Vor und nach jedem Patientenkontakt sind die Hände zu desinfizieren.\\par "
        "\\par {\\b Wie:} 3 ml Händedesinfektionsmittel 30 Sekunden lang einreiben, "
        "Fingerkuppen und Daumen nicht vergessen.\\par}");
}

// The dialogs need an editor to hand their results to.
EditRTF *editorForDialogs()
{
    return &Edit::EditorForm();
}

// Shows the dialog before handing it back, so whatever a page sets afterwards acts on a visible
// form with its first events handled. The runner's own show call then finds it visible and merely
// settles again.
HTMLlink *hyperlinkDialog()
{
    auto *form = new HTMLlink(editorForDialogs());
    look::show(form);
    return form;
}

// Finds the entry by its item data, not its position, so the order of the list doesn't matter. If
// no entry carries the value, the selection stays as it was; if several do, the last one wins.
void chooseKind(HTMLlink *form, qint32 kind)
{
    ComboBoxCls &kinds = form->planKinds();
    for (int i = 0; i < kinds.ListCount(); ++i)
        if (kinds.ItemData(i) == kind)
            kinds.setListIndex(i);
    // Lets events caused by the new selection run before the page goes on to type into a grid.
    look::settle();
}

// Types into a grid cell and leaves the cell, as the user does.
void typeIntoCell(grid::SpreadGrid *grid, int col, const QString &text)
{
    grid->setCellText(col, 1, text);
    // Setting text from code is no user edit, so the signal for leaving edit mode is sent by hand.
    // The slots connected to it then run as if the user had left the cell. The row is fixed at 1,
    // here and in the line above.
    emit grid->editModeChanged(col, 1, 0, true);
    look::settle();
}

}  // namespace

// ---- The grid ----

LOOK_PAGE("framework-SpreadGrid-codegrid")
{
    // Needed although the page makes no use of the grid: codeGridWindow writes through its
    // argument without testing it for null.
    grid::SpreadGrid *grid = nullptr;
    return codeGridWindow(&grid);
}

LOOK_PAGE("framework-SpreadGrid-editmode")
{
    grid::SpreadGrid *grid = nullptr;
    QWidget *window = codeGridWindow(&grid);
    look::show(window);
    grid->setFocus();
    // Column first, then row: this is the cell with "Toilette und Urinal". It is made active
    // before edit mode is switched on, so that it is the cell pictured in editing.
    grid->SetActiveCell(3, 2);
    grid->setEditMode(true);
    return window;
}

LOOK_PAGE("framework-SpreadGrid-typedcolumns")
{
    auto *window = new QWidget;
    window->setWindowTitle(QStringLiteral("Typisierte Spalten"));
    auto *layout = new QVBoxLayout(window);
    auto *grid = new grid::SpreadGrid(window);
    layout->addWidget(grid);
    window->resize(620, 220);
    grid->setMaxCols(6);
    grid->setMaxRows(5);
    // These calls follow the order of the cells in the sample rows: the date is cell 1, the flag
    // "Aktiv" cell 6. A column added or moved here needs the same change in the rows and in the
    // test for c == 5 below.
    TabTools::SetColumn(grid, 1, 10, QStringLiteral("Datum"), 0, false, 0);
    TabTools::SetColumn(grid, -1, 7, QStringLiteral("Uhrzeit"), 6, false, 0);
    TabTools::SetColumn(grid, -1, 20, QStringLiteral("Bezeichnung"), 1, false, 80);
    TabTools::SetColumn(grid, -1, 8, QStringLiteral("Menge"), 2, false, 0);
    TabTools::SetColumn(grid, -1, 6, QStringLiteral("Anzahl"), 3, false, 0);
    TabTools::SetColumn(grid, -1, 6, QStringLiteral("Aktiv"), 10, false, 0);
    const QStringList rows = {QStringLiteral("15.01.2026\t08:30\tWischdesinfektion Flächen\t2,50\t3\t1"),
                              QStringLiteral("16.01.2026\t14:00\tInstrumentenaufbereitung\t0,75\t12\t0")};
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList cells = rows[r].split(Tab);
        for (int c = 0; c < cells.size(); ++c) {
            grid->setCellText(c + 1, r + 1, cells[c]);
            // Column 6, "Aktiv", gets its content as a value besides the text: "1" in the first
            // row, "0" in the second. The other five columns take the text alone.
            if (c == 5)
                grid->setCellValue(c + 1, r + 1, cells[c]);
        }
    }
    return window;
}

// ---- The search list ----

LOOK_PAGE("framework-SeekTab-list")
{
    // Both must outlive this function, because the window it returns is drawn later and the runner
    // deletes nothing but that window. A further run of the page frees the pair of the run before;
    // on the first run both pointers are null and delete does nothing.
    static SeekCls *seek = nullptr;
    static QWidget *card = nullptr;
    // Goes before the card, so that it doesn't outlive the card and the call-back button it was
    // given.
    delete seek;
    delete card;
    card = new QWidget;
    card->setWindowTitle(QStringLiteral("Objekte"));
    auto *callBack = new ui::HiddenOptionButton(card);
    callBack->setObjectName(QStringLiteral("SeekTabCallBack"));
    seek = new SeekCls;
    // One text holds all rows: each cell is followed by a tab, the last one too, and each row ends
    // with a carriage return.
    const QString fill = QStringLiteral("1\tWB\tWaschbecken\t") + Cr + QStringLiteral("2\tTOIL\tToilette und Urinal\t")
                         + Cr + QStringLiteral("3\tBETT\tPatientenbett\t") + Cr
                         + QStringLiteral("4\tFUSS\tFußboden im Patientenzimmer\t") + Cr
                         + QStringLiteral("5\tHAENDE\tHände des Personals\t") + Cr;
    // The titles are set before the list is shown. Column 1, which holds the number, gets none.
    seek->setSeekColTitle(2, QStringLiteral("Code"));
    seek->setSeekColTitle(3, QStringLiteral("Bezeichnung"));
    seek->SeekTabShow(card, callBack, QStringLiteral("0|9|30*|"), false, fill, 5, false);
    look::settle();
    SeekTab *window = seek->window();
    if (window && window->Table) {
        window->Table->setFocus();
        window->Table->SetActiveCell(2, 2);
        // No mouse event is sent, so the click handler is called directly, with the same column
        // and row as the active cell.
        seek->SeekTableClick(2, 2);
    }
    // May be null if the list did not open; the runner then notes the page as skipped.
    return window;
}

// ---- The rich-text editor ----

LOOK_PAGE("framework-EditRTF-text")
{
    // The pages share one editor form. Unloading it first keeps the text and settings of an
    // earlier page out of this picture.
    Edit::UnloadEditor();
    Edit::ShowEditor(nullptr, sampleRtf(), 4000, false, true, true, true);
    return Edit::LoadedEditorForm();
}

LOOK_PAGE("framework-EditRTF-plain")
{
    Edit::UnloadEditor();
    // Besides having plain text instead of RTF, this call differs from the one above in the
    // number, 250 for 4000, and in the fifth and sixth arguments, which are false here.
    Edit::ShowEditor(nullptr, QStringLiteral("Flächen täglich feucht wischen."), 250, false, false, false, true);
    return Edit::LoadedEditorForm();
}

// ---- The hyperlink dialog ----

LOOK_PAGE("framework-HTMLlink-empty")
{
    // Comes before the dialog is built, since the dialog is given the editor's address. Unloading
    // afterwards could leave it pointing to a form that is gone.
    Edit::UnloadEditor();
    return hyperlinkDialog();
}

LOOK_PAGE("framework-HTMLlink-web")
{
    Edit::UnloadEditor();
    HTMLlink *form = hyperlinkDialog();
    form->hyplink->setText(QStringLiteral("www.klinikum-beispielstadt.de/hygiene"));
    return form;
}

LOOK_PAGE("framework-HTMLlink-area")
{
    Edit::UnloadEditor();
    HTMLlink *form = hyperlinkDialog();
    // Finds the tab through the grid lying on it, so the tabs may change their order. This needs
    // the grid to be a direct child of its tab page.
    form->LinkFrm->setCurrentIndex(form->LinkFrm->indexOf(form->Station->parentWidget()));
    // The kind is chosen and settled before the text is typed, so the cell's handler runs with the
    // kind in place.
    chooseKind(form, 221);
    typeIntoCell(form->Station, 3, QStringLiteral("Merkblatt Hände"));
    return form;
}

LOOK_PAGE("framework-HTMLlink-planline")
{
    Edit::UnloadEditor();
    HTMLlink *form = hyperlinkDialog();
    form->LinkFrm->setCurrentIndex(form->LinkFrm->indexOf(form->PlanungssatzTab->parentWidget()));
    // "WB" is the code of object 1, "Waschbecken", in the runner's sample rows.
    typeIntoCell(form->PlanungssatzTab, 2, QStringLiteral("WB"));
    return form;
}

LOOK_PAGE("framework-HTMLlink-search")
{
    Edit::UnloadEditor();
    // hyperlinkDialog is no use here: it shows the form at once, while SearchCheck has to be set
    // before the form appears.
    auto *form = new HTMLlink(editorForDialogs());
    form->SearchCheck->setValue(1);
    look::show(form);
    form->SuchTXT->setText(QStringLiteral("Hände"));
    form->ErsetzTXT->setText(QStringLiteral("Hände und Unterarme"));
    return form;
}

// ---- The condition dialog ----

LOOK_PAGE("framework-FormelRegelAssistent-empty")
{
    auto *form = new FormelRegelAssistent;
    return form;
}

LOOK_PAGE("framework-FormelRegelAssistent-filled")
{
    auto *form = new FormelRegelAssistent;
    look::show(form);
    form->MatCheck->setChecked(true);
    const QStringList materials = {QStringLiteral("1\tBLUT\tBlutkultur"), QStringLiteral("2\tURIN\tMittelstrahlurin"),
                                   QStringLiteral("3\tABSTR\tWundabstrich")};
    for (int r = 0; r < materials.size(); ++r) {
        const QStringList cells = materials[r].split(Tab);
        for (int c = 0; c < cells.size(); ++c)
            form->MaterialTab->setCellText(c + 1, r + 1, cells[c]);
    }
    form->Formel->setPlainText(QStringLiteral("(MRSA > 0) && (KEIMZAHL >= 100000)"));
    form->StdTextTrueCheck->setChecked(true);
    // These three cells repeat standard text 3 of the runner's sample rows: number, code and name.
    form->TextTrueTab->setCellText(1, 1, QStringLiteral("3"));
    form->TextTrueTab->setCellText(2, 1, QStringLiteral("SCHUTZ"));
    form->TextTrueTab->setCellText(3, 1, QStringLiteral("Schutzkleidung"));
    form->TextFalseCheck->setChecked(true);
    form->TextFalse->setText(QStringLiteral("Kein Befund, keine besonderen Maßnahmen."));
    return form;
}

// ---- Entry controls ----

LOOK_PAGE("framework-EntryControls")
{
    auto *window = new QWidget;
    window->setWindowTitle(QStringLiteral("Eingabefelder"));
    auto *form = new QFormLayout(window);
    auto *integer = new ui::IntegerEntry(window);
    integer->setText(QStringLiteral("300"));
    form->addRow(QStringLiteral("Anzahl Datensätze:"), integer);
    auto *decimal = new ui::DecimalEntry(window);
    decimal->setText(QStringLiteral("2,5"));
    form->addRow(QStringLiteral("Konzentration (%):"), decimal);
    auto *date = new ui::DateTimeEntry(window);
    // The two dates share format and pattern and differ in the text alone, so the picture shows
    // the empty and the filled state of the same control.
    date->setDateTimeFormat(ui::DateTimeEntry::UserDefined);
    date->setUserDefinedFormat(QStringLiteral("DD.MM.YYYY"));
    form->addRow(QStringLiteral("Gültig ab (leer):"), date);
    auto *dateFilled = new ui::DateTimeEntry(window);
    dateFilled->setDateTimeFormat(ui::DateTimeEntry::UserDefined);
    dateFilled->setUserDefinedFormat(QStringLiteral("DD.MM.YYYY"));
    dateFilled->setText(QStringLiteral("15.01.2026"));
    form->addRow(QStringLiteral("Gültig ab:"), dateFilled);
    auto *time = new ui::DateTimeEntry(window);
    time->setDateTimeFormat(ui::DateTimeEntry::UserDefined);
    // Minutes are written NN, as MM already stands for the month in the date patterns above.
    time->setUserDefinedFormat(QStringLiteral("HH:NN"));
    form->addRow(QStringLiteral("Uhrzeit (leer):"), time);
    auto *seconds = new ui::DateTimeEntry(window);
    seconds->setDateTimeFormat(ui::DateTimeEntry::UserDefined);
    seconds->setUserDefinedFormat(QStringLiteral("HH:NN:SS"));
    form->addRow(QStringLiteral("Einwirkzeit (leer):"), seconds);
    auto *check = new ui::BooleanEntry(window);
    check->setText(QStringLiteral("Im Plan drucken"));
    check->setValue(1);
    form->addRow(QString(), check);
    // The height is deliberately too small: the layout raises the window to its minimum height,
    // which follows the number of rows.
    window->resize(380, 10);
    return window;
}

// ---- The progress gauge ----

LOOK_PAGE("framework-Gauger-tacho")
{
    // Closes a gauge that may still be open, so the page starts with one of its own.
    GAUGE::GaugeClose();
    GAUGE::GaugeStart(nullptr, QStringLiteral("Planungsdaten werden gedruckt ..."), 0, 400, true);
    // Steps one by one up to 150 of the 400 given to GaugeStart, which is 37.5 percent.
    for (int i = 1; i <= 150; ++i)
        GAUGE::GaugeStep(i);
    return GAUGE::GaugeWindow();
}

LOOK_PAGE("framework-Gauger-text")
{
    GAUGE::GaugeClose();
    GAUGE::GaugeShowText(nullptr, vb::Variant(QStringLiteral("Die Datenbank wird geprüft. Bitte warten ...")),
                         QStringLiteral("Datenbank prüfen"));
    return GAUGE::GaugeWindow();
}
