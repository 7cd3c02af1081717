// The targets of the main window's own tools: the program information, the
// database tools, the imports, the settings and the interactive SQL window.

#include <QVariant>

#include "app/Register.h"
#include "framework/MainWindowService.h"
#include "framework/Targets.h"
#include "shell/DBExport.h"
#include "shell/DBWechsel.h"
#include "shell/ISQL.h"
#include "shell/Import.h"
#include "shell/ImportTS.h"
#include "shell/InfoForm.h"
#include "shell/MeravoBASDatenbank.h"
#include "shell/MeravoBASUpgrade.h"
#include "shell/System.h"

namespace app {

namespace {

// Registers a factory that makes a new Form at each call; nothing here looks for one that is
// already open.
template <typename Form>
void form(const char *name)
{
    framework::Targets::instance().registerForm(QLatin1String(name), [](QWidget *owner) {
        auto *f = new Form(owner);
        // Qt deletes the form once it has closed, so a plain pointer kept by the caller is not
        // valid after that.
        f->setAttribute(Qt::WA_DeleteOnClose);
        return f;
    });
}

// Wraps a plain function as a routine: the argument list is ignored and the result is an invalid
// QVariant. The lambda holds its own copy of work, since the parameter is gone by the time the
// routine runs.
void routine(const char *name, std::function<void()> work)
{
    framework::Targets::instance().registerRoutine(QLatin1String(name), [work](const QVariantList &) {
        work();
        return QVariant();
    });
}

}  // namespace

void RegisterShellMainTargets()
{
    framework::Targets &targets = framework::Targets::instance();
    form<System>("System");
    form<DBWechsel>("DBWechsel");
    form<DBExport>("DBExport");
    form<ImportTS>("ImportTS");
    // Not made through form(), which passes the owner on and sets WA_DeleteOnClose: ISQL is
    // constructed without arguments, so the owner goes unused.
    targets.registerForm(QStringLiteral("ISQL"), [](QWidget *) { return new ISQL; });
    targets.registerRoutine(QStringLiteral("InfoForm.SetInfo"), [](const QVariantList &args) {
        // Looked up when the routine runs, not at registration, because main() registers the
        // targets before it installs the main window.
        framework::MainWindowService *main = framework::MainWindowService::instance();
        // A local object that lives only until SetInfo() returns; it has no parent while no main
        // window is installed.
        InfoForm info(main ? main->widget() : nullptr);
        info.SetInfo(args.value(0).toString(), args.value(1).toString());
        return QVariant();
    });
    targets.registerRoutine(QStringLiteral("MeravoBAS.ShowDBExport"), [](const QVariantList &) {
        // Stored as a QObject pointer, so a caller reads that type from the variant and casts it
        // to the class it needs.
        return QVariant::fromValue<QObject *>(MeravoBAS::ShowDBExport());
    });
    targets.registerRoutine(QStringLiteral("MeravoBAS.ImportHerstellerDB"), [](const QVariantList &args) {
        MeravoBAS::ImportHerstellerDB(args.value(0).toString());
        return QVariant();
    });
    targets.registerRoutine(QStringLiteral("MeravoBAS.UpdateDBVersion"),
                            [](const QVariantList &) { return QVariant(MeravoBAS::UpdateDBVersion()); });
    // These four are used without arguments or a result, so routine() is enough; the routines
    // above read arguments or return a value and need lambdas of their own.
    routine("MeravoBAS.ErstelleDruckDiskette", MeravoBAS::ErstelleDruckDiskette);
    routine("MeravoBAS.UeberarbeiteDatenbank", MeravoBAS::UeberarbeiteDatenbank);
    routine("MeravoBAS.WechselHerstellerDB", MeravoBAS::WechselHerstellerDB);
    routine("Import.ImportDesinfektionsmittel", Import::ImportDesinfektionsmittel);
}

}  // namespace app
