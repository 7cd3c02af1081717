#pragma once

// The report schema: the names every layout kind may use, declared before a
// print and, in design mode, offered to the designer with sample values; and
// the layout-design loop.

#include <QString>
#include <QtGlobal>

class QWidget;

namespace HygienePrinting {

// With asFields True the first group is defined as fields and the flag is
// then set False.
void DefineCommonVariables(bool &asFields, qint32 &recordCount);
// The same with values that need not be kept.
void DefineCommonValues(bool asFields, qint32 recordCount);
void DefineSchemaForDBID(qint16 tableId);
void DefinePlanFields(qint32 page);
void DefineHautschutzFields(qint32 page);
void DefineContentsFields();
void DesignLayouts(QWidget *callerForm);
// The design loop behind the editors' Shift + print: only with the layout
// right (settings cell 12), else the menu's message.
bool DesignLayoutsWithRight(QWidget *callerForm);

// The declared names of a layout kind (name, field or variable, type), in
// their order of definition, as the engine holds them after
// DefineSchemaForDBID in design mode.
struct SchemaName {
    QString name;
    bool field = false;
    qint32 type = 0;
};

}  // namespace HygienePrinting

namespace HygienePrinting {

// The folder of the shipped default layouts (program folder, "layouts").
QString DefaultLayoutFolder();
// Copies every default layout that the target folder lacks, with its sketch;
// a file already there is never replaced. Returns the number copied.
int InstallDefaultLayouts(const QString &targetFolder, const QString &sourceFolder = QString());

}  // namespace HygienePrinting
