// The order of the option calls of a print start, recorded by an engine that
// passes every call on to ours.

#include "tests/printing/PrintFixture.h"

namespace {

// Puts a text entry in one shared list for each option or dialog call, then hands the call to
// Engine with the same arguments and returns its result, so the print job runs as usual while its
// order is kept. OptionOrder installs it as the library of PRNTOOLS, and each test compares the
// list with the sequence it expects.
class RecordingEngine : public report::Engine {
public:
    QStringList calls;
    qint32 setOption(qint32 job, qint32 option, qint32 value) override
    {
        // The entry is written before the call is passed on, so a call that Engine refuses is
        // listed too.
        calls << QStringLiteral("set %1=%2").arg(option).arg(value);
        return Engine::setOption(job, option, value);
    }
    qint32 setOptionString(qint32 job, qint32 option, const QString &value) override
    {
        // The value goes in last, so a percent sign with a digit inside it is not taken for a
        // marker.
        calls << QStringLiteral("setString %1=%2").arg(option).arg(value);
        return Engine::setOptionString(job, option, value);
    }
    qint32 printSetOption(qint32 job, qint32 option, qint32 value) override
    {
        // The prefix keeps the kinds of call apart where numbers coincide: an export start gives
        // both "printString 2=PDF" and "print 2=0".
        calls << QStringLiteral("print %1=%2").arg(option).arg(value);
        return Engine::printSetOption(job, option, value);
    }
    qint32 printSetOptionString(qint32 job, qint32 option, const QString &value) override
    {
        calls << QStringLiteral("printString %1=%2").arg(option).arg(value);
        return Engine::printSetOptionString(job, option, value);
    }
    qint32 printOptionsDialog(qint32 job, QWidget *owner, const QString &hint) override
    {
        calls << QStringLiteral("dialog");
        return Engine::printOptionsDialog(job, owner, hint);
    }
};

class OptionOrder : public PrintFixture {
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        // The recorder must be in place before InitPrinting, so that the job is opened through it.
        PRNTOOLS::SetLibrary(&recorder);
        QString section;
        ASSERT_TRUE(PRNTOOLS::InitPrinting(section));
        GLOBAL::ProjektDefaults().PRNShowCopies = true;
        GLOBAL::ProjektDefaults().PRNSetPrintFormats = QStringLiteral("PRV;PDF;PRN");
    }
    QStringList startCalls(bool quiet, qint32 option7, const QString &formats)
    {
        // Dropping what InitPrinting recorded leaves only the calls from the definitions and the
        // start itself.
        recorder.calls.clear();
        PRNTOOLS::SetFormularName(QStringLiteral("TESTLIST.lst"));
        PRNTOOLS::DefineVariableStart();
        PRNTOOLS::DefineFieldStart();
        for (const char *name : {"Titel", "Seite"})
            PRNTOOLS::DefineVariable(QLatin1String(name), QString());
        PRNTOOLS::DefineVariable(QStringLiteral("Logo"), QString(), PRNTOOLS::PrintTypeDrawing);
        for (const char *name : {"Code", "Bezeichnung", "Anzahl"})
            PRNTOOLS::DefineField(QLatin1String(name), QString());
        bool box = false;
        qint16 config = 0;
        PRNTOOLS::PrintStart(nullptr, box, true, quiet, config, false, formats, option7);
        return recorder.calls;
    }
    // PRNTOOLS holds this address; gtest runs TearDown before the member is destroyed.
    RecordingEngine recorder;
};

TEST_F(OptionOrder, ExportStartSetsFormatsTargetAndPrintOptionsInOrder)
{
    exportToPdf(QStringLiteral("o.pdf"));
    // Option 18 comes twice, first with the project's format list, then with the "PDF" passed in;
    // option 7 likewise gets 32, then the caller's 30. A quiet start has no "dialog" entry, and
    // one extra call fails the comparison.
    const QStringList expected = {QStringLiteral("setString 12=cmll11ex.llx"), QStringLiteral("setString 18=PRV;PDF;PRN"),
                                  QStringLiteral("setString 18=PDF"),          QStringLiteral("printString 2=PDF"),
                                  QStringLiteral("print 1=-32768"),            QStringLiteral("print 2=0"),
                                  QStringLiteral("print 5=1"),                 QStringLiteral("print 7=32"),
                                  QStringLiteral("print 7=30"),                QStringLiteral("print 1=1"),
                                  QStringLiteral("print 5=1")};
    EXPECT_EQ(startCalls(true, 30, QStringLiteral("PDF")), expected);
}

TEST_F(OptionOrder, DialogComesAfterTheOptionsAndOptionSevenDefaultsTo32)
{
    VBTools::SetGlobalValue(VBTools::GVDruckbest, vb::Variant(true));
    GLOBAL::ProjektDefaults().PRNShowCopies = false;
    output.setPrinters({QStringLiteral("P1")});
    // Queued before the start, because the dialog opens inside startCalls.
    output.answerNext(true, {QStringLiteral("PRV"), QStringLiteral("P1"), 1});
    const QStringList calls = startCalls(false, 0, QString());
    // The caller's 0 for option 7 gives 32 a second time, and options 1 and 5 are set again after
    // the dialog.
    const QStringList tail = {QStringLiteral("print 0=-32768"), QStringLiteral("print 1=-32768"), QStringLiteral("print 2=0"),
                              QStringLiteral("print 5=1"),      QStringLiteral("print 7=32"),     QStringLiteral("print 7=32"),
                              QStringLiteral("dialog"),         QStringLiteral("print 1=1"),      QStringLiteral("print 5=1")};
    // With fewer than nine calls the start position for mid would be negative, so the test stops
    // here.
    ASSERT_GE(calls.size(), tail.size());
    EXPECT_EQ(calls.mid(calls.size() - tail.size()), tail);
}

}  // namespace
