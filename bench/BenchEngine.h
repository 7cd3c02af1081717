#pragma once

// A benchmark's file opened by an engine of its own, as a workstation's
// program opens it, without the program's table registry.

#include <memory>

#include <QString>

#include "platform/db/Engine.h"

struct OpenedFile {
    std::unique_ptr<db::Engine> engine = db::createDefaultEngine();
    std::unique_ptr<db::Database> d;
    OpenedFile(const QString &file, bool readOnly)
    {
        d = engine->workspace(0)->openDatabase(file, 0, readOnly, QString());
    }
};
