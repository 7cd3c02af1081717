#pragma once

// Opens our print on a benchmark's SQLite file: the language, the table
// registry, the database and the shipped layouts in the folder `dir`.

#include <QDir>
#include <QString>

#include "bench/BenchDatabase.h"
#include "printing/HygienePrinting.h"
#include "printing/PRNTOOLS.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"

inline void openPrintingOn(const QString &file, const QString &dir)
{
    LanguageBas::InitLanguage(6000, QString(), QString(), QStringLiteral(MERAVO_LANGUAGE_FOLDER), true);
    openBenchDatabase(file);
    GLOBAL::ProjektDefaults().ProgrammName = QStringLiteral("bench");
    QString section;
    PRNTOOLS::InitPrinting(section);
    QDir(dir).mkpath(QStringLiteral("layouts"));
    PRNTOOLS::SetLayoutFolder(0, dir + QStringLiteral("/layouts/"));
    HygienePrinting::InstallDefaultLayouts(dir + QStringLiteral("/layouts/"),
                                           QStringLiteral(MERAVO_SOURCE_DIR "/resources/layouts/"));
}
