// "Systemeinstellungen" and the plan print on the demo installation: a save
// after one ticked box changes no other setting and moves no imprint; the PDF
// of a plan is named after its area and its folder is kept once it is written.

#include "tests/app/DemoAppFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPointF>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "platform/db/Engine.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/win/PrivateProfile.h"
#include "printing/StammDru.h"
#include "shell/System.h"
#include "util/VBToolsFiles.h"
#include "util/VBToolsIni.h"

namespace {

using shell::CommandSource;

class SystemSettingsApp : public DemoAppFixture {
protected:
    // The clinic's settings text: "section/key" in lower case to its value.
    QMap<QString, QString> settings() const
    {
        QMap<QString, QString> map;
        auto d = db::engine().workspace(0)->openDatabase(dbFolder() + QStringLiteral("Meravo.mdb"));
        if (!d)
            return map;
        auto rs = d->openRecordset(QStringLiteral("SELECT KL_SETTING FROM MV_KLINIKDATEN"), db::dbOpenSnapshot);
        if (!rs || rs->eof())
            return map;
        QString section;
        for (const QString &raw : rs->value(0).toString().split(QLatin1Char('\n'))) {
            const QString line = raw.trimmed();
            if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
                section = line.mid(1, line.size() - 2).toLower();
            else if (line.contains(QLatin1Char('=')))
                map.insert(section + QLatin1Char('/') + line.section(QLatin1Char('='), 0, 0).trimmed().toLower(),
                           line.section(QLatin1Char('='), 1));
        }
        return map;
    }

    // The INI values the settings form writes, as the program reads them.
    static QStringList iniValues()
    {
        win::PrivateProfile::clearCache();
        QStringList values;
        for (const char *key : {"DesinfektKonzentration", "DesinfektDesinfekt", "Objekte", "Wann", "Personal"})
            values << QLatin1String(key) + QLatin1Char('=') +
                          VBTools::ReadIni(QStringLiteral("TRENNER"), QLatin1String(key), vb::Variant(QString())).toString();
        for (const char *key : {"ZoomFaktorWarum", "ZoomFaktorWie"})
            values << QLatin1String(key) + QLatin1Char('=') +
                          QString::number(VBTools::ReadIni(QStringLiteral("TEXT"), QLatin1String(key), vb::Variant(0)).toLong());
        return values;
    }

    // The plan print dialog with the landscape hygiene-plan layout chosen,
    // the given areas (rows of its list) clicked and the PDF box ticked.
    StammDru *planDialog(const QList<int> &areaRows)
    {
        trigger(CommandSource::Datei, 30);
        StammDru *d = shownForm<StammDru>();
        if (!d)
            return nullptr;
        const QList<QListWidgetItem *> layouts = d->FormularList->findItems(QStringLiteral("HYGP0000.lst"), Qt::MatchFixedString);
        if (layouts.isEmpty())
            return nullptr;
        d->FormularList->setCurrentItem(layouts.first());
        for (int row : areaRows) {
            QListWidgetItem *item = d->BereichList->item(row);
            if (!item)
                return nullptr;
            d->BereichList->scrollToItem(item);
            QTest::mouseClick(d->BereichList->viewport(), Qt::LeftButton, {},
                              d->BereichList->visualItemRect(item).center());
        }
        // "Als PDF Dokument drucken": the print offers the PDF file alone.
        if (!d->ExportPDF->isEnabled())
            return nullptr;
        QTest::mouseClick(d->ExportPDF, Qt::LeftButton);
        if (!d->ExportPDF->isChecked())
            return nullptr;
        return d;
    }

    // Prints the first area of the demo to `name`; the top left corner of
    // the imprint "Erstellt mit ..." on the first page, in points.
    QPointF printedImprint(const QString &name)
    {
        QPointer<StammDru> d = planDialog({0});
        if (!d)
            return {};
        const QString pdf = nextPrintToPdf(name);
        d->BMDrucken[0]->click();
        d->BMEnd->click();
        QApplication::processEvents();
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-l"), QStringLiteral("1"), pdf,
                                              QStringLiteral("-")});
        p.waitForFinished(30000);
        const QString html = QString::fromUtf8(p.readAllStandardOutput());
        const QRegularExpression word(
            QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">Erstellt</word>"));
        const QRegularExpressionMatch m = word.match(html);
        return m.hasMatch() ? QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QPointF();
    }
};

TEST_F(SystemSettingsApp, OneTickedBoxChangesNoOtherSettingAndMovesNoImprint)
{
    const QPointF imprintBefore = printedImprint(QStringLiteral("vorher.pdf"));
    ASSERT_FALSE(imprintBefore.isNull()) << "no imprint on the landscape plan";
    testsupport::messages().clear();
    testsupport::dialogs().clear();
    const QMap<QString, QString> before = settings();
    ASSERT_FALSE(before.isEmpty());
    // The print above asked for the printer; the program runs with the
    // stored choice.
    VBTools::SetGlobalValue(VBTools::GVDruckbest,
                            vb::Variant(before.value(QStringLiteral("einstellungen/druckbest")) == QLatin1String("1")));
    const QStringList iniBefore = iniValues();

    trigger(CommandSource::Extras, 40);
    QPointer<System> form = shownForm<System>();
    ASSERT_TRUE(form);
    // The shipped editor font need not be installed here: it stays the setting.
    EXPECT_EQ(form->fontcmb->currentText(), before.value(QStringLiteral("einstellungen/editfont")));
    ASSERT_FALSE(form->Druckbest->isChecked());
    form->Druckbest->setFocus();
    QTest::keyClick(form->Druckbest, Qt::Key_Space);
    ASSERT_TRUE(form->Druckbest->isChecked());
    ASSERT_TRUE(form->BMAccept->isEnabled());
    QTest::mouseClick(form->BMAccept, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(form && form->isVisible());
    EXPECT_TRUE(testsupport::messages().shown().isEmpty());

    QMap<QString, QString> after = settings();
    EXPECT_EQ(after.take(QStringLiteral("einstellungen/druckbest")), QStringLiteral("1"));
    QMap<QString, QString> expected = before;
    expected.remove(QStringLiteral("einstellungen/druckbest"));
    EXPECT_EQ(after, expected);
    EXPECT_EQ(iniValues(), iniBefore);

    const QPointF imprintAfter = printedImprint(QStringLiteral("nachher.pdf"));
    EXPECT_NEAR(imprintAfter.x(), imprintBefore.x(), 0.5);
    EXPECT_NEAR(imprintAfter.y(), imprintBefore.y(), 0.5);
}

// The file the PDF print suggests: for one area the title and the area, as
// the split export names that area's file; for several areas the title.
TEST_F(SystemSettingsApp, APlanPdfOfOneAreaIsNamedAfterTheArea)
{
    const struct {
        const char *what;
        QList<int> rows;
        bool named;
    } cases[] = {
        {"one area", {0}, true},
        {"two areas", {0, 1}, false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::dialogs().clear();
        QPointer<StammDru> d = planDialog(c.rows);
        ASSERT_TRUE(d);
        const QString area = d->BereichList->item(0)->text();
        const QString pdf = nextPrintToPdf(QStringLiteral("plan%1.pdf").arg(++n));
        d->BMDrucken[0]->click();
        ASSERT_FALSE(testsupport::dialogs().shown().isEmpty());
        const ui::DialogRequest asked = testsupport::dialogs().shown().first();
        EXPECT_EQ(asked.kind, ui::DialogKind::Save);
        EXPECT_EQ(asked.fileName, c.named ? QStringLiteral("Hygieneplan-") + VBTools::ReplaceInvalidFileChars(area, QString()).trimmed() +
                                                QStringLiteral(".pdf")
                                          : QStringLiteral("Hygieneplan.pdf"));
        EXPECT_FALSE(pdfText(pdf).isEmpty());
        d->BMEnd->click();
        QApplication::processEvents();
    }
}

// The PDF's folder becomes the next start folder only once the file is
// written: a file that cannot be written leaves the folder last used.
TEST_F(SystemSettingsApp, ThePdfFolderIsKeptOnlyOnceThePdfIsWritten)
{
    QDir(tmp.path()).mkpath(QStringLiteral("zuletzt"));
    VBTools::WriteIni(QStringLiteral("Directory"), QStringLiteral("ExportPrint"), vb::Variant(path("zuletzt/")));
    auto folder = [] {
        win::PrivateProfile::clearCache();
        return QDir(VBTools::ReadIni(QStringLiteral("Directory"), QStringLiteral("ExportPrint"), QString()).toString());
    };
    {
        SCOPED_TRACE("a folder that does not exist");
        QPointer<StammDru> d = planDialog({0});
        ASSERT_TRUE(d);
        VBTools::SetGlobalValue(VBTools::GVDruckbest, vb::Variant(true));
        output.answerNext(true, {QStringLiteral("PDF"), QString(), 1});
        testsupport::dialogs().answerNext(ui::DialogAnswer::file(path("fehlt/plan.pdf")));
        d->BMDrucken[0]->click();
        EXPECT_FALSE(QFileInfo::exists(path("fehlt/plan.pdf")));
        EXPECT_EQ(folder(), QDir(path("zuletzt")));
        testsupport::messages().clear();
        d->BMEnd->click();
        QApplication::processEvents();
    }
    {
        SCOPED_TRACE("a written file");
        QPointer<StammDru> d = planDialog({0});
        ASSERT_TRUE(d);
        const QString pdf = nextPrintToPdf(QStringLiteral("plan.pdf"));
        d->BMDrucken[0]->click();
        EXPECT_FALSE(pdfText(pdf).isEmpty());
        EXPECT_EQ(folder(), QDir(path("out")));
        d->BMEnd->click();
        QApplication::processEvents();
    }
}

}  // namespace
