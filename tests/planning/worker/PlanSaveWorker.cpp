// Another workstation saving a plan line: opens the database (an SQLite file,
// or the server named by an INI file's "SQL Server" section) and saves the
// line's area list through the plan editors' own save.
//
//   plan_save_worker sqlite|server <file> <line> <loaded areas> <saved areas> <saves>
//
// Area lists are comma-separated record numbers. Exit code 0 when every save
// succeeded.

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

#include "data/DBTOOLS.h"
#include "data/DataInitialize.h"
#include "framework/PlanListFields.h"
#include "planning/PlanData.h"
#include "platform/db/Engine.h"
#include "platform/db/JetRewriter.h"
#include "platform/db/SqliteBackend.h"
#include "platform/ui/MessageService.h"
#include "util/ShellServices.h"
#include "util/VBToolsGlobals.h"

namespace {

QList<qint32> areasOf(const QString &text)
{
    QList<qint32> areas;
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        areas << item.toInt();
    return areas;
}

int fail(const QString &why)
{
    std::fprintf(stderr, "plan_save_worker: %s\n", qPrintable(why));
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 7)
        return fail(QStringLiteral("usage: sqlite|server <file> <line> <loaded> <saved> <saves>"));
    ui::ScriptedMessageService boxes;
    boxes.onUnscripted = [](const QString &text, int) {
        std::fprintf(stderr, "plan_save_worker: box: %s\n", qPrintable(text));
    };
    ui::MessageService::install(&boxes);
    util::ShellServices shell;
    shell.iniFile = args.at(2);
    util::ShellServices::install(&shell);
    VBTools::InitGlobalValues(400);
    DBTOOLS::InitTabRegistry(400);
    DataInitialize::InitTabellen();

    if (args.at(1) == QLatin1String("sqlite")) {
        db::setStatementRewriter(db::rewriteJetStatement);
        DBTOOLS::SetServerDefinition(ServerDefinition());
        std::unique_ptr<db::Database> database = db::engine().openDatabase(args.at(2), 0, false);
        if (!database)
            return fail(db::engine().errors().description());
        DBTOOLS::SetCurrentDB(std::move(database));
    } else if (!DBTOOLS::OpenDB(QString(), QString(), 0, true, false)) {
        return fail(DBTOOLS::GetLastErrorText());
    }

    PlanData::LineValues values;
    values.hyg = 1;
    values.objekt = 7;
    values.station = IdListField::Join(areasOf(args.at(5)));
    const qint32 line = args.at(3).toInt();
    const int saves = args.at(6).toInt();
    int status = 0;
    for (int i = 0; i < saves && status == 0; ++i) {
        QString loaded = IdListField::Join(areasOf(args.at(4)));
        const PlanData::SaveResult result = PlanData::SaveLine(line, values, loaded);
        if (result.failure != PlanData::Failure::None)
            status = fail(PlanData::FailureText(result.failure) + QStringLiteral(": ") + DBTOOLS::GetLastErrorText());
    }
    DBTOOLS::CloseDB();
    ui::MessageService::install(nullptr);
    util::ShellServices::install(nullptr);
    return status;
}
