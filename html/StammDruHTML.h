#pragma once

// The HTML export of the print dialog: publishes the plans of up to seven
// plan kinds as a static site below the HTML target folder, each kind laid
// out by its page layout template. The dialog's choices come through
// framework::PrintDialogChoices, the plan texts through framework::PlanPrinter.
//
// Everything a user typed is escaped where it enters a page; the plan text
// routines hand over marker characters, which become tags only after the
// text around them is escaped. Pages are UTF-8, lines end in CR LF, and every
// page is gathered in memory and written over the old one on close.

#include <QFile>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "framework/HtmlExport.h"
#include "html/HtmlLayoutTemplate.h"

class SQLDefinition;
namespace MeravoBAS {
struct CopyFailure;
}
namespace richtext {
class RichTextBox;
}

namespace StammDruHTML {

// The template loaded for the plan kind being written.
using HtmlPageLayout = HtmlLayoutTemplate;

// One page of the site being written ("file number" of the page writers).
class PageFile {
public:
    ~PageFile();
    // Opens `path` for output; false when it cannot be written.
    bool open(const QString &path);
    // Opens the page `name` of the folder held open as `folderFd` (shown as
    // `path`); a link at the name is replaced, never followed.
    bool open(int folderFd, const QString &name, const QString &path);
    // Why the last open or close failed.
    QString errorString() const { return m_error; }
    bool isOpen() const { return m_fd >= 0; }
    // The line and CR LF.
    void writeLine(const QString &line);
    // Replaces the page with what was written; false when it could not be
    // written whole (the page is then removed).
    bool close();
    // Drops what was written; the page stays as it was.
    void discard();
    QString path() const { return m_path; }

private:
    void release();
    int m_fd = -1;
    int m_folder = -1;  // the page's folder, to remove the page by its name
    QByteArray m_name;
    QByteArray m_buffer;
    QString m_path;
    QString m_error;
    qint64 m_oldSize = 0;
    bool m_created = false;
};

// The progress of an export: the gauge with its break button. Tests install
// their own to press break at a given row.
class ExportProgress {
public:
    virtual ~ExportProgress() = default;
    virtual void start(QWidget *owner, const QString &caption, qint32 rows);
    // False once the user has pressed break.
    virtual bool step(qint32 row);
    virtual void close(QWidget *owner);

    static ExportProgress &instance();
    static void install(ExportProgress *progress);  // not owned; nullptr restores the gauge
};

// The seven plan kinds of an export, in export order.
struct PlanKind {
    const char *name;
    qint32 exportKind;  // selects the plan rows
    qint16 mode;        // GVFormModus while the kind is written
    const char *areaList;
};
extern const PlanKind PlanKinds[7];

class HtmlSiteExport : public framework::HtmlExport {
public:
    HtmlSiteExport();
    ~HtmlSiteExport() override;

    void PrintHTML(framework::PrintDialogChoices &dialog) override;
    QString GeneriereHTMLDesinfekt(const framework::PrintDialogChoices &dialog, db::Recordset &product) override;
    bool CopyProductDocument(const QString &source, bool &copied) override;

    // ---- Site export ----
    // The 20 option fields of section HTML-Opt, key OPTIONS.
    QString GetHTMLOptions() const;
    // Sets the option controls from the stored options (nothing calls it).
    void LoadHTMLOptions();
    // Fills `statement` with the count query of the current kind; its text.
    QString SQLHTMLStatement(SQLDefinition &statement, const QString &areas, const QString &groups) const;
    // Copies the files of the folder `source` into the site's folder
    // `destination` (relative to the site root).
    void CopyDir(const QString &source, const QString &destination);
    // The site's folder (relative to the site root; "" is the root), made
    // when missing and held open for the run; a link at a name on the way is
    // removed first, so nothing lands in the folder it points to. Every entry
    // the export writes or removes is reached from these descriptors without
    // following a link. -1 when it cannot be made.
    int MakeSiteFolder(const QString &folder);

    // ---- Pages ----
    void LoadHTML(const QString &templateFile);
    void SetHTMLHead(PageFile &file);
    void SetHTMLBody1(PageFile &file);
    void SetHTMLBody2(PageFile &file);
    void SetHTMLBody4(PageFile &file);
    void SetHTMLFooter(PageFile &file);
    void UserBreak(PageFile &file, PageFile *index);
    // Closes the rows' table when one is open.
    void closeTable(PageFile &file);
    QString InitHTMLVar(const QString &text) const;
    QList<QPair<QString, QString>> htmlVarValues() const;
    // Open and close a page (its path relative to the site root); a failure
    // is reported once per run and ends it.
    bool openPage(PageFile &page, const QString &sitePath);
    bool closePage(PageFile &page);

    // ---- Menu, index and page names ----
    void Setindexpagehead(PageFile &index);
    void updateStationindex(const QString &area, const QString &group, const QString &pageBase, PageFile *index);
    void Setindexpageend(PageFile &index, const QString &firstKind);
    QString GetFilename(qint32 area, const QString &prefix) const;
    QString JedeStationneueHTMLDatei(const QString &areas, const QString &groups, PageFile *index);

    // ---- Rows ----
    void SetHTMLBody3(PageFile &file, const QString &areas, const QString &groups, const QString &pictureFolder,
                      const QString &pageBase, PageFile *index, const QString &pageFileName);
    void SetNewStationGruppe(PageFile &file, const QString &area, const QString &group, qint32 areaId,
                             qint32 groupId);
    void SetHTMLFrequencies(PageFile &file, const QStringList &frequencyLists);
    QString Textmakerhtml(const QString &rtf, const QString &pageText, qint32 planId, qint32 areaId,
                          const QString &pageFileName);

    // The site root ("…/html-plan/") of the dialog's target folder.
    QString siteRoot() const;
    const HtmlLayoutTemplate &layout() const { return m_layout; }
    // The state of the last run, for its callers and tests.
    bool failed() const { return m_failed; }
    bool goOn() const { return m_goOn; }
    bool rowsWritten() const { return m_rowsWritten; }
    bool pageFailed() const { return m_pageFailed; }

private:
    struct MenuState {
        QString area, group, linkBase;
        int groupCount = 0;
    };
    // A recordset of the plan-rows statement with the places of the fields
    // a page reads, found once instead of by name on every row.
    struct PlanRow {
        explicit PlanRow(db::Recordset &rows);
        QString text(int field) const;
        qint32 number(int field) const;
        db::Recordset &rs;
        int station, lineType, areaName, groupName, areaId, groupId, symbol, link, objectName, objects, planId,
            frequency, lineStaff, areaStaff, areaStaff2, disinfection, why, how, rtfWhy, rtfHow;
        int handDes[3];
        int areaFrequencies[4];
    };

    // The target folder opened as given (it may be a link) and the site
    // root in it, made when missing; false when either cannot be opened.
    bool openSite(const QString &target);
    void closeSite();
    // ---- The new site beside the old one (StammDruHTMLSite.cpp) ----
    // The target folder opened as given; false when it cannot be opened.
    bool openTarget(const QString &target);
    // Finishes or removes what a killed run left, then makes the staging
    // folder the site's root for this run, holding what the new site keeps
    // of the old one (all of it when `keepOld`, else the leaflet documents).
    // False with m_stageError when it cannot.
    bool stageSite(bool keepOld);
    // Puts the whole new site in the old one's place; false with errno when
    // the old site stays.
    bool publishStaged();
    // Removes the staging folder of a run that failed.
    void dropStaged();
    void recoverLeftovers();
    // Which pages (".htm" files) a copy of a tree takes: all; none in the
    // top folder (all below it); none at all; or only those the copy lacks
    // and the run did not remove (and nothing else).
    enum class Pages { All, NotInTop, None, Missing };
    bool copyTree(int from, int to, const QString &shown, Pages pages, QString &failedAt);
    // Whether the new site has the page (its path relative to the site
    // root): written by this run, or kept of the old site and not removed.
    bool hasPage(const QString &sitePath);
    bool removeTree(int parentFd, const QByteArray &name, const QString &shown);
    // Swaps the root's entries for those of the whole new site `finished`
    // in it: every old entry into `aside` (made when empty), then every new
    // one in. `oldGone` tells whether the old entries were all moved aside.
    bool swapInside(int rootFd, const QByteArray &finished, QByteArray aside, bool *oldGone = nullptr);
    // Removes a page of the site (its path relative to the site root).
    void removePage(const QString &sitePath);
    // Copies a file into a folder of the site (relative to the site root).
    // A copy that fails at the target is reported and ends the run, as does
    // one whose source is there but cannot be read; one whose source is
    // missing is skipped. `failure`, when given, says why it failed.
    bool copyIntoSite(const QString &source, const QString &folder, MeravoBAS::CopyFailure *failure = nullptr);
    bool option(const QString &name) const;
    void setOption(const QString &name, bool on);
    QString folder(int n) const;
    void copyPicture(const QString &picture);
    static void message(const QString &text, int style);
    // A page or copy of the site that could not be written: said once, the run ends.
    void reportWriteFailure(const QString &path, const QString &error);
    // A walk of rows that ended on its error: told once, and the site is
    // left unfinished as after a page that failed.
    void reportReadFailure();
    QString pageOf(const QString &pageBase) const;
    void writeKindPages(int n, const QString &areas, const QString &groups, PageFile *index, PageFile *onePage);
    void writeGroupPages(const QString &areas, const QString &groups, PageFile *index);
    bool writeOnePage(PageFile &page, const QString &areas, const QString &groups, const QString &pageBase,
                      PageFile *index, const QString &pageFileName);
    void printPdfCopy(int n, const QString &areas, const QString &groups);
    // The plan rows of the areas and groups in page order; `areaRuns` keeps
    // each area's rows together where designations repeat.
    QString planRowsStatement(SQLDefinition &q, const QString &areas, const QString &groups, bool areaRuns) const;
    QString cellText(const HtmlCellLayout &cell, const PlanRow &row, const QString &symbolPrefix,
                     const QString &pageFileName);
    QString objectText(const PlanRow &row, const QString &symbolPart);
    // Links of the site are written relative to a page of a kind folder;
    // these make them relative to the page being written.
    QString toRoot() const;
    QString pageLink(const QString &siteTarget) const;
    QString siteLinks(const QString &marked) const;
    // The page that holds the leaflet page `name` of the leaflet folder.
    QString leafletPage(const QString &name) const;
    QString planText(const PlanRow &row, bool wie, const QString &pageFileName);
    QString cellStyleOpen(const HtmlCellLayout &cell) const;
    QString cellStyleClose(const HtmlCellLayout &cell) const;
    QString fontTag(const HtmlCellLayout &cell) const;
    QString headTable();
    QString rowsTableHead();
    QString endTable();
    QString footer();

    framework::PrintDialogChoices *m_dialog = nullptr;
    // The target folder and the site's folders held open for a run.
    int m_target = -1;
    QHash<QString, int> m_folders;
    int m_folderError = 0;  // why the last folder could not be made
    QString m_targetPath;  // the target folder, ending in "/"
    QString m_rootPath;    // the published root, as messages name it
    // The folder that holds the staging folder (the target folder, or the
    // root when the root cannot be renamed), and that folder's name.
    int m_stageParent = -1;
    QByteArray m_stageName;
    bool m_stageInside = false;
    QString m_stageError;
    // The old site's root while its pages are kept (written over, not
    // emptied): they are linked into the new site when it is whole, those
    // it wrote itself or removed excepted.
    int m_oldRoot = -1;
    QSet<QString> m_removedPages;
    // Why the run did not publish, when it was a source that could not be
    // read; told in the box that says the site was not published.
    QString m_unreadSource;
    quint64 m_refusedCounts = 0;  // DBTOOLS::RefusedCounts() when the run began
    quint64 m_failedLookups = 0;  // the printer's FailedLookups() when the run began
    HtmlPageLayout m_layout;
    MenuState m_menu;
    bool m_failed = false;
    bool m_goOn = true;
    bool m_rowsWritten = false;
    bool m_pageFailed = false;
    bool m_tableOpen = false;
    // The rows of all areas of a page-per-area run, read once (forward).
    std::unique_ptr<db::Recordset> m_areaRows;
    std::optional<PlanRow> m_areaRow;
    // What every page of the kind being written shares, made on its first
    // page: the head lines, the head table, the start of the rows' table, the
    // tags around each cell of a line type, the end table and the footer.
    struct PageParts {
        QString head, headTable, rowsTableHead, endTable, footer;
        QHash<int, QStringList> cellFrames;
    };
    PageParts m_pageParts;
    // The template variables of the kind being written (InitHTMLVar).
    mutable QList<QPair<QString, QString>> m_htmlVars;
    qint32 m_rowCounter = 0;
    QString m_kindName;
    qint32 m_exportKind = 0;
    QString m_pageBase;
    QString m_templateName;
    QString m_pdfLayout;
    bool m_areasRestricted = false;
    bool m_groupsRestricted = false;
    int m_depth = 0;
    std::unique_ptr<richtext::RichTextBox> textrtf;
};

// The tables of the plan rows joined, restricted to the area and group
// lists ("|"-separated record numbers; empty for all).
void PlanRowTables(SQLDefinition &statement, const QString &areas, const QString &groups);

// Text as it enters a page: escaped, line breaks " <BR> ".
QString PageText(const QString &text);
// A link to a file or page the export writes: blanks, non-ASCII and every
// character with a meaning in a URL percent-encoded, "/" kept.
QString SiteLink(const QString &path);
// Marked plan text (link, anchor and line-break markers) as HTML. `isHtml`:
// the text between markers is HTML already (rich texts) and stays as it is;
// otherwise it is escaped. Link targets are escaped for the attribute; a
// target with a script scheme keeps the words without a link.
QString MarkedTextToHtml(const QString &marked, bool isHtml);
// Whether a link target may stand in a page (no script scheme).
bool SafeLinkTarget(const QString &target);
// A text as the content of a single-quoted script string.
QString ScriptString(const QString &text);

}  // namespace StammDruHTML
