#pragma once

// The calls of the report engine, as the print layer makes them: one job, its
// options, variables and fields, print start, loop and end, preview, the
// designer and storage files. `Engine` is the real one; tests may install a
// recording stand-in to see the order of calls.

#include "platform/report/ReportTypes.h"

#include <QString>
#include <QtGlobal>

class QWidget;

namespace report {

class Library {
public:
    virtual ~Library() = default;

    // Job and options.
    virtual qint32 jobOpen(qint32 language) = 0;
    virtual void jobClose(qint32 job) = 0;
    virtual void setDebug(bool on) = 0;
    virtual qint32 setOption(qint32 job, qint32 option, qint32 value) = 0;
    virtual qint32 setOptionString(qint32 job, qint32 option, const QString &value) = 0;
    virtual qint32 setPrinterDefaultsDir(qint32 job, const QString &folder) = 0;
    virtual qint32 setDialogBoxMode(qint32 mode) = 0;
    virtual qint32 version(qint32 which) = 0;  // 1 major, 2 minor

    // Variables and fields.
    virtual qint32 defineVariableStart(qint32 job) = 0;
    virtual qint32 defineFieldStart(qint32 job) = 0;
    virtual qint32 defineVariable(qint32 job, const QString &name, const QString &content, qint32 type) = 0;
    virtual qint32 defineField(qint32 job, const QString &name, const QString &content, qint32 type) = 0;
    virtual qint32 isVariableUsed(qint32 job, const QString &name) = 0;
    virtual qint32 isFieldUsed(qint32 job, const QString &name) = 0;

    // Print start and options of the running print.
    virtual qint32 printStart(qint32 job, qint32 kind, const QString &layout, qint32 mode, bool withBox, QWidget *owner,
                              const QString &title) = 0;
    virtual qint32 printSetOption(qint32 job, qint32 option, qint32 value) = 0;
    virtual qint32 printGetOption(qint32 job, qint32 option) = 0;
    virtual qint32 printSetOptionString(qint32 job, qint32 option, const QString &value) = 0;
    virtual QString printGetOptionString(qint32 job, qint32 option) = 0;
    virtual qint32 printOptionsDialog(qint32 job, QWidget *owner, const QString &hint) = 0;
    virtual qint32 printCopyPrinterConfiguration(qint32 job, const QString &file, qint32 code) = 0;
    virtual qint32 setExportParameter(qint32 job, const QString &module, const QString &key, const QString &value) = 0;
    virtual QString exportParameter(qint32 job, const QString &module, const QString &key) = 0;
    virtual QString expressionError(qint32 job) = 0;
    // Whether the chosen target can take the output: ErrNoPrinter when it is
    // the printer and there is none.
    virtual qint32 printCheckTarget(qint32 job) = 0;

    // The print loop.
    virtual qint32 print(qint32 job) = 0;
    // Prints the data line of the defined fields whole: it goes on over as
    // many pages as it needs, each with its header, objects and footer and
    // the page number in the field and variable "Seite". Refuses (with
    // ErrLineUnfinished) while an earlier line is unfinished.
    virtual qint32 printLine(qint32 job, const NewPageHook &newPage, LinePages *pages) = 0;
    // The number the next page opened carries; without it each page carries
    // the number after the last one's (the first page 1).
    virtual qint32 printSetPageNumber(qint32 job, qint32 number) = 0;
    virtual qint32 printFieldsEnd(qint32 job) = 0;
    virtual qint32 printCheckLineFit(qint32 job) = 0;
    virtual qint32 printerInfo(qint32 job, QString &printer, QString &port) = 0;
    virtual qint32 setBoxText(qint32 job, const QString &text, qint32 percent) = 0;
    virtual qint32 enableObject(qint32 job, const QString &name, bool enable) = 0;
    virtual qint32 textCharsPrinted(qint32 job, const QString &name) = 0;
    virtual qint32 itemsPerPage(qint32 job) = 0;
    virtual qint32 currentPage(qint32 job) = 0;
    virtual qint32 printEnd(qint32 job, qint32 flags) = 0;

    // Preview and storage files.
    virtual qint32 previewSetTempPath(qint32 job, const QString &folder) = 0;
    virtual qint32 previewDisplay(qint32 job, const QString &name, const QString &folder, QWidget *owner) = 0;
    virtual qint32 previewDeleteFiles(qint32 job, const QString &name, const QString &folder) = 0;
    virtual qint32 storagePageCount(const QString &file) = 0;
    virtual qint32 storageAppend(const QString &target, const QString &source) = 0;
    virtual qint32 storageConvert(const QString &source, const QString &target, const QString &options) = 0;
    virtual qint32 storagePrint(const QString &source, QWidget *owner) = 0;

    // The designer on a layout file; returns when it closes.
    virtual qint32 defineLayout(qint32 job, QWidget *owner, const QString &title, qint32 kind, const QString &path) = 0;
};

}  // namespace report
