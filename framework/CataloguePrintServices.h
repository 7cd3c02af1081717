#pragma once

// The print calls of the catalogue forms' data sheets. The printing folder
// implements them over its report layer and installs them at start-up; the
// catalogue forms reach printing only through this interface. Until one is
// installed, a print command shows that printing is not available yet.

#include <QString>
#include <QVariant>

class QWidget;

namespace framework {

class CataloguePrintServices {
public:
    virtual ~CataloguePrintServices() = default;

    // Shows the layout chooser for the table id and masks; true when a
    // layout was chosen.
    virtual bool SelectFormular(qint16 tableId, const QString &layoutMask, const QString &listMask, int flag) = 0;
    // The table id of the current print job.
    virtual qint16 GetDBID() = 0;
    virtual void DefineCommonVariables(bool asFields, qint32 recordCount) = 0;
    virtual void DefineSchemaForDBID(qint16 tableId) = 0;
    virtual void DefineFieldStart() = 0;
    // A name is a text or the number of a language text.
    virtual void DefineVariable(const QVariant &name, const QVariant &value) = 0;
    virtual void DefineField(const QVariant &name, const QVariant &value) = 0;
    // False on failure, after the printing layer's own message.
    virtual bool PrintStart(QWidget *form, bool withProgress) = 0;
    virtual void CheckCopies() = 0;
    virtual int Print() = 0;
    // Prints the line whole, over as many pages as it needs, each numbered;
    // 0, or the error after its message.
    virtual int PrintLine() = 0;
    // -99 after a user abort or an engine error since print start (the
    // forms' loops stop on it).
    virtual int GetLastPrintResult() = 0;
    virtual void PrintEnd(QWidget *form) = 0;

    static CataloguePrintServices *instance();           // null until installed
    static void install(CataloguePrintServices *services);  // not owned; nullptr removes it
};

}  // namespace framework
