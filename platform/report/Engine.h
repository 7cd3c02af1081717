#pragma once

// Our report engine: lays out each page of a layout file once into a list of
// drawing items and sends each finished page to the printer, a PDF file or the
// preview's storage file, so that one page at a time is held in memory.

#include "platform/report/Expression.h"
#include "platform/report/LayoutFile.h"
#include "platform/report/Library.h"
#include "platform/report/PageItems.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

class QLockFile;
class QPainter;
class QPdfWriter;
class QPrinter;

namespace report {

class ProgressBox;

struct Definition {
    QString name;
    QString content;
    qint32 type = 0;
    Value value;
};

class Engine : public Library {
public:
    Engine();
    ~Engine() override;

    qint32 jobOpen(qint32 language) override;
    void jobClose(qint32 job) override;
    void setDebug(bool on) override { m_debug = on; }
    qint32 setOption(qint32 job, qint32 option, qint32 value) override;
    qint32 setOptionString(qint32 job, qint32 option, const QString &value) override;
    qint32 setPrinterDefaultsDir(qint32 job, const QString &folder) override;
    qint32 setDialogBoxMode(qint32 mode) override;
    qint32 version(qint32 which) override { return which == 1 ? 1 : 0; }

    qint32 defineVariableStart(qint32 job) override;
    qint32 defineFieldStart(qint32 job) override;
    qint32 defineVariable(qint32 job, const QString &name, const QString &content, qint32 type) override;
    qint32 defineField(qint32 job, const QString &name, const QString &content, qint32 type) override;
    qint32 isVariableUsed(qint32 job, const QString &name) override;
    qint32 isFieldUsed(qint32 job, const QString &name) override;

    qint32 printStart(qint32 job, qint32 kind, const QString &layout, qint32 mode, bool withBox, QWidget *owner,
                      const QString &title) override;
    qint32 printSetOption(qint32 job, qint32 option, qint32 value) override;
    qint32 printGetOption(qint32 job, qint32 option) override;
    qint32 printSetOptionString(qint32 job, qint32 option, const QString &value) override;
    QString printGetOptionString(qint32 job, qint32 option) override;
    qint32 printOptionsDialog(qint32 job, QWidget *owner, const QString &hint) override;
    qint32 printCopyPrinterConfiguration(qint32 job, const QString &file, qint32 code) override;
    qint32 setExportParameter(qint32 job, const QString &module, const QString &key, const QString &value) override;
    QString exportParameter(qint32 job, const QString &module, const QString &key) override;
    QString expressionError(qint32 job) override;
    qint32 printCheckTarget(qint32 job) override;

    qint32 print(qint32 job) override;
    qint32 printLine(qint32 job, const NewPageHook &newPage, LinePages *pages) override;
    qint32 printSetPageNumber(qint32 job, qint32 number) override;
    qint32 printFieldsEnd(qint32 job) override;
    qint32 printCheckLineFit(qint32 job) override;
    qint32 printerInfo(qint32 job, QString &printer, QString &port) override;
    qint32 setBoxText(qint32 job, const QString &text, qint32 percent) override;
    qint32 enableObject(qint32 job, const QString &name, bool enable) override;
    qint32 textCharsPrinted(qint32 job, const QString &name) override;
    qint32 itemsPerPage(qint32 job) override;
    qint32 currentPage(qint32 job) override;
    qint32 printEnd(qint32 job, qint32 flags) override;

    qint32 previewSetTempPath(qint32 job, const QString &folder) override;
    qint32 previewDisplay(qint32 job, const QString &name, const QString &folder, QWidget *owner) override;
    qint32 previewDeleteFiles(qint32 job, const QString &name, const QString &folder) override;
    qint32 storagePageCount(const QString &file) override;
    qint32 storageAppend(const QString &target, const QString &source) override;
    qint32 storageConvert(const QString &source, const QString &target, const QString &options) override;
    qint32 storagePrint(const QString &source, QWidget *owner) override;

    qint32 defineLayout(qint32 job, QWidget *owner, const QString &title, qint32 kind, const QString &path) override;

    // The progress box of the running print (null without one).
    ProgressBox *progressBox() const;
    // Definitions as the designer offers them.
    QList<Definition> variables() const { return m_variables.values(); }
    QList<Definition> fields() const { return m_fields.values(); }
    bool isPrinting() const { return m_printing; }

private:
    struct CompiledLine;
    struct CompiledObject;
    struct Output;
    struct LaidCell;
    struct LaidRow;
    // Where a line broken at a page's end goes on: its table line and how far
    // each cell of that line was printed (1/1000 mm below the cell's top).
    struct Resume {
        size_t row = 0;
        QList<double> offsets;
    };

    bool validJob(qint32 job) const { return m_jobOpen && job == m_job; }
    qint32 define(QHash<QString, Definition> &into, const QString &name, const QString &content, qint32 type);
    bool compile(QString *error);
    bool pump();
    // Opens the next page; it carries the next number in "Seite".
    void openPage();
    // Ends the open page and opens the next one within a line; false when
    // the print stopped there.
    bool turnPage(const NewPageHook &newPage);
    qint32 lineUnfinished();
    void drawObjects();
    void finishPage();
    double layoutTableLines(const QString &kind, double y, bool place, QList<PageItem> *items);
    // The table lines of the kind that print now, laid out at the top.
    std::vector<LaidRow> layoutRows(const QString &kind);
    // Places the part of a table line between two places of each cell
    // (`from`, `to`, 1/1000 mm below each cell's top) at `y`, each cell drawn
    // at its scale; returns the part's height.
    double placeRowPart(LaidRow &row, const QList<double> &from, const QList<double> &to, const QList<double> &scales,
                        double y, QList<PageItem> *items);
    // Places as much of the line as fits above `limit`, from `resume` on; sets
    // `resume` to where it goes on and returns where the placed part ends.
    // `emptyPage`: nothing else is on the page, so a part that cannot be
    // broken and is too tall is scaled to the space there is.
    double placeLinePart(std::vector<LaidRow> &rows, Resume &resume, double limit, bool emptyPage, QList<PageItem> *items);
    double headerHeight() const;
    double tableTop(const CompiledObject &table) const;
    double tableBottom(const CompiledObject &table) const;
    bool ensureOutput();
    // False with the reason in m_exprError when a file was not written whole.
    bool closeOutput();
    const Value *lookupVariableFirst(const QString &name) const;
    const Value *lookupFieldFirst(const QString &name) const;
    qint32 abortResult();
    // The targets of the allowed formats that the engine writes, in the
    // order of the dialog; all of them when no format is named.
    QStringList allowedTargets() const;
    // Keeps the chosen target within the allowed ones.
    void fitTarget();
    // Holds the lock that marks the preview file `file` as this program's
    // until it is deleted; false with the reason when another running
    // program holds it.
    bool lockSpool(const QString &file);
    // Removes the preview files in `folder` whose locks name a program that
    // is gone; files of running programs and files without a lock stay.
    static void removeStaleSpools(const QString &folder);
    // The printer of the running print: the default one until the user chooses.
    const QString &printerName();

    qint32 m_job = 1;
    bool m_jobOpen = false;
    bool m_debug = false;
    QMap<qint32, qint32> m_options;
    QMap<qint32, QString> m_optionStrings;
    QString m_printerDefaultsDir;
    QHash<QString, Definition> m_variables;  // by lower-case name
    QHash<QString, Definition> m_fields;
    QHash<QString, QHash<QString, QString>> m_exportParams;  // module -> key -> value
    QString m_exprError;

    // The running print.
    bool m_printing = false;
    qint32 m_kind = 0;
    qint32 m_mode = 0;
    QString m_layoutPath;
    QString m_previewFolder;
    Layout m_layout;
    QList<std::shared_ptr<CompiledObject>> m_objects;
    QHash<QString, bool> m_usedNames;  // lower-case names the layout reads
    QMap<qint32, qint32> m_printOptions;
    QMap<qint32, QString> m_printOptionStrings;
    QString m_printer;
    bool m_printerKnown = false;
    int m_copies = 1;
    bool m_aborted = false;
    qint32 m_abortCode = 0;
    int m_pageNumber = 0;
    qint32 m_shownPage = 0;  // the number "Seite" of the open or last page
    std::optional<qint32> m_nextShownPage;  // set by the caller for the next page
    bool m_pageOpen = false;
    bool m_anyPage = false;
    int m_linesOnPage = 0;
    double m_tableCursor = 0;
    std::optional<Resume> m_resume;  // of a line broken off unfinished
    Page m_page;
    RichDocuments m_richDocuments;  // of the running print
    std::unique_ptr<Output> m_output;
    std::unique_ptr<ProgressBox> m_box;
    QPointer<QWidget> m_owner;
    QElapsedTimer m_pumpTimer;
    QString m_title;
    // The locks of our preview files, by absolute path, until they are deleted.
    QHash<QString, std::shared_ptr<QLockFile>> m_spoolLocks;
    QStringList m_sweptFolders;
};

// The engine the program uses.
Engine &defaultEngine();

}  // namespace report
