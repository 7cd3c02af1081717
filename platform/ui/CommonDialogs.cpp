/*
 * Shows the standard dialogs behind a replaceable service. CommonDialog packs its properties into
 * a DialogRequest, hands it to the current DialogService and copies the DialogAnswer back into the
 * properties, unless the user cancelled. QtDialogService answers with real Qt dialogs,
 * ScriptedDialogService with answers queued beforehand. Which one runs depends on a single global
 * pointer, so an install() affects all later dialogs of the program. The helpers for font families
 * clean up and list names for font boxes.
 */
#include "platform/ui/CommonDialogs.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>

namespace ui {

namespace {
// Null stands for the Qt service. The pointer is not owned: nothing here deletes the service.
DialogService *g_service = nullptr;

// Built on first use, which is the first instance() call without an installed service.
QtDialogService &qtService()
{
    static QtDialogService s;
    return s;
}

// Serves Open, Save and Folder. The settings are made before exec(), which blocks until the dialog
// closes.
DialogAnswer runFileDialog(const DialogRequest &r)
{
    QFileDialog dlg(r.owner, r.title, r.folder);
    const QStringList filters = qtNameFilters(r.filter);
    if (r.kind == DialogKind::Folder) {
        dlg.setFileMode(r.includeFiles ? QFileDialog::AnyFile : QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly, !r.includeFiles);
    } else if (r.kind == DialogKind::Save) {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        // The option is phrased the other way round from the flag: without OfnOverwritePrompt an
        // existing file is accepted without a question.
        dlg.setOption(QFileDialog::DontConfirmOverwrite, !(r.flags & OfnOverwritePrompt));
    } else {
        dlg.setFileMode((r.flags & OfnAllowMultiselect) ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // filterIndex counts from 1. A value outside the list, such as 0, leaves Qt's own
        // preselection.
        if (r.filterIndex >= 1 && r.filterIndex <= filters.size())
            dlg.selectNameFilter(filters.at(r.filterIndex - 1));
    }
    if (!r.fileName.isEmpty())
        dlg.selectFile(r.fileName);
    if (dlg.exec() != QDialog::Accepted)
        return DialogAnswer::cancel();
    DialogAnswer a = DialogAnswer::files(dlg.selectedFiles());
    // Back to counting from 1. A filter that is not found gives -1 + 1 = 0, which is raised to 1;
    // so a dialog without filters reports 1 as well.
    a.filterIndex = int(filters.indexOf(dlg.selectedNameFilter())) + 1;
    if (a.filterIndex < 1)
        a.filterIndex = 1;
    return a;
}
}  // namespace

DialogAnswer DialogAnswer::ok()
{
    DialogAnswer a;
    a.accepted = true;
    return a;
}

DialogAnswer DialogAnswer::file(const QString &path)
{
    return files({path});
}

DialogAnswer DialogAnswer::files(const QStringList &paths)
{
    DialogAnswer a = ok();
    a.fileNames = paths;
    return a;
}

DialogAnswer DialogAnswer::folder(const QString &path)
{
    return files({path});
}

DialogAnswer DialogAnswer::chosenColor(const QColor &color)
{
    DialogAnswer a = ok();
    a.color = color;
    return a;
}

// Cuts the foundry that Qt appends to tell equal families apart: "Courier [misc]" becomes
// "Courier". A name that begins with the bracket part is kept, as nothing would be left of it.
QString PlainFamily(const QString &family)
{
    const qsizetype foundry = family.indexOf(QLatin1String(" ["));
    return foundry > 0 && family.endsWith(QLatin1Char(']')) ? family.left(foundry) : family;
}

QStringList FontFamilies()
{
    QStringList families;
    for (const QString &family : QFontDatabase::families())
        families << PlainFamily(family);
    // Needed after PlainFamily(): one family from two foundries is now listed twice. The order
    // also suits ShowFontFamily(), which inserts by the same comparison.
    families.sort(Qt::CaseInsensitive);
    families.removeDuplicates();
    return families;
}

// Selects the family in the box, adding it when it is missing, and returns its index. A blank name
// returns -1 and leaves the box as it is.
int ShowFontFamily(QComboBox *box, const QString &family)
{
    if (family.trimmed().isEmpty())
        return -1;
    // MatchFixedString ignores case, so "arial" finds "Arial" and adds no second entry.
    int index = box->findText(family, Qt::MatchFixedString);
    if (index < 0) {
        // Looks for the first entry that does not sort before the family, which relies on a box
        // sorted without regard to case. "Georgia" goes to index 2 of Arial, Courier, Verdana.
        index = 0;
        while (index < box->count() && box->itemText(index).compare(family, Qt::CaseInsensitive) < 0)
            ++index;
        box->insertItem(index, family);
        box->setItemData(index, QFont(family), Qt::FontRole);
    }
    box->setCurrentIndex(index);
    return index;
}

DialogAnswer DialogAnswer::chosenFont(const QFont &font)
{
    DialogAnswer a = ok();
    a.font = font;
    return a;
}

DialogAnswer DialogAnswer::printer(const QString &name, int copies)
{
    DialogAnswer a = ok();
    a.printerName = name;
    a.copies = copies;
    return a;
}

// Sets outputFile in place of printerName, which tells this answer from one for a printer.
DialogAnswer DialogAnswer::printToFile(const QString &file, int copies)
{
    DialogAnswer a = ok();
    a.outputFile = file;
    a.copies = copies;
    return a;
}

DialogService &DialogService::instance()
{
    return g_service ? *g_service : qtService();
}

// Passing null brings the Qt dialogs back. The caller must keep the service alive for as long as
// it is installed.
void DialogService::install(DialogService *service)
{
    g_service = service;
}

// Turns pairs of description and patterns, separated by bars, into Qt's form:
// "Text|*.txt;*.log|All|*.*" becomes "Text (*.txt *.log)" and "All (*.*)".
QStringList qtNameFilters(const QString &filter)
{
    QStringList result;
    if (filter.isEmpty())
        return result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString description = parts.at(i).trimmed();
        // A last description without a partner serves as its own pattern: "*.txt" alone gives
        // "*.txt (*.txt)".
        const QString patterns = i + 1 < parts.size() ? parts.at(i + 1) : description;
        QStringList list;
        for (const QString &p : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            list.append(p.trimmed());
        // Skips the empty pair that a trailing bar leaves behind.
        if (description.isEmpty() && list.isEmpty())
            continue;
        result.append(description + QStringLiteral(" (") + list.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return result;
}

DialogAnswer QtDialogService::run(const DialogRequest &r)
{
    switch (r.kind) {
    case DialogKind::Open:
    case DialogKind::Save:
    case DialogKind::Folder:
        return runFileDialog(r);
    case DialogKind::Color: {
        // An invalid colour in the request starts the dialog at black.
        QColorDialog dlg(r.color.isValid() ? r.color : QColor(Qt::black), r.owner);
        dlg.setWindowTitle(r.title);
        if (dlg.exec() != QDialog::Accepted)
            return DialogAnswer::cancel();
        return DialogAnswer::chosenColor(dlg.selectedColor());
    }
    case DialogKind::Font: {
        QFontDialog dlg(r.font, r.owner);
        dlg.setWindowTitle(r.title);
        if (dlg.exec() != QDialog::Accepted)
            return DialogAnswer::cancel();
        QFont font = dlg.selectedFont();
        // The name goes back without its foundry, in the form FontFamilies() lists.
        font.setFamily(PlainFamily(font.family()));
        return DialogAnswer::chosenFont(font);
    }
    case DialogKind::Printer: {
        // Never printed on here: it only carries the user's choice out of the dialog.
        QPrinter printer;
        QPrintDialog dlg(&printer, r.owner);
        dlg.setWindowTitle(r.title);
        if (dlg.exec() != QDialog::Accepted)
            return DialogAnswer::cancel();
        // Printing to a file goes to that file, never to a printer.
        if (printer.outputFormat() == QPrinter::PdfFormat)
            return DialogAnswer::printToFile(printer.outputFileName(), printer.copyCount());
        return DialogAnswer::printer(printer.printerName(), printer.copyCount());
    }
    // Opens the file with the desktop's program for it. The answer is accepted even when there is
    // no such file.
    case DialogKind::Help:
        if (!r.fileName.isEmpty() && QFileInfo::exists(r.fileName))
            QDesktopServices::openUrl(QUrl::fromLocalFile(r.fileName));
        return DialogAnswer::ok();
    }
    // Reached only by a kind that no case above handles; it counts as cancelled.
    return DialogAnswer::cancel();
}

// Notes the request first, so that unanswered ones are recorded too, then hands out the queued
// answers in order. With none left, the callback is told, if set, and the dialog counts as
// cancelled.
DialogAnswer ScriptedDialogService::run(const DialogRequest &request)
{
    m_shown.append(request);
    if (m_script.isEmpty()) {
        if (onUnscripted)
            onUnscripted(request);
        return DialogAnswer::cancel();
    }
    return m_script.takeFirst();
}

// Returns the error number and keeps it in m_error. 0 shows nothing and merely clears the state; 1
// to 6 are cast straight to DialogKind, so the enum's values must keep matching these numbers.
int CommonDialog::setAction(int action)
{
    m_action = action;
    m_cancelled = false;
    if (action == 0)
        return m_error = 0;
    if (action < 1 || action > 6)
        return m_error = InvalidPropertyValue;
    return show(DialogKind(action));
}

int CommonDialog::show(DialogKind kind)
{
    DialogRequest r;
    r.kind = kind;
    r.title = DialogTitle;
    r.folder = InitDir;
    r.fileName = kind == DialogKind::Help ? HelpFile : FileName;
    r.filter = Filter;
    r.filterIndex = FilterIndex;
    r.flags = Flags;
    // Red sits in the lowest byte: 0x0000FF is red and 0xFF0000 is blue.
    r.color = QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
    // An empty name or a size of 0 keeps what the request's font starts with.
    if (!FontName.isEmpty())
        r.font.setFamily(FontName);
    if (FontSize > 0)
        r.font.setPointSizeF(FontSize);
    r.font.setBold(FontBold);
    r.font.setItalic(FontItalic);
    r.font.setUnderline(FontUnderline);
    r.font.setStrikeOut(FontStrikethru);
    r.owner = Owner;

    const DialogAnswer a = DialogService::instance().run(r);
    m_cancelled = !a.accepted;
    // Returns before any property is touched, so a cancelled dialog leaves the earlier values in
    // place. It is an error only when CancelError asks for that.
    if (m_cancelled)
        return m_error = CancelError ? CancelErrorNumber : 0;

    switch (kind) {
    case DialogKind::Open:
    case DialogKind::Save:
    case DialogKind::Folder:
        FileNames = a.fileNames;
        // value(0) gives an empty name when the answer holds no files.
        FileName = FileNames.value(0);
        FileTitle = QFileInfo(FileName).fileName();
        FilterIndex = a.filterIndex;
        break;
    case DialogKind::Color:
        // Packs the colour as it was unpacked above: red 255, green 128, blue 0 gives 255 + 128 *
        // 256 = 33023.
        Color = qint32(a.color.red() | (a.color.green() << 8) | (a.color.blue() << 16));
        break;
    case DialogKind::Font:
        FontName = a.font.family();
        // A font sized in pixels reports -1 here, which the FontSize > 0 test ignores when the
        // next dialog is shown.
        FontSize = a.font.pointSizeF();
        FontBold = a.font.bold();
        FontItalic = a.font.italic();
        FontUnderline = a.font.underline();
        FontStrikethru = a.font.strikeOut();
        break;
    case DialogKind::Printer:
        PrinterName = a.printerName;
        Copies = a.copies;
        break;
    case DialogKind::Help:
        break;
    }
    return m_error = 0;
}

}  // namespace ui
