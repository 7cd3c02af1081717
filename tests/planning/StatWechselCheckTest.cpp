/*
 * Runs StatWechsel::TestAendernPlan over planning lines that disagree with their relation rows and
 * compares the log with the exact texts expected. Lines come from the fixture and are then broken
 * by direct SQL, so that each finding has one known cause. The second argument is the line kind to
 * expect, and -1 leaves the kind out of the check. Calls append to one log, so a later result has
 * to be read behind the earlier entries.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "planning/StatWechsel.h"
#include "tests/planning/PlanningFixture.h"

namespace {

class ConsistencyCheck : public PlanningFixture {
protected:
    // A log that cannot be opened yields one marker entry, while an empty log yields an empty
    // list: splitting an empty string gives one empty entry, which is then dropped as the last
    // one.
    QStringList logLines()
    {
        QFile f(StatWechsel::ErrorLogFile());
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("<no log>")};
        QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
};

TEST_F(ConsistencyCheck, FindingsAreLoggedWithTheirTexts)
{
    EXPECT_TRUE(StatWechsel::ErrorLogFile().startsWith(path("state"))) << "the fixed path lands in the log folder";
    line(1, 7, {12});                                  // sound
    line(2, 7, {12});
    exec(QStringLiteral("DELETE FROM MV_PLANUNG WHERE PLA_RECID = 2"));  // relation without line
    line(3, 7, {15});
    exec(QStringLiteral("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION) VALUES (3, 12)"));  // area missing in the list
    line(4, 7, {12}, QString(), 1);                    // wrong kind
    line(5, 7, {12});
    exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_ALTERPLAN = 99 WHERE PLA_RECID = 5"));  // dangling link
    line(6, 7, {15});
    exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_STATION = '0015\\0012\\', PLA_ALTERPLAN = 98 WHERE PLA_RECID = 6"));
    line(7, 7, {10012});                               // a longer number holds "0012\" but is another area

    StatWechsel::TestAendernPlan(12, 0);
    EXPECT_EQ(logLines(), (QStringList{
                              "12:  Fehler in PLANRELA: PLAN mit Nummer 2ist in PLANRELA vorhanden, existiert aber nicht!",
                              "12:  Fehler in PLAN: PLAN mit Nummer 3ist in PLANRELA vorhanden, Station fehlt aber in "
                              "PLA_STATION!",
                              "12:  Fehler in PLAN;PLAN mit Nummer 4 hat falschen Typ!",
                              "12:  Fehler in PLAN: PLAN mit Nummer 5 hat Verweis auf Alten Plan 99 dieser existiert "
                              "aber nicht!",
                              "12:  Fehler in PLANRELA: PLAN mit Nummer 6 ist NICHT in PLANRELA vorhanden,hat aber "
                              "Station in Stationsliste",
                          }));

    // Any kind: no kind finding; the log grows.
    StatWechsel::TestAendernPlan(12, -1);
    const QStringList all = logLines();
    EXPECT_EQ(all.size(), 9);
    EXPECT_FALSE(all.mid(5).join(QLatin1Char('\n')).contains(QStringLiteral("falschen Typ")));
}

TEST_F(ConsistencyCheck, AnAreaWithoutLinesWritesNothingButMakesTheLog)
{
    StatWechsel::TestAendernPlan(40, -1);
    EXPECT_TRUE(QFile::exists(StatWechsel::ErrorLogFile()));
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_TRUE(boxes().isEmpty());
}

}  // namespace
