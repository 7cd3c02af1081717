/*
 * Keeps one program-wide pointer, which install replaces without deleting the previous object.
 */
#include "framework/StartDatabase.h"

namespace framework {

namespace {
StartDatabase *g_start = nullptr;
}

StartDatabase *StartDatabase::instance() { return g_start; }

void StartDatabase::install(StartDatabase *start) { g_start = start; }

}  // namespace framework
