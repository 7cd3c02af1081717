/*
 * Points the global print layer at an engine and an output service owned by the fixture, and
 * offers helpers to print a list and read the resulting PDF. SetUp prepares folders, INI entries
 * and texts before it starts the print layer; TearDown ends an open print and detaches both
 * objects before they are destroyed. A typical test calls exportToPdf, startList and printRows,
 * ends the print, then reads the file through pdfText or pdfInfo. The readers run the external
 * programs pdftotext and pdfinfo.
 */
#pragma once

// A sandbox for print tests: the framework sandbox with the print messages,
// a layout folder holding the test layouts, a fresh engine, a scripted output
// service and the print layer started on an INI file of the sandbox.

#include "tests/framework/FrameworkFixture.h"

#include "platform/report/Engine.h"
#include "platform/report/OutputService.h"
#include "printing/PRNTOOLS.h"
#include "util/Global.h"
#include "util/ProjektDefaultsCLS.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

class PrintFixture : public FrameworkFixture {
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        QDir(tmp.path()).mkpath(QStringLiteral("layouts"));
        QDir(tmp.path()).mkpath(QStringLiteral("temp"));
        QDir(tmp.path()).mkpath(QStringLiteral("out"));
        for (const QString &name : QDir(QStringLiteral(MERAVO_TEST_DATA_DIR)).entryList(QDir::Files))
            QFile::copy(QStringLiteral(MERAVO_TEST_DATA_DIR "/") + name, path("layouts/") + name);
        // The folder entries are written before InitPrinting below, so the print layer starts with
        // the sandbox folders already set.
        win::PrivateProfile::writeString(path("config/Meravo.INI"), QStringLiteral("Directory"), QStringLiteral("FORMULAR"),
                                         path("layouts/"));
        win::PrivateProfile::writeString(path("config/Meravo.INI"), QStringLiteral("Directory"), QStringLiteral("Temp"),
                                         path("temp/"));
        addPrintTexts();
        GLOBAL::ProjektDefaults().ProgrammName = QStringLiteral("meravo");
        GLOBAL::ProjektDefaults().UseNewCopyright = true;
        output.setPrinters({});
        // Turns an options dialog that has no queued answer into a test failure.
        output.onUnscripted = [] { ADD_FAILURE() << "print options dialog with no scripted answer"; };
        report::OutputService::install(&output);
        // The print layer's state outlives a single test, so it is reset before this test's engine
        // is set.
        PRNTOOLS::ResetState();
        PRNTOOLS::SetLibrary(&engine);
        QString section;
        ASSERT_TRUE(PRNTOOLS::InitPrinting(section));
    }

    void TearDown() override
    {
        // A test may stop in the middle of a print. The print is ended and the job closed while
        // the fixture's engine is still set, and only then is the default engine put back.
        if (PRNTOOLS::IsPrinting())
            PRNTOOLS::PrintEnd(nullptr);
        PRNTOOLS::JobClose();
        PRNTOOLS::SetLibrary(&report::defaultEngine());
        PRNTOOLS::ResetState();
        report::OutputService::install(nullptr);
        FrameworkFixture::TearDown();
    }

    QList<Message> messages() const override
    {
        // Extends the base list, so the framework messages stay available to print tests.
        QList<Message> list = FrameworkFixture::messages();
        for (int n : {20002, 20004, 20008, 20012, 21001, 21013, 25000, 26000, 26001, 26002, 26006, 26007, 26008, 26009,
                      26010})
            list.append({n, 3});
        list.append({26003, 3, "MSG26003 [<VAR>|<VAR1>]"});
        // This entry and 23000 hold a layout object instead of a message sentence; they differ
        // only in the Layer line.
        list.append({20005, 0, "[Object]\nKind=Text\nName=Impressum\nRect=KLBASE\nFont={(0,0,0),8,-11,0,0,0,400,0,0,0,0,3,2,1,34,Arial}\nText=\"Erstellt mit Meravo\""});
        list.append({23000, 0, "[Object]\nKind=Text\nLayer=1\nName=Impressum\nRect=KLBASE\nFont={(0,0,0),8,-11,0,0,0,400,0,0,0,0,3,2,1,34,Arial}\nText=\"Erstellt mit Meravo\""});
        return list;
    }

    // The print texts that form names of the schema.
    void addPrintTexts()
    {
        const QList<QPair<int, const char *>> texts = {{52, "Name"},    {54, "Strasse"}, {55, "PLZOrt"},  {56, "Telefon"},
                                                       {57, "Fax"},     {73, "Leerfeld"}, {81, "Datum"},  {88, "Anzahl"},
                                                       {91, "Formular"}, {97, "Uhrzeit"}, {140, "Druckbereich"},
                                                       {144, "Alle Einträge"}};
        // Each text goes into two columns, so both hold the same wording.
        testsupport::withLanguageDb(path("prog/language.mdb"), [&](QSqlQuery &q) {
            for (const auto &t : texts) {
                q.prepare(QStringLiteral("INSERT INTO Language VALUES (?, ?, ?, '', '')"));
                q.addBindValue(t.first);
                q.addBindValue(QString::fromUtf8(t.second));
                q.addBindValue(QString::fromUtf8(t.second));
                q.exec();
            }
        });
        // Comes after the inserts, so the new rows are in the database when the language module is
        // initialised.
        LanguageBas::InitLanguage(6000, QString(), QString(), path("prog/"), true);
    }

    // Sends the next print to a PDF file in the sandbox.
    QString exportToPdf(const QString &name)
    {
        QString format = QStringLiteral("PDF");
        PRNTOOLS::SetExportTarget(path("out/") + name, path("out/"), true, true, format);
        return path("out/") + name;
    }

    // Starts the list layout with its names declared.
    bool startList(const QString &layout = QStringLiteral("TESTLIST.lst"), bool withBox = true)
    {
        PRNTOOLS::SetFormularName(layout);
        PRNTOOLS::DefineVariableStart();
        PRNTOOLS::DefineFieldStart();
        PRNTOOLS::DefineVariable(QStringLiteral("Titel"), QStringLiteral("Gruppen"));
        PRNTOOLS::DefineVariable(QStringLiteral("Seite"), QStringLiteral("1"));
        PRNTOOLS::DefineVariable(QStringLiteral("Logo"), QString(), PRNTOOLS::PrintTypeDrawing);
        // The fields are declared with empty values here; printRows sets the same three names
        // again for each line.
        PRNTOOLS::DefineField(QStringLiteral("Code"), QString());
        PRNTOOLS::DefineField(QStringLiteral("Bezeichnung"), QString());
        PRNTOOLS::DefineField(QStringLiteral("Anzahl"), QString());
        bool box = withBox, quiet = true;
        qint16 config = 0;
        return PRNTOOLS::PrintStart(nullptr, box, true, quiet, config);
    }

    // The list loop of the printing routines over `rows` lines; returns the
    // results of the line calls in order, their pages in `linePages`.
    QList<qint32> printRows(int rows, const std::function<void(int)> &afterLine = {})
    {
        QList<qint32> results;
        // Cleared on each call, so linePages[i] belongs to results[i] of the latest run only.
        linePages.clear();
        PRNTOOLS::Print();
        for (int i = 1; i <= rows; ++i) {
            // The values must be set before PrintLine, which prints the fields as they stand. Row
            // 2 prints C2, "Zeile 2" and 2.
            PRNTOOLS::DefineField(QStringLiteral("Code"), QStringLiteral("C%1").arg(i));
            PRNTOOLS::DefineField(QStringLiteral("Bezeichnung"), QStringLiteral("Zeile %1").arg(i));
            PRNTOOLS::DefineField(QStringLiteral("Anzahl"), QString::number(i));
            PRNTOOLS::LinePages at;
            const qint32 r = PRNTOOLS::PrintLine({}, &at);
            results.append(r);
            linePages.append(at);
            // The callback gets the row number counted from 1 and runs before the abort check. If
            // it aborts the print at row 2 of 5, the loop ends with two results.
            if (afterLine)
                afterLine(i);
            // The failing line is already recorded, so a negative result is the last entry and the
            // list may be shorter than `rows`. The print is left open for the caller or TearDown
            // to end.
            if (PRNTOOLS::GetLastPrintResult() == PRNTOOLS::PrintResultUserAbort || r < 0)
                break;
        }
        return results;
    }

    QList<PRNTOOLS::LinePages> linePages;

    static QString pdfText(const QString &file)
    {
        QProcess p;
        // "-layout" keeps the columns in place and "-" sends the text to standard output. If the
        // program can't start, the result is an empty string.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // A PDF's text (pdfText) of at least `minPages` pages, each with its own
    // number ("Seite N") and no other.
    static void expectEachPageNumbered(const QString &text, qsizetype minPages)
    {
        // pdftotext puts a form feed after each page, so "a\fb\f" would split into three parts;
        // skipping empty ones leaves two. A page without any text still counts, as long as its
        // part holds a line break or blank.
        const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        ASSERT_GE(pages.size(), minPages);
        const QRegularExpression number(QStringLiteral("Seite (\\d+)"));
        for (qsizetype p = 0; p < pages.size(); ++p) {
            QStringList numbers;
            for (auto it = number.globalMatch(pages[p]); it.hasNext();)
                numbers << it.next().captured(1);
            // Comparing the whole list catches a missing, repeated or wrong number alike: the
            // second page (p = 1) must give exactly {"2"}.
            EXPECT_EQ(numbers, QStringList{QString::number(p + 1)}) << "page " << p + 1;
        }
    }

    // A value of the PDF's information (pdfinfo), as "Pages" or "Title".
    static QString pdfInfo(const QString &file, const QString &key)
    {
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {file});
        p.waitForFinished(30000);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        // The colon keeps a key from matching a longer one: "Page" finds neither "Pages:" nor
        // "Page size:". From "Pages:   3" the key and colon are cut and the blanks trimmed,
        // leaving "3". An absent key gives an empty string.
        for (const QString &line : out.split(QLatin1Char('\n')))
            if (line.startsWith(key + QLatin1Char(':')))
                return line.mid(key.size() + 1).trimmed();
        return QString();
    }

    static int pdfPages(const QString &file)
    {
        const QString pages = pdfInfo(file, QStringLiteral("Pages"));
        // -1 marks a file whose page count could not be read, apart from a real count.
        return pages.isEmpty() ? -1 : pages.toInt();
    }

    QStringList messageNumbers() const
    {
        QStringList out;
        // Takes the first word and drops its three-letter prefix: "MSG26003 [a|b]" gives "26003".
        // The order is that of the boxes.
        for (const auto &b : boxes())
            out << b.text.section(QLatin1Char(' '), 0, 0).mid(3);
        return out;
    }

    // The print layer and the service registry are given the addresses of these two members, so
    // they must live until TearDown has replaced them.
    report::Engine engine;
    report::ScriptedOutputService output;
};
