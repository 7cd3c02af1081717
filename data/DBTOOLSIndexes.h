#pragma once

// Index maintenance of the database runtime: create an index unless an equal
// one exists, give new indexes a free numbered name, find an index by its
// fields, test a named index's columns and drop indexes by name or fields.
//
// Tables follow the rules of the column operations (registry number or
// physical name). A field text is a column name, optionally followed by
// " ASC" or " DESC".

#include <QString>
#include <QStringList>

#include "data/DBTOOLSExec.h"
#include "platform/vb/Variant.h"

namespace DBTOOLS {

// True when created or an equal index exists; Empty when the table is missing.
vb::Variant CreateIndex(const vb::Variant &table, bool unique, const QStringList &fields,
                        const QString &indexName = QString(), SilentFlag silent = false, bool temporary = false,
                        bool useCatalogue = false);
// The name of an index with these fields and this uniqueness; "" when none.
QString FindEqualIndex(const vb::Variant &table, const QStringList &fields, bool unique,
                       SilentFlag silent = false, bool temporary = false, bool useCatalogue = false);
// The next free numbered index name of the table ("" when the table is
// missing; on Jet the given name).
QString FindIndexNames(const vb::Variant &table, const QString &name = QString(), SilentFlag silent = false,
                       bool temporary = false);
// A missing table counts as success.
bool DropIndex(const vb::Variant &table, const QString &indexName, SilentFlag silent = false);
bool DropIndexByFields(const vb::Variant &table, const QStringList &fields, SilentFlag silent = false);
bool IndexHasColumns(const vb::Variant &table, const QString &indexName, const QStringList &fields,
                     SilentFlag silent = false);

}  // namespace DBTOOLS
