#pragma once

// A plan line saved while another workstation changed one of the columns
// the save writes only in case or in trailing blanks: the save is refused
// as changed elsewhere and the other's value stays. The same steps on the
// file engine and on the server; `value` reads the first column of a query.

#include <gtest/gtest.h>

#include <functional>

#include "data/DBTOOLS.h"
#include "framework/PlanListFields.h"
#include "planning/PlanData.h"

inline void expectSaveRefusedOverAnExactChange(qint32 objectId, const std::function<vb::Variant(const QString &)> &value)
{
    struct Case {
        const char *name;
        const char *column;
        std::function<QString(const QString &)> elsewhere;  // the other's value from the stored one
        std::function<void(PlanData::LineValues &)> change;  // the planner's change of the column
    };
    const Case cases[] = {
        {"remark in upper case", "PLA_BEMERKUNG", [](const QString &s) { return s.toUpper(); },
         [](PlanData::LineValues &v) { v.bemerkung = vb::Variant(QStringLiteral("Notiz von hier")); }},
        {"remark with a trailing blank", "PLA_BEMERKUNG", [](const QString &s) { return s + QLatin1Char(' '); },
         [](PlanData::LineValues &v) { v.bemerkung = vb::Variant(QStringLiteral("Notiz von hier")); }},
        {"rich text markup in upper case", "PLA_RTFWARUM", [](const QString &s) { return s.toUpper(); },
         [](PlanData::LineValues &v) { v.rtfWarum = ApostropheEscape::Encode(QStringLiteral("{\\rtf1 Von hier}")); }},
        {"rich text with a trailing blank", "PLA_RTFWARUM", [](const QString &s) { return s + QLatin1Char(' '); },
         [](PlanData::LineValues &v) { v.rtfWarum = ApostropheEscape::Encode(QStringLiteral("{\\rtf1 Von hier}")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PlanData::LineValues shown;
        shown.hyg = 1;
        shown.objekt = objectId;
        shown.station = IdListField::Join({12});
        shown.bemerkung = vb::Variant(QStringLiteral("Notiz"));
        shown.rtfWarum = ApostropheEscape::Encode(QStringLiteral("{\\rtf1 It's}"));
        QString none;
        const PlanData::SaveResult made = PlanData::SaveLine(0, shown, none);
        ASSERT_EQ(made.failure, PlanData::Failure::None) << DBTOOLS::GetLastErrorText().toStdString();
        const QString row = QStringLiteral("PLA_RECID = %1").arg(made.recid);

        PlanData::ReadLine read;
        {
            DBTOOLS::RecordsetPtr rs;
            ASSERT_TRUE(DBTOOLS::OpenRS(rs, QStringLiteral("SELECT * FROM MV_PLANUNG WHERE ") + row,
                                        db::dbOpenSnapshot, DBTOOLS::PassThroughMode(), true) &&
                        rs && !rs->eof());
            read.valid = true;
            read.shown = shown;
            read.stored = PlanData::StoredColumns(*rs);
            rs->close();
        }
        const QString column = QString::fromLatin1(c.column);
        const QString select = QStringLiteral("SELECT %1 FROM MV_PLANUNG WHERE ").arg(column) + row;
        const QString other = c.elsewhere(value(select).toString());
        // Written by hand: the builder's values lose their trailing blanks.
        QString literal = other;
        literal.replace(QLatin1Char('\''), QLatin1String("''"));
        const QString save = QStringLiteral("UPDATE MV_PLANUNG SET %1 = '%2' WHERE ").arg(column, literal) + row;
        ASSERT_TRUE(DBTOOLS::ExecSQL(save, DBTOOLS::PassThroughMode(), false, true))
            << save.toStdString() << DBTOOLS::GetLastErrorText().toStdString();
        ASSERT_EQ(value(select).toString(), other) << "as saved elsewhere";

        PlanData::LineValues changed = shown;
        c.change(changed);
        QString loaded = shown.station;
        const PlanData::SaveResult saved = PlanData::SaveLine(made.recid, changed, loaded, read);
        EXPECT_EQ(saved.failure, PlanData::Failure::ChangedElsewhere);
        EXPECT_EQ(value(select).toString(), other);
    }
}
