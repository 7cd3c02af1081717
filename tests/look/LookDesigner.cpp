// The layout designer: an empty layout, the hygiene-plan layout with its
// table selected, and the property panel of a text field and of a table
// column.

#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QTreeWidget>

#include "platform/report/Designer.h"
#include "platform/report/ReportTypes.h"
#include "printing/HygienePrinting.h"
#include "tests/look/Look.h"

namespace {

QString layoutFolder()
{
    const QString folder = look::sandboxPath(QStringLiteral("designer/"));
    static bool done = false;
    if (!done) {
        done = true;
        HygienePrinting::InstallDefaultLayouts(folder, QStringLiteral(MERAVO_DEMO_DIR "/../layouts/"));
        report::Layout empty;
        empty.description = QStringLiteral("Neues Formular");
        empty.save(folder + QStringLiteral("HYGPneu.lst"));
    }
    return folder;
}

QList<report::Definition> sampleNames(bool fields)
{
    QList<report::Definition> out;
    const QStringList names = fields ? QStringList{"Was", "Warum", "WarumRTF", "Wie", "WieRTF", "Wann", "WomitWieviel", "Wer", "Seite"}
                                     : QStringList{"Wo", "MandantName1", "Datum1", "Seite", "ContPrinting"};
    for (const QString &n : names)
        out.append({n, n, n.endsWith(QLatin1String("RTF")) ? report::TypeRtf : report::TypeText, {}});
    return out;
}

report::Designer *designer(const QString &file)
{
    return new report::Designer(nullptr, QStringLiteral("Meravo"), layoutFolder() + file, sampleNames(false),
                                sampleNames(true));
}

// Picks an object, table line or column in the object list, as a user does.
void pick(report::Designer *d, int object, int line = -1, int column = -1)
{
    QTreeWidgetItem *item = d->Objekte->topLevelItem(object);
    if (item && line >= 0)
        item = item->child(line);
    if (item && column >= 0)
        item = item->child(column);
    if (item)
        d->Objekte->setCurrentItem(item);
}

}  // namespace

LOOK_PAGE("printing-Designer-leer")
{
    return designer(QStringLiteral("HYGPneu.lst"));
}

LOOK_PAGE("printing-Designer-hygieneplan-tabelle")
{
    auto *d = designer(QStringLiteral("HYGP0000.lst"));
    pick(d, 5);
    return d;
}

LOOK_PAGE("printing-Designer-textfeld")
{
    auto *d = designer(QStringLiteral("HYGP0000.lst"));
    pick(d, 2);
    return d;
}

LOOK_PAGE("printing-Designer-tabellenspalte")
{
    auto *d = designer(QStringLiteral("HYGP0000.lst"));
    pick(d, 5, 1, 0);
    return d;
}

// After "Rand links" and "Rand rechts" went from 15 to 25 mm: the objects at
// the left margin moved with it, the table and the rule end at the new right
// margin, and the texts there moved in with it.
LOOK_PAGE("printing-Designer-raender-geaendert")
{
    auto *d = designer(QStringLiteral("HYGP0000.lst"));
    look::show(d);
    d->RandLinks->setValue(25);
    d->RandRechts->setValue(25);
    pick(d, 5);
    return d;
}
