#pragma once

// Opens our print on a benchmark's SQLite file: the language, the table
// registry, the database and the shipped layouts in the folder `dir`.

#include <QDir>
#include <QString>

#include "data/DBTOOLS.h"
#include "data/DataInitialize.h"
#include "platform/db/Engine.h"
#include "platform/db/JetRewriter.h"
#include "platform/db/SqliteBackend.h"
#include "printing/HygienePrinting.h"
#include "printing/PRNTOOLS.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/VBToolsGlobals.h"

inline void openPrintingOn(const QString &file, const QString &dir)
{
    LanguageBas::InitLanguage(6000, QString(), QString(), QStringLiteral(MERAVO_LANGUAGE_FOLDER), true);
    VBTools::InitGlobalValues(400);
    DBTOOLS::InitTabRegistry(400);
    DataInitialize::InitTabellen();
    db::setStatementRewriter(db::rewriteJetStatement);
    DBTOOLS::SetServerDefinition(ServerDefinition());
    DBTOOLS::SetCurrentDB(db::engine().openDatabase(file));
    GLOBAL::ProjektDefaults().ProgrammName = QStringLiteral("bench");
    QString section;
    PRNTOOLS::InitPrinting(section);
    QDir(dir).mkpath(QStringLiteral("layouts"));
    PRNTOOLS::SetLayoutFolder(0, dir + QStringLiteral("/layouts/"));
    HygienePrinting::InstallDefaultLayouts(dir + QStringLiteral("/layouts/"),
                                           QStringLiteral(MERAVO_SOURCE_DIR "/resources/layouts/"));
}
