/*
 * Declares the two adapters through which the framework reaches printing: one for program start,
 * version and imprint settings, the other for the data sheets of the catalogue forms. Neither has
 * data members; the running print's state stays in the print tools, so both see the same job.
 * Callers get them through the two accessor functions.
 */
#pragma once

// printing's side of the framework seams: start-up's print interface and the
// print calls of the catalogue forms' data sheets. app/ installs both.

#include "framework/CataloguePrintServices.h"
#include "framework/PrintStartService.h"

namespace printing {

class PrintStart : public framework::PrintStartService {
public:
    bool InitPrinting(const QString &argument) override;
    int GetRequiredLLVersion() const override;
    void JobClose() override;
    framework::ImprintEntry Imprint(int kind) const override;
    void SetImprint(int kind, const framework::ImprintEntry &entry) override;
    void AddVersionInfo(QLabel *description, QLabel *value) override;
    void ApplyLLFontString(const QString &font, QLabel *label, bool setCaption) override;
    QString GetLLFontString(const QLabel *label) const override;
    bool ShowLLMessageFrm(QWidget *owner) override;
};

class CataloguePrint : public framework::CataloguePrintServices {
public:
    bool SelectFormular(qint16 tableId, const QString &layoutMask, const QString &listMask, int flag) override;
    qint16 GetDBID() override;
    void DefineCommonVariables(bool asFields, qint32 recordCount) override;
    void DefineSchemaForDBID(qint16 tableId) override;
    void DefineFieldStart() override;
    void DefineVariable(const QVariant &name, const QVariant &value) override;
    void DefineField(const QVariant &name, const QVariant &value) override;
    // Inside this class the name PrintStart means this method and hides the class of the same name
    // above; write printing::PrintStart where the class is meant.
    bool PrintStart(QWidget *form, bool withProgress) override;
    void CheckCopies() override;
    int Print() override;
    int PrintLine() override;
    int GetLastPrintResult() override;
    void PrintEnd(QWidget *form) override;
};

// The two services of the running program.
PrintStart &printStartService();
// Both accessors return function-local statics, built on first use, so callers must not delete
// them.
CataloguePrint &cataloguePrintService();

}  // namespace printing
