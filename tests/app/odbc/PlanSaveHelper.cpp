// plan_save_helper <INI file> <object> <area> <area> <count> <tag> <go file>:
// saves <count> new plan lines of the object with the two areas through the
// plan editors' data layer on the installation of the INI file, once the go
// file exists. Prints "saved <key> <n>" for each save done and
// "failed <n> <reason>" for each that failed.

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <QTextStream>

#include "data/DBTOOLS.h"
#include "data/DataInitialize.h"
#include "framework/PlanListFields.h"
#include "planning/PlanData.h"
#include "platform/ui/MessageService.h"
#include "util/ShellServices.h"
#include "util/VBToolsGlobals.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);
    if (args.size() != 7) {
        out << "usage: plan_save_helper <ini> <object> <area> <area> <count> <tag> <go file>\n";
        return 2;
    }
    ui::ScriptedMessageService messages;
    ui::MessageService::install(&messages);
    util::ShellServices shell;
    shell.iniFile = args.at(0);
    util::ShellServices::install(&shell);
    VBTools::InitGlobalValues(400);
    VBTools::SetGlobalValue(VBTools::GVEdition, vb::Variant(qint32(30)));
    DBTOOLS::InitTabRegistry(400);
    DataInitialize::InitTabellen();
    if (!DBTOOLS::OpenDB(QString(), QString(), 0, true, false)) {
        out << "failed open " << DBTOOLS::GetLastErrorText().simplified() << "\n";
        return 2;
    }
    while (!QFileInfo::exists(args.at(6)))
        QThread::msleep(5);
    const int count = args.at(4).toInt();
    for (int n = 0; n < count; ++n) {
        PlanData::LineValues v;
        v.hyg = 1;
        v.objekt = args.at(1).toInt();
        v.station = IdListField::Join({args.at(2).toInt(), args.at(3).toInt()});
        v.bemerkung = vb::Variant(QStringLiteral("%1-%2").arg(args.at(5)).arg(n));
        QString loaded;
        const PlanData::SaveResult r = PlanData::SaveLine(0, v, loaded);
        if (r.failure == PlanData::Failure::None)
            out << "saved " << r.recid << " " << n << "\n";
        else
            out << "failed " << n << " " << PlanData::FailureText(r.failure) << ": "
                << DBTOOLS::GetLastErrorText().simplified() << "\n";
        out.flush();
    }
    DBTOOLS::CloseDB();
    return 0;
}
