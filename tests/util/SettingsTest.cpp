/*
 * Exercises the indexed table of variants behind GetGlobalValue and SetGlobalValue: untouched
 * cells, kinds of value, index limits and one cell bound to a flag of the shell services. The
 * table outlives a single test, so the fixture rebuilds it before and after each one. The fixture
 * also supplies the shell whose flag the bound cell reads on access.
 */
#include <gtest/gtest.h>

#include "tests/platform/vb/Printing.h"
#include "util/ShellServices.h"
#include "util/VBToolsGlobals.h"

namespace {

class SettingsTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        util::ShellServices::install(&shell);
        VBTools::InitGlobalValues(400);
    }
    void TearDown() override
    {
        // Rebuilding the table drops a binding to this shell, which is destroyed with the fixture.
        VBTools::InitGlobalValues(400);
        util::ShellServices::install(nullptr);
    }
    util::ShellServices shell;
};

TEST_F(SettingsTable, NeverWrittenCellsReadAsFalseZeroAndEmptyText)
{
    for (qint16 index : {qint16(0), qint16(VBTools::GVSuchtabFarbe), qint16(VBTools::GVVorschauExtern), qint16(400)}) {
        const vb::Variant v = VBTools::GetGlobalValue(index);
        EXPECT_TRUE(v.isEmpty()) << index;
        EXPECT_FALSE(v.toBool()) << index;
        EXPECT_EQ(v.toLong(), 0) << index;
        EXPECT_EQ(v.toString(), QString()) << index;
    }
}

TEST_F(SettingsTable, CellsKeepValuesOfEveryKind)
{
    const struct {
        qint16 index;
        vb::Variant value;
    } cases[] = {
        {VBTools::GVBearbeiten, vb::Variant(true)},
        {VBTools::GVEdition, vb::Variant(qint16(30))},
        {VBTools::GVDruckbest, vb::Variant(70000)},
        {VBTools::GVCopyrightX, vb::Variant(12.5)},
        {VBTools::GVTrennerObjekte, vb::Variant(QStringLiteral(", "))},
        {VBTools::GVFormModus, vb::Variant(qint16(-1))},
        {0, vb::Variant::date(45000.5)},
    };
    // All cells are written before the first is read, so a write that spilled into another cell
    // would show.
    for (const auto &c : cases)
        VBTools::SetGlobalValue(c.index, c.value);
    for (const auto &c : cases)
        EXPECT_EQ(VBTools::GetGlobalValue(c.index), c.value) << c.index;
}

TEST_F(SettingsTable, ReadValueIsACopy)
{
    VBTools::SetGlobalValue(VBTools::GVLeerZeilenWeg, vb::Variant(QStringLiteral("1")));
    vb::Variant copy = VBTools::GetGlobalValue(VBTools::GVLeerZeilenWeg);
    copy = vb::Variant(QStringLiteral("0"));
    EXPECT_EQ(VBTools::GetGlobalValue(VBTools::GVLeerZeilenWeg).toString(), QStringLiteral("1"));
}

TEST_F(SettingsTable, MaintenanceFlagIsFollowedWithoutFurtherWrites)
{
    // This call sets the flag and binds the cell to it; the assignments below change the member
    // directly and bypass the table.
    shell.setMaintenanceSupervisor(true);
    EXPECT_TRUE(VBTools::GetGlobalValue(VBTools::GVWartungSupervisor).toBool());
    shell.supervisor = false;  // the flag changes; nobody writes the cell
    EXPECT_FALSE(VBTools::GetGlobalValue(VBTools::GVWartungSupervisor).toBool());
    shell.supervisor = true;
    EXPECT_TRUE(VBTools::GetGlobalValue(VBTools::GVWartungSupervisor).toBool());
}

TEST_F(SettingsTable, WritingABoundCellReplacesTheBinding)
{
    shell.setMaintenanceSupervisor(true);
    VBTools::SetGlobalValue(VBTools::GVWartungSupervisor, vb::Variant(false));
    // The flag is raised after the write, so a binding that survived would read as true.
    shell.supervisor = true;
    EXPECT_FALSE(VBTools::GetGlobalValue(VBTools::GVWartungSupervisor).toBool());
}

TEST_F(SettingsTable, ReinitialisingEmptiesEveryCellAndDropsTheBinding)
{
    shell.setMaintenanceSupervisor(true);
    VBTools::SetGlobalValue(VBTools::GVSupervisor, vb::Variant(true));
    VBTools::InitGlobalValues(400);
    EXPECT_TRUE(VBTools::GetGlobalValue(VBTools::GVSupervisor).isEmpty());
    EXPECT_TRUE(VBTools::GetGlobalValue(VBTools::GVWartungSupervisor).isEmpty());
    // The binding runs from table to shell only: emptying the table leaves the flag set.
    EXPECT_TRUE(shell.maintenanceSupervisor());
}

TEST_F(SettingsTable, IndexOutsideTheTableIsIgnored)
{
    // The argument is the highest index, not a count: with 10, cell 10 holds a value, while 11 and
    // -1 are ignored on writing and read as empty.
    VBTools::InitGlobalValues(10);
    VBTools::SetGlobalValue(11, vb::Variant(true));
    VBTools::SetGlobalValue(-1, vb::Variant(true));
    EXPECT_TRUE(VBTools::GetGlobalValue(11).isEmpty());
    EXPECT_TRUE(VBTools::GetGlobalValue(-1).isEmpty());
    VBTools::SetGlobalValue(10, vb::Variant(true));
    EXPECT_TRUE(VBTools::GetGlobalValue(10).toBool());
}

}  // namespace
