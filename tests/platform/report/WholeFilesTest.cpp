// The report library's files on a disk that fills while they are written:
// each writer says it failed and why, and the older file keeps every byte.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>

#include "platform/report/Designer.h"
#include "platform/report/Engine.h"
#include "platform/report/LayoutFile.h"
#include "platform/report/ProgressBox.h"
#include "platform/report/ReportTypes.h"
#include "tests/support/CutWrite.h"

namespace {

// Drives the writers of the report library into a folder "files" and checks what is left there
// when a write fails, is cancelled or is discarded. The fixture keeps the layout and the source
// storage in a second folder, "sources", so that comparing "files" before and after sees output
// only. Its print method takes a job from start to end and turns the outcome into a Told, which
// the table of the first test gets from the other writers too. The cancelled print drives the
// engine itself, because it has to reach the progress box between start and first page.
constexpr int Pages = 60;

// A card whose page is one long text: a page of PDF or storage of some size.
QByteArray cardLayout()
{
    // The numbers vary the text: i = 5 gives "Fläche 5" and "Gerät 4", as 35 % 31 is 4. All 120
    // rounds together make a little over 5,000 characters.
    QString words;
    for (int i = 0; i < 120; ++i)
        words += QStringLiteral("Fläche %1 wischen, Gerät %2 desinfizieren; ").arg(i).arg(i * 7 % 31);
    // The words are set between the quotes of the Text entry, so they may hold neither a double
    // quote nor a line break.
    return (QStringLiteral("[Description]\r\nFileVersion=3\r\nText=Cut\r\n\r\n[Layout]\r\nxSize=210000\r\nySize=297000\r\n"
                           "\r\n[Object]\r\nKind=Text\r\nName=Body\r\nRect=15000,15000,180000,260000\r\n"
                           "Font={(0,0,0),9,-12,0,0,0,400,0,0,0,0,3,2,1,34,Arial}\r\nText=\"") +
            words + QStringLiteral("\"\r\n\r\n[USERVARIABLES]\r\n"))
        .toUtf8();
}

// The tests share only the folder and the layout in it. GoogleTest builds a new fixture for each
// test, so no file is carried from one to the next.
class ReportFiles : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can count on both
    // folders and the layout.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("files")));
        ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("sources")));
        ASSERT_TRUE(testsupport::putFile(layoutPath(), cardLayout()));
    }

    // An empty name gives the folder itself with a slash at its end, which is how the tests pass
    // it as preview folder and to folderContents.
    QString files(const QString &name) const { return tmp.path() + QStringLiteral("/files/") + name; }
    QString sources(const QString &name) const { return tmp.path() + QStringLiteral("/sources/") + name; }
    QString layoutPath() const { return sources(QStringLiteral("CUT.crd")); }

    // Prints the card `Pages` times to "PDF" (the file `pdf`) or "PRV" (the
    // storage file CUT.LL in `previewFolder`), and ends with `endFlags`.
    testsupport::Told print(const QString &target, const QString &pdf, const QString &previewFolder = QString(),
                            qint32 endFlags = 0) const
    {
        // A new engine for each call, so that no job or error text of an earlier print can show in
        // this one's result.
        report::Engine engine;
        const qint32 job = engine.jobOpen(0);
        if (!pdf.isEmpty())
            engine.setExportParameter(job, QStringLiteral("PDF"), QStringLiteral("Export.File"), pdf);
        if (!previewFolder.isEmpty())
            engine.previewSetTempPath(job, previewFolder);
        const bool preview = target == QLatin1String("PRV");
        // Both targets take the same path. Only the mode differs here, and the target's name
        // follows as an option once the job has started.
        qint32 result = engine.printStart(job, report::KindCard, layoutPath(),
                                          preview ? report::ModePreview : report::ModePrinter, false, nullptr,
                                          QStringLiteral("Cut"));
        if (result == report::Ok) {
            engine.printSetOptionString(job, 2, target);
            // Stops at the first page that fails, so that page's code is the one kept.
            for (int i = 0; i < Pages && result == report::Ok; ++i)
                result = engine.print(job);
            // Called after a failed page as well, so that a started print is always ended. If a
            // page failed, its code wins over whatever the end returns; if all went well, the
            // end's own code decides.
            const qint32 end = engine.printEnd(job, endFlags);
            result = result == report::Ok ? end : result;
        }
        // Taken before jobClose, because the error text is asked for by job number. The code
        // stands in front, so the text is not empty even where the engine gives no words.
        const testsupport::Told told{result != report::Ok,
                                     QStringLiteral("%1: %2").arg(result).arg(engine.expressionError(job))};
        engine.jobClose(job);
        return told;
    }

    QTemporaryDir tmp;
};

TEST_F(ReportFiles, ACutFileIsToldAndTheOlderFileKeepsEveryByte)
{
    // A storage file of the card, the source of the conversion and the join.
    ASSERT_FALSE(print(QStringLiteral("PRV"), QString(), sources(QString())).failed);
    QFile storage(sources(QStringLiteral("CUT.LL")));
    ASSERT_TRUE(storage.open(QIODevice::ReadOnly));
    // Kept as the older content of MERGE.LL: a join needs a real storage file to append to, where
    // the other writers only replace a few bytes of text.
    const QByteArray storageBytes = storage.readAll();
    storage.close();

    report::Layout bigLayout;
    ASSERT_TRUE(bigLayout.load(layoutPath()));
    // The card has a single object, so six copies make seven, with more than 35,000 characters of
    // text between them. That gives the layout and its sketch more to write.
    for (int i = 0; i < 6; ++i)
        bigLayout.objects << bigLayout.objects.first();

    // Each entry names a writer, its target, the content the target has beforehand and the action
    // that writes it. The actions capture by reference, so they must run while bigLayout and the
    // fixture live. Each makes its own engine or error string and keeps nothing from one run to
    // the next.
    const testsupport::CutWriter writers[] = {
        {"layout save", files(QStringLiteral("CUT.crd")), "[Description]\r\nText=older\r\n",
         [&] {
             QString why;
             const bool saved = bigLayout.save(files(QStringLiteral("CUT.crd")), &why);
             return testsupport::Told{!saved, why};
         },
         {}},
        {"layout sketch", files(QStringLiteral("CUT.crV")), "older sketch",
         [&] {
             QString why;
             // The call is given the layout's name, CUT.crd, while the entry's target is CUT.crV:
             // the sketch's name is derived from the layout's.
             const bool saved = report::writeSketch(bigLayout, files(QStringLiteral("CUT.crd")), &why);
             return testsupport::Told{!saved, why};
         },
         {}},
        {"PDF to file", files(QStringLiteral("cut.pdf")), "%PDF-older",
         [&] { return print(QStringLiteral("PDF"), files(QStringLiteral("cut.pdf"))); },
         {files(QStringLiteral("cut.pdf"))}},
        {"print preview storage", files(QStringLiteral("CUT.LL")), "older preview",
         [&] { return print(QStringLiteral("PRV"), QString(), files(QString())); },
         {files(QStringLiteral("CUT.LL"))}},
        {"storage to PDF", files(QStringLiteral("converted.pdf")), "%PDF-older",
         [&] {
             report::Engine engine;
             const qint32 result = engine.storageConvert(sources(QStringLiteral("CUT.LL")),
                                                         files(QStringLiteral("converted.pdf")), QStringLiteral("PDF"));
             // The conversion takes no job, so its error text is asked for under job 0; the join
             // below does the same.
             return testsupport::Told{result != report::Ok,
                                      QStringLiteral("%1: %2").arg(result).arg(engine.expressionError(0))};
         },
         {files(QStringLiteral("converted.pdf"))}},
        {"storage joined", files(QStringLiteral("MERGE.LL")), storageBytes,
         [&] {
             report::Engine engine;
             const qint32 result =
                 engine.storageAppend(files(QStringLiteral("MERGE.LL")), sources(QStringLiteral("CUT.LL")));
             return testsupport::Told{result != report::Ok,
                                      QStringLiteral("%1: %2").arg(result).arg(engine.expressionError(0))};
         },
         {files(QStringLiteral("MERGE.LL"))}},
        {"printer configuration", files(QStringLiteral("printer.cfg")), "[Printer]\r\nName=older\r\n",
         [&] {
             report::Engine engine;
             const qint32 job = engine.jobOpen(0);
             const qint32 result = engine.printCopyPrinterConfiguration(job, files(QStringLiteral("printer.cfg")), 0);
             // This call does take a job, so the text is read under that one.
             return testsupport::Told{result != report::Ok,
                                      QStringLiteral("%1: %2").arg(result).arg(engine.expressionError(job))};
         },
         {files(QStringLiteral("printer.cfg"))}},
    };
    // The writers run one after another in the same folder. Their targets all have different
    // names, so none finds another's output in place of its older content.
    for (const testsupport::CutWriter &writer : writers)
        testsupport::expectEveryCutRefused(writer);
}

// A print to a PDF file stopped before its first page writes no file: its
// end is told as failed, not done, and an older file of that name stays.
TEST_F(ReportFiles, APrintToAPdfFileWithNoPageFailsAndKeepsTheOlderFile)
{
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "an older file" : "no older file");
        const QString pdf = files(QStringLiteral("leer.pdf"));
        // Clears the name for this round; that there may be no file to remove is no failure.
        QFile::remove(pdf);
        if (older)
            ASSERT_TRUE(testsupport::putFile(pdf, "%PDF-older"));
        // Taken before the job is opened, so that a file left behind at any step of the print
        // would show in the comparison at the end.
        const auto before = testsupport::folderContents(files(QString()));
        report::Engine engine;
        const qint32 job = engine.jobOpen(0);
        engine.setExportParameter(job, QStringLiteral("PDF"), QStringLiteral("Export.File"), pdf);
        // Starts with true where the fixture's print passes false, as this test needs the progress
        // box and its button.
        ASSERT_EQ(engine.printStart(job, report::KindCard, layoutPath(), report::ModePrinter, true, nullptr,
                                    QStringLiteral("Leer")),
                  report::Ok);
        engine.printSetOptionString(job, 2, QStringLiteral("PDF"));
        ASSERT_NE(engine.progressBox(), nullptr);
        // click() runs the connected slots before it returns, so the print is already cancelled
        // when the first page is asked for.
        engine.progressBox()->Abbrechen->click();
        EXPECT_NE(engine.print(job), report::Ok);
        // The end must fail too, not only the page: a caller that looks at nothing but printEnd
        // would otherwise take the PDF for written.
        EXPECT_NE(engine.printEnd(job, 0), report::Ok);
        EXPECT_TRUE(engine.expressionError(job).contains(QStringLiteral("keine Seite zu drucken")))
            << engine.expressionError(job).toStdString();
        // The message has to name the file as well as the reason, and both are read before the job
        // is closed.
        EXPECT_TRUE(engine.expressionError(job).contains(pdf)) << engine.expressionError(job).toStdString();
        engine.jobClose(job);
        EXPECT_EQ(testsupport::folderContents(files(QString())), before);
    }
}

// A print that is discarded writes nothing: the older preview stays.
TEST_F(ReportFiles, ADiscardedPreviewLeavesTheOlderFile)
{
    // The name the print itself would use: the layout CUT.crd gives the storage file CUT.LL in the
    // preview folder.
    const QString preview = files(QStringLiteral("CUT.LL"));
    ASSERT_TRUE(testsupport::putFile(preview, "older preview"));
    const auto before = testsupport::folderContents(files(QString()));
    // All the pages are printed as usual and only the end flag discards them, so the older file
    // has to last through the whole print. What the print returns does not matter here, only the
    // folder does.
    print(QStringLiteral("PRV"), QString(), files(QString()), report::PrintEndDiscard);
    EXPECT_EQ(testsupport::folderContents(files(QString())), before);
}

}  // namespace
