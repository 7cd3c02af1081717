// The print dialog in each of its modes with the shipped layouts and the
// sandbox's sample catalogues.

#include <QCheckBox>
#include <QDir>
#include <QListWidget>

#include "framework/HandOver.h"
#include "platform/report/OutputService.h"
#include "platform/win/PrivateProfile.h"
#include "printing/HygienePrinting.h"
#include "printing/StammDru.h"
#include "tests/look/Look.h"
#include "util/ShellServices.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsGlobals.h"

namespace {

// The shipped layouts in the sandbox's layout folder, named in its INI file
// before the print layer first starts.
void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const QString layouts = look::sandboxPath(QStringLiteral("formulare/"));
    HygienePrinting::InstallDefaultLayouts(layouts, QStringLiteral(MERAVO_DEMO_DIR "/../layouts/"));
    win::PrivateProfile::writeString(look::sandboxPath(QStringLiteral("config/Meravo.INI")), QStringLiteral("Directory"),
                                     QStringLiteral("FORMULAR"), layouts);
    win::PrivateProfile::clearCache();
}

// The dialog as the main window opens it in `mode`; `topic` is the table
// chosen in the topic list (0: the one the mode starts with).
StammDru *dialog(int mode, int firstTopic = 0, int topic = 0)
{
    prepare();
    framework::HandOver().DruckVorauswahl = firstTopic;
    VBTools::SetGlobalValue(VBTools::GVFormModus, vb::Variant(mode));
    VBTools::SetGlobalValue(VBTools::GVDruckAufrufer, vb::Variant(-1));
    auto *d = new StammDru;
    if (topic)
        for (int i = 0; i < d->StammList->count(); ++i)
            if (d->StammList->item(i)->data(Qt::UserRole).toInt() == topic)
                d->StammList->setCurrentRow(i);
    return d;
}

}  // namespace

LOOK_PAGE("printing-StammDru-plaene")
{
    return dialog(0, 4);
}

LOOK_PAGE("printing-StammDru-hautschutzplaene")
{
    return dialog(4, 3);
}

LOOK_PAGE("printing-StammDru-plaene-entwickler")
{
    // Started with VB=1: the wider window holds the contents grid. A first
    // opening, so no stored size narrows it again.
    QWidget probe;
    probe.setProperty("Tag", QStringLiteral("BEREICHDRUCK"));
    win::PrivateProfile::removeKey(util::ShellServices::instance().iniFile, QStringLiteral("Position"),
                                   VBTools::FormPositionKey(&probe));
    win::PrivateProfile::clearCache();
    util::ShellServices::instance().developer = true;
    StammDru *d = dialog(0, 4);
    util::ShellServices::instance().developer = false;
    return d;
}

LOOK_PAGE("printing-StammDru-planungsdaten")
{
    return dialog(2);
}

LOOK_PAGE("printing-StammDru-planungsdaten-hautschutz")
{
    return dialog(6);
}

LOOK_PAGE("printing-StammDru-kataloge")
{
    return dialog(-1);
}

LOOK_PAGE("printing-StammDru-kataloge-desinfektionsmittel-export")
{
    StammDru *d = dialog(-1, 0, 202);
    d->InDatei->setChecked(true);
    return d;
}

LOOK_PAGE("printing-StammDru-html")
{
    return dialog(3);
}

// The print-options dialog of a plan print with "Als PDF Dokument drucken"
// ticked: PDF is the only output offered.
LOOK_PAGE("printing-Druckoptionen-nur-pdf")
{
    report::PrintChoice choice{QStringLiteral("PDF"), QString(), 1, {QStringLiteral("PDF")}};
    return report::makeOptionsDialog(
        nullptr,
        QStringLiteral("Ausgabe, Drucker und Exemplare wählen, dann STARTEN für die Ausgabe; ABBRECHEN druckt nichts."),
        choice, {QStringLiteral("Stationsdrucker")}, QStringLiteral("Stationsdrucker"));
}
