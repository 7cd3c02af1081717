// The framework's saves on a disk that fills while they write: the editor's
// file and the grid's export say they failed, with the file and the reason,
// and the older file keeps every byte.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <unistd.h>

#include "framework/TabTools.h"
#include "platform/grid/SpreadGrid.h"
#include "tests/framework/EditorFixture.h"
#include "tests/support/CutWrite.h"
#include "tests/support/RefusedFolders.h"
#include "util/SystemReason.h"

namespace {

class WholeSaves : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(path("saved")));
    }

    QList<Message> messages() const override
    {
        return EditorFixture::messages() << Message{26020, 3, "MSG26020 [<VAR>] [<VAR1>]"};
    }

    void TearDown() override
    {
        for (const QString &at : std::as_const(m_mounts))
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), at});
        EditorFixture::TearDown();
    }

    QStringList m_mounts;

    // Whether a box said the save failed, and what every box said.
    static testsupport::Told toldByBoxes()
    {
        QStringList texts;
        for (const auto &box : boxes())
            texts << box.text;
        return {!texts.isEmpty(), texts.join(QLatin1Char('\n'))};
    }
};

TEST_F(WholeSaves, ACutFileIsToldAndTheOlderFileKeepsEveryByte)
{
    // A text that a buffered save holds back whole until its end.
    QString words;
    for (int i = 0; i < 400; ++i)
        words += QStringLiteral("Hände %1 desinfizieren, ").arg(i);

    grid::SpreadGrid grid;
    grid.setObjectName(QStringLiteral("Listtab"));
    grid.setMaxCols(3);
    grid.setMaxRows(400);
    for (int row = 1; row <= grid.MaxRows(); ++row)
        for (int col = 1; col <= grid.MaxCols(); ++col)
            grid.setCellText(col, row, QStringLiteral("Fläche %1/%2").arg(row).arg(col));

    const QString text = path("saved/cut.rtf");
    const QString sheet = path("saved/export.xls");
    const testsupport::CutWriter writers[] = {
        {"rich-text save", text, "{\\rtf1 older}",
         [&] {
             testsupport::dialogs().answerNext(ui::DialogAnswer::file(text));
             edit(
                 rtfOf(words),
                 [](EditRTF &form) {
                     form.dateiClick(30);
                     form.closeAccepting();
                 },
                 true, 100000);
             return toldByBoxes();
         },
         {QStringLiteral("MSG22 "), text}},
        {"grid export", sheet, "older export",
         [&] {
             testsupport::dialogs().answerNext(ui::DialogAnswer::file(sheet));
             TabTools::ExportToExcelFile(&grid, 0, 0, QStringLiteral("Liste"), true);
             return toldByBoxes();
         },
         {QStringLiteral("MSG26020 [%1]").arg(sheet)},
         util::SystemReason(EFBIG)},
    };
    for (const testsupport::CutWriter &writer : writers)
        testsupport::expectEveryCutRefused(writer);
}

// The grid's export into a folder that refuses it tells the system's reason
// in the program's words (never the C library's English), for each kind.
TEST_F(WholeSaves, AnExportThatAFolderRefusesTellsTheReasonInGerman)
{
    grid::SpreadGrid grid;
    grid.setObjectName(QStringLiteral("Listtab"));
    grid.setMaxCols(2);
    grid.setMaxRows(2000);
    for (int row = 1; row <= grid.MaxRows(); ++row)
        grid.setCellText(1, row, QStringLiteral("Fläche %1 mit einem längeren Text, der Platz braucht").arg(row));
    testsupport::RefusedFolders refused(path("saved"));
    for (const testsupport::RefusedFolders::Case &c : refused.cases()) {
        SCOPED_TRACE(c.name);
        if (testsupport::RefusedFolders::passedOver(c))
            continue;
        const QString folder = c.folder();
        ASSERT_FALSE(folder.isEmpty());
        const QString sheet = folder + QStringLiteral("/export.xls");
        const auto shownBefore = boxes().size();
        testsupport::dialogs().answerNext(ui::DialogAnswer::file(sheet));
        TabTools::ExportToExcelFile(&grid, 0, 0, QStringLiteral("Liste"), true);
        ASSERT_EQ(boxes().size(), shownBefore + 1);
        EXPECT_EQ(boxes().last().text,
                  QStringLiteral("MSG26020 [%1] [%2]").arg(sheet, util::SystemReason(c.reason)));
        EXPECT_FALSE(boxes().last().text.contains(QString::fromLocal8Bit(std::strerror(c.reason))))
            << boxes().last().text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(sheet));
    }
}

}  // namespace
