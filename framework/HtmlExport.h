#pragma once

// The HTML export behind the print dialog's HTML modes, and what it reads of
// the dialog. The print dialog implements PrintDialogChoices; the HTML folder
// installs the export. Until then the export shows that it is not yet
// available.

#include <QString>

class QWidget;
namespace db {
class Recordset;
}

namespace framework {

class PrintDialogChoices {
public:
    virtual ~PrintDialogChoices() = default;
    // A check box or option button of the dialog by its name ("LinkChk",
    // "StationSW", ...).
    virtual bool option(const QString &controlName) const = 0;
    // The record numbers selected in a list ("BereichList", "Gruplist",
    // "HTMLAnwTab", "PflegestdLst", "AufbereitungLst") as "000000|" each;
    // all entries when none is selected.
    virtual QString listSelection(const QString &listName) const = 0;
    // Template chosen for plan kind 0 ... 6 (file name, "" when none).
    virtual QString templateName(int kind) const = 0;
    // PDF layout of plan kind 0 ... 6 ("" when none).
    virtual QString pdfLayout(int kind) const = 0;
    virtual QString startPage() const = 0;
    // The folder in which the site root "html-plan" is made.
    virtual QString targetFolder() const = 0;
    virtual qint32 firstPage() const = 0;
    virtual qint32 fontZoomSize() const = 0;
    // The window that owns the export's gauge and messages.
    virtual QWidget *gaugeOwner() const = 0;

    // What the HTML export needs beyond that. The defaults work on the
    // controls of gaugeOwner() by their names.
    // Checks a check box, or selects an option button (its group follows).
    virtual void setOption(const QString &controlName, bool on);
    // The record numbers of a list's selected entries ("" when none is
    // selected), and of all its entries; "000000|" each.
    virtual QString selectedItems(const QString &listName) const;
    virtual QString allItems(const QString &listName) const;
};

class HtmlExport {
public:
    virtual ~HtmlExport() = default;
    virtual void PrintHTML(PrintDialogChoices &dialog) = 0;
    // The product page of the disinfectant row `product` (written once per
    // site) and the link to it as link markers (PlanTextMarkers.h) around the
    // product's designation. The stand-in gives the designation alone.
    virtual QString GeneriereHTMLDesinfekt(const PrintDialogChoices &dialog, db::Recordset &product);
    // While a site is being written, copies the product document `source`
    // into that site's product folder and returns true; `copied` tells
    // whether the copy is there. False when no site is being written: the
    // caller copies the document itself. The stand-in writes no site.
    virtual bool CopyProductDocument(const QString &source, bool &copied);

    static HtmlExport &instance();
    static void install(HtmlExport *exporter);  // not owned; nullptr restores the stand-in
};

}  // namespace framework
