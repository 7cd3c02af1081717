// The template editor's files: loading, saving, the template list, the
// toolbar commands, deleting and the preview picture.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabBar>

#include "framework/MeravoBAS.h"
#include "framework/SeekCls.h"
#include "html/HTMLLayouter.h"
#include "html/HTMLLayouterPreview.h"
#include "html/HtmlLayoutTemplate.h"
#include "html/HtmlLayoutTemplateWriter.h"
#include "html/SaveAs.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/HiddenControls.h"
#include "platform/ui/MessageService.h"
#include "platform/win/Environment.h"
#include "platform/win/Paths.h"
#include "platform/win/PrivateProfile.h"
#include "util/LanguageBas.h"
#include "util/ShellServices.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsGlobals.h"

using StammDruHTML::HtmlCellLayout;
using StammDruHTML::HtmlLayoutTemplate;

namespace {

constexpr int SymbolFolder = 9;
constexpr int TemplateFolder = 10;
constexpr int ProgramFolder = 16;
// The name shown while the default template is loaded. save() asks for another name as long as it
// stands there, and deleteTemplate refuses it.
const QString DefaultName = QStringLiteral("STANDARD");
const QString CrLf = QStringLiteral("\r\n");

// Messages of the editor.
constexpr int MsgNoPlainName = 27330;
constexpr int MsgPreviewFailed = 27332;
constexpr int MsgDeleteFailed = 27333;
constexpr int MsgCopyFailed = 27334;
constexpr int MsgOverwrite = 27335;
constexpr int MsgNotReadable = 27336;
constexpr int MsgNotWritten = 27337;
constexpr int MsgPreviewNotWritten = 27338;

int box(const QString &text, int style)
{
    return ui::MessageService::instance().show(text, LanguageBas::ProgramTitle(), style);
}

QString extension(bool skin)
{
    return QString::fromLatin1(skin ? StammDruHTML::SkinTemplateExtension : StammDruHTML::HygieneTemplateExtension);
}

// The name the save-as dialog hands back, less the extension it ends in: a
// trailing ".mv4" once, and in skin-protection mode a ".mh4" then, so that a
// name with the extension of the editor's kind names that template.
QString withoutExtension(const QString &name, bool skin)
{
    // In skin-protection mode "Hand.mh4.mv4" becomes "Hand", while "Hand.mv4.mh4" becomes
    // "Hand.mv4", because the order of the two steps is fixed. Cutting 4 characters fits both
    // extensions, dot included.
    QString result = name;
    if (result.endsWith(QLatin1String(StammDruHTML::HygieneTemplateExtension), Qt::CaseInsensitive))
        result.chop(4);
    if (skin && result.endsWith(QLatin1String(StammDruHTML::SkinTemplateExtension), Qt::CaseInsensitive))
        result.chop(4);
    return result;
}

}  // namespace

QString HTMLLayouter::folderOf(int n)
{
    // The slash at the end lets callers append a file name directly. A folder that is not set
    // stays empty; with a slash added it would mean the root of the file system.
    QString f = util::ShellServices::instance().folder(n);
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')) && !f.endsWith(QLatin1Char('\\')))
        f += QLatin1Char('/');
    return f;
}

qint32 HTMLLayouter::colourOf(quint32 colour, quint32 fallback)
{
    // Cells without a colour of their own carry the grid's marker for "default", which must not
    // reach a template or a colour dialog as if it were a colour.
    return qint32(colour == grid::DefaultColor ? fallback : colour);
}

// ---- Names and paths ----

bool HTMLLayouter::isPlainName(const QString &name)
{
    // The name is joined to the template folder to form a path, so anything that could lead out of
    // that folder is refused. Two dots in a row are refused anywhere, so "a..b" does not pass
    // either. Trimming serves the test for blanks; the name itself is not changed.
    if (name.trimmed().isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\')) || name.contains(QStringLiteral("..")))
        return false;
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString HTMLLayouter::templatePath(const QString &name)
{
    // The empty result also covers a template folder that is not set, so callers have to check for
    // it before they use the path. The extension follows the kind the editor is in, so the same
    // name means different files in the two kinds.
    const QString dir = folderOf(TemplateFolder);
    if (dir.isEmpty() || !isPlainName(name))
        return QString();
    return win::findPathNoCase(dir + name + extension(skinMode()));
}

QString HTMLLayouter::previewPath(const QString &name)
{
    const QString dir = folderOf(TemplateFolder);
    if (dir.isEmpty() || !isPlainName(name))
        return QString();
    // Both kinds share the one extension, so a hygiene-plan and a skin-protection template of the
    // same name have the same preview file; deleteTemplate takes care of that.
    return win::findPathNoCase(dir + name + QStringLiteral(".mvv"));
}

// ---- Cells between the template and the grids ----

void HTMLLayouter::cellToGrid(grid::SpreadGrid *grid, int col, const HtmlCellLayout &cell)
{
    // The format setters act on the grid's current cell, so column and row are set first. Row 1
    // takes format and text, row 2 the picture name.
    grid->setCol(col);
    grid->setRow(1);
    grid->setBackColor(quint32(cell.backColour));
    grid->setLockBackColor(quint32(cell.backColour));
    grid->setForeColor(quint32(cell.foreColour));
    grid->setLockForeColor(quint32(cell.foreColour));
    grid->setFontName(cell.fontName);
    grid->setFontSize(double(qRound(cell.pointSize())));
    grid->setFontBold(cell.bold);
    grid->setFontItalic(cell.italic);
    grid->setFontStrikethru(cell.strikeThrough);
    grid->setFontUnderline(cell.underline);
    grid->setTypeHAlign(cell.alignment);
    grid->setCellText(col, 1, cell.text);
    grid->setCellText(col, 2, cell.picture);
}

HtmlCellLayout HTMLLayouter::gridToCell(grid::SpreadGrid *grid, int col) const
{
    // The reverse of cellToGrid. Settings the cell does not have become white, black, Arial and 10
    // points, so that the template gets full values. Column kind and span are not set here, since
    // head and footer cells have none.
    const grid::CellStyle &s = grid->cellStyle(col, 1);
    HtmlCellLayout cell;
    cell.text = grid->cellText(col, 1);
    cell.backColour = colourOf(s.backColor, 0xFFFFFF);
    cell.foreColour = colourOf(s.foreColor, 0);
    cell.fontName = s.fontName.isEmpty() ? QStringLiteral("Arial") : s.fontName;
    const double points = s.fontSize > 0 ? s.fontSize : 10;
    // The template keeps the size as a code, (points - 6) / 2: 8 points give 1, 10 give 2, 20 give
    // 7, the same numbers as the items of the size menu.
    cell.sizeCode = (points - 6) / 2;
    cell.bold = s.bold;
    cell.italic = s.italic;
    cell.strikeThrough = s.strikeout;
    cell.underline = s.underline;
    cell.alignment = qint16(s.hAlign);
    // A grid with a single row has no place for a picture name.
    cell.picture = grid->MaxRows() >= 2 ? grid->cellText(col, 2) : QString();
    return cell;
}

void HTMLLayouter::templateToForm(const HtmlLayoutTemplate &t)
{
    // Fills the whole form from a template. Callers set FormShowMode to 2 around it, so that the
    // changes are not taken for the user's, and select the first tab before it, because the layout
    // of line type 1 is shown at the end.
    TabHintergrund->setCellText(1, 1, t.picture);
    TabHintergrund->setCol(1);
    TabHintergrund->setRow(1);
    TabHintergrund->setBackColor(quint32(t.backColour));
    TabHintergrund->setLockBackColor(quint32(t.backColour));
    BeschrTXT->setPlainText(t.description);
    for (int i = 0; i < HtmlLayoutTemplate::HeadCells; ++i)
        cellToGrid(TabKopf, i + 1, t.heads[size_t(i)]);
    // The chosen kinds and columns of the former template have to go first; line types without
    // cells in the new one would otherwise keep theirs.
    m_table.clear();
    for (int lineType = 1; lineType <= HtmlLayoutTemplate::LineTypes; ++lineType) {
        QList<LayoutCell> cells;
        for (const HtmlCellLayout &c : t.cells(lineType)) {
            LayoutCell cell;
            cell.kind = c.columnKind;
            cell.text = c.text;
            cell.fontName = c.fontName;
            cell.bold = c.bold;
            cell.italic = c.italic;
            cell.strikethru = c.strikeThrough;
            cell.underline = c.underline;
            cell.fontSize = qRound(c.pointSize());
            cell.textColour = c.foreColour;
            cell.backColour = c.backColour;
            cell.alignment = c.alignment;
            cell.width = m_table.unitsToWidth(c.columnSpan);
            cell.picture = c.picture;
            // Each column present also marks its kind as chosen for the line type, which the kind
            // boxes depend on.
            m_table.setChosen(lineType, c.columnKind, true);
            cells << cell;
        }
        m_table.setColumns(lineType, cells);
    }
    // Line type 1 is shown directly, without storing the line shown before: the grid still holds
    // the old template's columns, and storing them would overwrite what was just loaded.
    m_lineType = 1;
    ShowLineLayout(1);
    cellToGrid(Tabfuss, 1, t.end);
}

void HTMLLayouter::formToTemplate(HtmlLayoutTemplate &t)
{
    // The grid may hold edits of the shown line type that m_table has not got yet, such as a width
    // cut back in TabListe_ColWidthChange. Without this step they would be missing from the file.
    StoreLineLayout(m_lineType);
    t.description = BeschrTXT->toPlainText();
    t.picture = TabHintergrund->cellText(1, 1);
    t.backColour = colourOf(TabHintergrund->cellStyle(1, 1).backColor, 0xFFFFFF);
    for (int i = 0; i < HtmlLayoutTemplate::HeadCells; ++i)
        t.heads[size_t(i)] = gridToCell(TabKopf, i + 1);
    // The cells are appended below, so a template that already had some would end up with both.
    t.clearCells();
    for (int lineType = 1; lineType <= HtmlLayoutTemplate::LineTypes; ++lineType) {
        for (const LayoutCell &c : m_table.columns(lineType)) {
            HtmlCellLayout cell;
            cell.columnKind = c.kind;
            cell.text = c.text;
            // The reverse of unitsToWidth in templateToForm: twips in the grid, spans in the
            // template.
            cell.columnSpan = m_table.widthToSpan(c.width);
            cell.backColour = c.backColour;
            cell.foreColour = c.textColour;
            cell.fontName = c.fontName.isEmpty() ? QStringLiteral("Arial") : c.fontName;
            // Dividing by 2.0 keeps half steps: 11 points give 2.5, where a whole-number division
            // would give 2.
            cell.sizeCode = ((c.fontSize > 0 ? c.fontSize : 10) - 6) / 2.0;
            cell.bold = c.bold;
            cell.italic = c.italic;
            cell.strikeThrough = c.strikethru;
            cell.underline = c.underline;
            cell.alignment = c.alignment;
            cell.picture = c.picture;
            t.cells(lineType).append(cell);
        }
    }
    t.end = gridToCell(Tabfuss, 1);
}

// ---- Loading ----

bool HTMLLayouter::loadTemplateFile(const QString &path)
{
    // The file is read into a local template first, and the form is touched after that has worked,
    // so a failed read leaves the shown layout as it is.
    HtmlLayoutTemplate t;
    if (path.isEmpty() ||
        !StammDruHTML::ReadHtmlLayoutTemplate(path, t, StammDruHTML::HtmlTemplateReader::Editor,
                                              MeravoBAS::GetKlinikAnschrift()))
        return false;
    // Mode 2 keeps the handlers from taking the filling for user edits. Mode 0 afterwards means
    // there is nothing to save, so testsave does not ask.
    FormShowMode->setValue(2);
    templateToForm(t);
    FormShowMode->setValue(0);
    return true;
}

bool HTMLLayouter::LoadHTMLini(const QString &name)
{
    // templateToForm shows line type 1 but does not move the tab bar, so the first tab is selected
    // here.
    selectFirstTab();
    QString path;
    if (m_defaults) {
        const QString dir = folderOf(ProgramFolder);
        // In skin-protection mode a "2" goes between name and extension, so "Standard" leads to
        // the second of the two default files. The path stays empty when the program folder is not
        // set, and loadTemplateFile then reports failure.
        if (!dir.isEmpty())
            path = win::findPathNoCase(dir + name + (skinMode() ? QStringLiteral("2") : QString()) +
                                       QString::fromLatin1(StammDruHTML::DefaultTemplateExtension));
    } else {
        path = templatePath(name);
    }
    if (loadTemplateFile(path))
        return true;
    // The shown layout, its state and its name stay; the user learns why.
    LanguageBas::ShowMsgVar(MsgNotReadable, name);
    return false;
}

int HTMLLayouter::InstallDefaultTemplates(const QString &targetFolder, const QString &sourceFolder)
{
    // Can be called again at any time: files already there are skipped, so a second call after a
    // full copy gives 0. A source file that is missing or cannot be copied is not counted and
    // raises no message.
    if (targetFolder.isEmpty())
        return 0;
    const QString target = targetFolder.endsWith(QLatin1Char('/')) ? targetFolder : targetFolder + QLatin1Char('/');
    const QString source = sourceFolder.isEmpty()
                               ? win::Environment::instance().programFolder() + QStringLiteral("vorlagen/")
                               : (sourceFolder.endsWith(QLatin1Char('/')) ? sourceFolder : sourceFolder + QLatin1Char('/'));
    int copied = 0;
    for (const QString &name : {QStringLiteral("Standard.vor"), QStringLiteral("Standard2.vor")}) {
        // A user's file of that name, in any letter case, stays.
        if (QFileInfo::exists(win::findPathNoCase(target + name)) || !QFileInfo::exists(source + name))
            continue;
        if (QFile::copy(source + name, target + name))
            ++copied;
    }
    return copied;
}

void HTMLLayouter::loadDefault()
{
    // The default files are put in place before each load, so a deleted one comes back.
    InstallDefaultTemplates(folderOf(ProgramFolder));
    // The flag sends LoadHTMLini to the program folder and must be down again afterwards, or the
    // next template chosen from the list would be looked for there.
    m_defaults = true;
    LoadHTMLini(QStringLiteral("Standard"));
    m_defaults = false;
    // The fixed name makes the next save ask for a name, so the default template is not saved
    // under its own.
    setName(DefaultName);
}

// The older template layout with German keys.
void HTMLLayouter::xxxLoadHTMLini2(const QString &name)
{
    const QString path = m_defaults ? win::findPathNoCase(folderOf(ProgramFolder) + name +
                                                          (skinMode() ? QStringLiteral("2") : QString()) +
                                                          QStringLiteral(".vor"))
                                    : templatePath(name);
    if (path.isEmpty())
        return;
    auto text = [&path](const QString &section, const QString &key, const QString &fallback) {
        return win::PrivateProfile::readString(path, section, key, fallback, StammDruHTML::TemplateTextLimit + 1);
    };
    auto number = [&path](const QString &section, const QString &key, qint32 fallback) {
        return win::PrivateProfile::readInt(path, section, key, fallback);
    };
    auto cellOf = [&](const QString &section, bool withText) {
        // Reads one cell from its section. Missing keys take the fallbacks given here, for
        // instance centred alignment (2) and size code 1. The text is left out on request, for the
        // first head cell.
        HtmlCellLayout c;
        if (withText)
            c.text = getSaveText(text(section, QStringLiteral("UEBERSCHRIFT"), QStringLiteral("FEHLER !!!")));
        c.backColour = number(section, QStringLiteral("HINTERGRUND"), 0);
        c.foreColour = number(section, QStringLiteral("SCHRIFTFARBE"), 0);
        c.fontName = text(section, QStringLiteral("SCHRIFTART"), QStringLiteral("ARIAL"));
        c.sizeCode = number(section, QStringLiteral("SCHRIFTGROESSE"), 1);
        c.bold = number(section, QStringLiteral("FETT"), 0) != 0;
        c.italic = number(section, QStringLiteral("KURSIV"), 0) != 0;
        c.strikeThrough = number(section, QStringLiteral("DURCHGESTRICHEN"), 0) != 0;
        c.underline = number(section, QStringLiteral("UNTERSTRICHEN"), 0) != 0;
        c.alignment = qint16(number(section, QStringLiteral("TEXTAUSRICHTUNG"), 2));
        c.picture = text(section, QStringLiteral("BILD"), QString());
        return c;
    };
    HtmlLayoutTemplate t;
    const QString global = QStringLiteral("GLOBAL");
    t.picture = text(global, QStringLiteral("BILD"), QString());
    t.backColour = number(global, QStringLiteral("HINTERGRUND"), HtmlLayoutTemplate::DefaultBackColour);
    t.description = text(global, QStringLiteral("BESCHREIBUNG"), QString());
    for (int j = 1; j <= 3; ++j)
        t.heads[size_t(j - 1)] = cellOf(QStringLiteral("KOPF%1").arg(j), j > 1);
    // The text of the first head cell does not come from the file; it is the address that
    // GetKlinikAnschrift gives.
    t.heads[0].text = MeravoBAS::GetKlinikAnschrift();
    for (int j = 1; j <= HtmlLayoutTemplate::LineTypes; ++j) {
        // The number of columns serves just as a switch: above 0, all possible column sections are
        // tried, and those without a width are skipped. If sections 1 and 3 have a width and 2 has
        // none, the line type gets two cells, in that order.
        if (number(global, QStringLiteral("SpaltenZeile%1").arg(j), 0) <= 0)
            continue;
        for (int k = 1; k <= HtmlLayoutTemplate::MaxCells; ++k) {
            const QString section = QStringLiteral("Zeilen%1Spalte%2").arg(j).arg(k);
            const qint32 span = number(section, QStringLiteral("SPALTENBREITE"), 0);
            if (span <= 0)
                continue;
            HtmlCellLayout c = cellOf(section, true);
            c.columnSpan = span;
            c.columnKind = qint16(number(section, QStringLiteral("TYP"), 0));
            t.cells(j).append(c);
        }
    }
    t.end = cellOf(QStringLiteral("FUSS"), true);
    selectFirstTab();
    // The same bracket as in loadTemplateFile: mode 2 while the form is filled, then mode 0 for an
    // unchanged template.
    FormShowMode->setValue(2);
    templateToForm(t);
    FormShowMode->setValue(0);
}

// ---- Template list ----

void HTMLLayouter::loadHtmlFilename()
{
    File1->clear();
    const QString dir = folderOf(TemplateFolder);
    // Name filters of QDir ignore letter case by default, so "hand.mv4" is listed too.
    if (!dir.isEmpty())
        File1->addItems(QDir(dir).entryList({skinMode() ? QStringLiteral("*.MH4") : QStringLiteral("*.MV4")},
                                            QDir::Files, QDir::Name | QDir::IgnoreCase));
    QString rows;
    for (int i = 0; i < File1->count(); ++i) {
        const QString file = File1->item(i)->text();
        // The description is read directly by its key, so the list does not need to read each
        // template in full.
        QString description =
            win::PrivateProfile::readString(dir + file, QStringLiteral("GLOBAL"), QStringLiteral("CONTENT"), QString(),
                                            StammDruHTML::TemplateTextLimit + 1);
        if (description.isEmpty())
            description = QStringLiteral("Leider keine Beschreibung vorhanden");
        // One row of the list: the name without its four-character extension, a tab, the
        // description, a tab and a carriage return. seekChosen takes the name from the first
        // column, so it has to be what templatePath expects.
        rows += file.left(file.size() - 4) + QLatin1Char('\t') + description + QLatin1Char('\t') + QLatin1Char('\r');
    }
    // The former list is unloaded before it is deleted. The new one is held in a member because
    // seekChosen asks it for the chosen row after this method has returned.
    if (m_seek) {
        m_seek->SeekUnload(false);
        delete m_seek;
    }
    m_seek = new SeekCls;
    m_seek->SeekFastReturn = false;
    m_seek->setSeekColTitle(1, QStringLiteral("Vorlage"));
    m_seek->setSeekColTitle(2, QStringLiteral("Beschreibung"));
    m_seek->SeekTabShow(this, SeekTabCallBack, QStringLiteral("10|90"), true, rows, File1->count(), false);
}

void HTMLLayouter::seekChosen()
{
    if (!m_seek)
        return;
    const QString name = m_seek->SeekTabGetItem(1).toString().trimmed();
    if (name.isEmpty())
        return;
    // The name changes after a successful load; otherwise the old layout would stand under the new
    // name and the next save would write it there.
    if (LoadHTMLini(name))
        setName(name);
}

// ---- Saving ----

bool HTMLLayouter::canEdit()
{
    // Shows the message itself, so callers just stop when it gives false.
    if (VBTools::GetGlobalValue(VBTools::GVBearbeiten).toBool())
        return true;
    box(QStringLiteral("Sie haben keine Berechtigung Daten zu ändern."), ui::Critical | ui::OkOnly);
    return false;
}

bool HTMLLayouter::askName()
{
    const QString before = templateName();
    {
        // The dialog works on the name cell and the cancel flag, and both are read after the block
        // has destroyed it.
        SaveAs dialog(this, Dateitab, saveascancel);
        dialog.exec();
    }
    if (saveascancel->Value() == 1)
        return false;
    QString name = withoutExtension(templateName(), skinMode());
    setName(name);
    // Another template of that name and kind is replaced only when the user says so.
    const QString path = templatePath(name);
    // The question also comes when the template keeps its own name, since that file exists too. An
    // empty or unusable name gives an empty path and passes without a question; save() reports it
    // later.
    if (!path.isEmpty() && QFileInfo::exists(path) &&
        LanguageBas::ShowMsgVar(MsgOverwrite, name, QString(), QString(), ui::YesNo) != ui::AnswerYes) {
        // Declining counts as cancelling: the former name returns to the name cell and the flag is
        // set as if the dialog had been cancelled.
        setName(before);
        saveascancel->setValue(1);
        return false;
    }
    return true;
}

HTMLLayouter::SaveOutcome HTMLLayouter::save()
{
    // The right to edit is checked here as well as in the toolbar, because testsave comes here
    // when the user opens a template or closes the editor, and the toolbar does not check for
    // those.
    if (!canEdit())
        return SaveOutcome::Stopped;
    StoreLineLayout(m_lineType);
    QString name = templateName();
    // Repeats until the name differs from the default or the user cancels. In the hygiene-plan
    // editor "STANDARD.mv4" is cut to "STANDARD" by askName, so the question comes again.
    while (name == DefaultName) {
        if (!askName())
            return SaveOutcome::Stopped;
        name = templateName();
    }
    if (name.isEmpty()) {
        box(QStringLiteral("Sie haben keine Dateinamen für diese Vorlage eingeben.") + CrLf + CrLf +
                QStringLiteral("Die Vorlage konnte nicht gespeichert werden"),
            ui::Critical | ui::OkOnly);
        return SaveOutcome::Stopped;
    }
    if (!isPlainName(name) || folderOf(TemplateFolder).isEmpty()) {
        LanguageBas::ShowMsgVar(MsgNoPlainName, name);
        return SaveOutcome::Stopped;
    }
    if (BeschrTXT->toPlainText().isEmpty()) {
        const int answer = box(QStringLiteral("Sie haben keine Beschreibung für diese Vorlage eingeben.") + CrLf +
                                   CrLf + QStringLiteral("Soll Meravo eine Beschreibung erzeugen ?"),
                               ui::Question | ui::YesNoCancel);
        // Cancelling here writes nothing, yet testsave lets its caller go on. With No the template
        // is saved without a description.
        if (answer == ui::AnswerCancel)
            return SaveOutcome::GoOn;
        if (answer == ui::AnswerYes) {
            // The description lists the columns of the first line type, and tableColumns() and the
            // headings come from the grid, so that tab has to be shown first.
            selectFirstTab();
            QString description = QStringLiteral("HTML-Vorlage mit den Spalten: ");
            for (int col = 1; col <= tableColumns(); ++col)
                description += QLatin1Char(' ') + TabListe->cellText(col, 0) + QLatin1Char(',');
            // Takes off the last comma. Without any columns it takes off the blank at the end of
            // the opening words instead.
            description.chop(1);
            // Setting the text may change the form's mode, so the mode is held and put back.
            const int held = FormShowMode->Value();
            BeschrTXT->setPlainText(description);
            FormShowMode->setValue(held);
        }
    }
    HtmlLayoutTemplate t;
    formToTemplate(t);
    const QString path = templatePath(name);
    QString reason;
    // The mode goes to 0 after a successful write, so after a failure the changes still count as
    // unsaved and testsave asks again.
    if (!StammDruHTML::WriteHtmlLayoutTemplate(path, t, &reason)) {
        LanguageBas::ShowMsgVar(MsgNotWritten, path, reason);
        return SaveOutcome::Stopped;
    }
    // The preview comes after the template. If it cannot be written, mkbitmap shows a message, but
    // the template still counts as saved.
    mkbitmap();
    FormShowMode->setValue(0);
    saveascancel->setValue(0);
    return SaveOutcome::Saved;
}

void HTMLLayouter::SaveHTMLini()
{
    save();
}

bool HTMLLayouter::testsave()
{
    // Mode 1 means unsaved changes; without them the caller goes on unasked. A true result means
    // "go on", not "saved": it is also given when the user answers No and gives up the changes.
    if (FormShowMode->Value() != 1)
        return true;
    const int answer = box(QStringLiteral("Sollen Ihre Änderungen an der Vorlage ") + templateName() +
                               QStringLiteral(" gespeichert werden ?"),
                           ui::Question | ui::YesNoCancel);
    if (answer == ui::AnswerNo)
        return true;
    if (answer != ui::AnswerYes)
        return false;
    // Only a save that did not happen keeps the editor where it is.
    return save() != SaveOutcome::Stopped;
}

// ---- Toolbar ----

void HTMLLayouter::Toolbar1_ButtonClick(int index)
{
    // Opening the list (1) and closing (9) are open to users without the right to edit; the other
    // commands are not.
    if (index != 1 && index != 9 && !canEdit())
        return;
    switch (index) {
    case 1:
        if (testsave())
            loadHtmlFilename();
        break;
    case 3:
        SaveHTMLini();
        break;
    case 5:
        if (testsave())
            loadDefault();
        break;
    case 6:
        // save() does not ask for the name again, unless the new name is the default's.
        if (askName())
            SaveHTMLini();
        break;
    case 7:
        deleteTemplate();
        break;
    case 9:
        close();
        break;
    default:
        break;
    }
}

void HTMLLayouter::deleteTemplate()
{
    const QString name = templateName();
    // The checks run from the name to the user's right to delete, and the file is touched after
    // all of them have passed.
    if (name == DefaultName) {
        box(QStringLiteral("Sie können die Standardvorlage nicht löschen!"), ui::Information | ui::OkOnly);
        return;
    }
    if (!isPlainName(name)) {
        LanguageBas::ShowMsgVar(MsgNoPlainName, name);
        return;
    }
    if (!VBTools::CheckUserCanDelete(this, true))
        return;
    const QString file = templatePath(name);
    // A template whose file does not exist, such as one not saved yet, is no error: the preview is
    // dealt with and the default loaded all the same.
    if (QFileInfo::exists(file) && !QFile::remove(file)) {
        LanguageBas::ShowMsgVar(MsgDeleteFailed, file);
        return;
    }
    // The other kind's template of that name still uses the preview.
    const QString other = win::findPathNoCase(folderOf(TemplateFolder) + name + extension(!skinMode()));
    const QString preview = previewPath(name);
    if (!QFileInfo::exists(other) && QFileInfo::exists(preview) && !QFile::remove(preview))
        LanguageBas::ShowMsgVar(MsgDeleteFailed, preview);
    // The deleted template must not stay in the form under its name, where a save would create it
    // again.
    loadDefault();
}

// ---- Preview picture ----

void HTMLLayouter::drawrect(double x1, double y1, double x2, double y2, qint32 colour)
{
    HTMLLayouterPreview::drawrect(m_surface, x1, y1, x2, y2, colour);
}

void HTMLLayouter::mkbitmap()
{
    // The preview shows the columns of line type 1, and their widths and colours are read from the
    // grid, so that tab has to be shown.
    selectFirstTab();
    if (m_surface.isNull())
        m_surface = HTMLLayouterPreview::emptySurface();
    HTMLLayouterPreview::Page page;
    page.background = colourOf(TabHintergrund->cellStyle(1, 1).backColor, 0xFFFFFF);
    for (int i = 0; i < 3; ++i)
        page.heads[size_t(i)] = colourOf(TabKopf->cellStyle(i + 1, 1).backColor, 0xFFFFFF);
    // Each column gives a pair of its width in twips and its background; the filler is left out.
    for (int col = 1; col <= tableColumns(); ++col)
        page.columns << qMakePair(tableWidthOf(col), colourOf(TabListe->cellStyle(col, 1).backColor, 0xFFFFFF));
    page.footer = colourOf(Tabfuss->cellStyle(1, 1).backColor, 0xFFFFFF);
    HTMLLayouterPreview::draw(m_surface, page);
    // The picture is shown in the form first, so it is up to date there even when the file cannot
    // be written.
    pic->setPixmap(QPixmap::fromImage(m_surface));
    const QString path = previewPath(templateName());
    QString reason;
    if (path.isEmpty())
        LanguageBas::ShowMsgVar(MsgPreviewFailed, templateName() + QStringLiteral(".mvv"));
    else if (!HTMLLayouterPreview::save(m_surface, path, &reason))
        LanguageBas::ShowMsgVar(MsgPreviewNotWritten, path, reason);
}
