/*
 * One process-wide pointer, null until install() sets it, gives callers the catalogue search in
 * use.
 */
#include "framework/KatalogSeek.h"

namespace {
KatalogSeek *&current()
{
    static KatalogSeek *implementation = nullptr;
    return implementation;
}
}  // namespace

KatalogSeek *KatalogSeek::installed() { return current(); }

void KatalogSeek::install(KatalogSeek *implementation) { current() = implementation; }
