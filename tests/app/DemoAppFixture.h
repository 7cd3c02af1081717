#pragma once

// The program as a user meets it after `scripts/run`: the demo installation
// made by the install step in a sandbox, start-up run with the real main
// window and every folder's registrations, SUPERVISOR logged in through the
// scripted login. Prints go through a scripted options dialog, documents and
// programs the program would open are recorded, not started.

#include "tests/shell/ShellFixture.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <memory>

#include "app/Register.h"
#include "catalogs/CatalogueForm.h"
#include "framework/CataloguePrintServices.h"
#include "framework/HandOver.h"
#include "framework/HtmlExport.h"
#include "framework/PlanPrinter.h"
#include "framework/Targets.h"
#include "platform/report/OutputService.h"
#include "platform/ui/DocumentOpener.h"
#include "platform/win/Processes.h"
#include "printing/PRNTOOLS.h"
#include "shell/MainMenu.h"

class DemoAppFixture : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        if (HasFatalFailure())
            return;
        programFiles();
        install(true);
        if (HasFatalFailure())
            return;
        startProgram(QStringLiteral("quorta"), iniFile());
    }

    // Start-up on the installation of `ini` with the real main window and
    // every registration, SUPERVISOR logged in with `password`.
    void startProgram(const QString &password, const QString &ini)
    {
        output.onUnscripted = [] { ADD_FAILURE() << "print options dialog with no scripted answer"; };
        report::OutputService::install(&output);
        ui::DocumentOpener::install(&opener);
        win::Processes::install(&processes);
        PRNTOOLS::ResetState();
        framework::ResetHandOver();
        framework::Targets::instance().clear();
        app::RegisterAllTargets();
        mainWindow = std::make_unique<MainMenu>();
        framework::MainWindowService::install(mainWindow.get());
        whenLoginDialog([password](Login &login) { typeLogin(login, QStringLiteral("SUPERVISOR"), password); });
        ASSERT_TRUE(MeravoBAS::Main(QStringLiteral(".INI=") + ini))
            << shownTexts().join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(VBTools::GetGlobalValue(VBTools::GVSupervisor).toBool());
        testsupport::messages().clear();
    }

    void TearDown() override
    {
        closeForms();
        if (PRNTOOLS::IsPrinting())
            PRNTOOLS::PrintEnd(nullptr);
        PRNTOOLS::JobClose();
        PRNTOOLS::ResetState();
        mainWindow.reset();
        framework::Targets::instance().clear();
        framework::ResetHandOver();
        framework::CataloguePrintServices::install(nullptr);
        framework::PlanPrinter::install(nullptr);
        framework::HtmlExport::install(nullptr);
        win::Processes::install(nullptr);
        ui::DocumentOpener::install(nullptr);
        report::OutputService::install(nullptr);
        ShellFixture::TearDown();
    }

    // Closes every window but the main window.
    void closeForms()
    {
        // Closing or deleting one window can delete others (a dialog owns the
        // dialogs it opened), so each is held by a guard.
        const auto topLevels = [] {
            QList<QPointer<QWidget>> list;
            for (QWidget *w : QApplication::topLevelWidgets())
                list.append(w);
            return list;
        };
        for (const QPointer<QWidget> &w : topLevels())
            if (w && w != mainWindow.get() && w->isVisible())
                w->close();
        for (const QPointer<QWidget> &w : topLevels())
            if (w && w != mainWindow.get() && qobject_cast<QDialog *>(w.data()))
                delete w.data();
        QApplication::processEvents();
    }

    // The installation's folders as start-up read them from its INI file.
    QString layoutFolder() const { return util::ShellServices::instance().folder(13); }

    // Runs a command the way its menu item or toolbar button does.
    void trigger(shell::CommandSource source, int index)
    {
        QAction *a = mainWindow->action(source, index);
        ASSERT_NE(a, nullptr) << index;
        a->trigger();
        QApplication::processEvents();
    }

    // The windows shown now.
    static QSet<QWidget *> shownWindows()
    {
        QSet<QWidget *> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                windows.insert(w);
        return windows;
    }

    // The shown form of type Form, if any (its newest instance).
    template <typename Form>
    static Form *shownForm(const QString &name = QString())
    {
        Form *found = nullptr;
        for (QWidget *w : QApplication::allWidgets())
            if (auto *f = qobject_cast<Form *>(w); f && f->isVisible() && (name.isEmpty() || f->objectName() == name))
                found = f;
        return found;
    }

    // "Kataloge -> Bereiche" with a new record typed in.
    CatalogueForm *areasWithTypedRecord()
    {
        trigger(shell::CommandSource::Kataloge, 5);
        CatalogueForm *areas = shownForm<CatalogueForm>(QStringLiteral("Bereiche"));
        if (!areas)
            return nullptr;
        areas->BMAccept->click();
        QTest::keyClicks(areas->Bezeich, QStringLiteral("Station 9 Geriatrie"));
        return areas;
    }

    // The question a window with unsaved work asks before it closes.
    static QString question(const QWidget *window)
    {
        return LanguageBas::GetMsgTextVar(framework::MsgSaveBeforeClose, window->windowTitle());
    }

    // Waits (bounded) until `window` is the active window.
    static bool activeBecomes(const QWidget *window)
    {
        return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 5000);
    }

    // The next print goes to the PDF file `name` in the sandbox's folder "out".
    QString nextPrintToPdf(const QString &name)
    {
        QDir(tmp.path()).mkpath(QStringLiteral("out"));
        VBTools::SetGlobalValue(VBTools::GVDruckbest, vb::Variant(true));
        output.answerNext(true, {QStringLiteral("PDF"), QString(), 1});
        testsupport::dialogs().answerNext(ui::DialogAnswer::file(path("out/") + name));
        return path("out/") + name;
    }

    static QString pdfText(const QString &file)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    std::unique_ptr<MainMenu> mainWindow;
    report::ScriptedOutputService output;
    ui::RecordingDocumentOpener opener;
    win::FakeProcesses processes;

    // What lies beside the program: the default layouts, the site files and
    // the disinfectant import's field table.
    void programFiles()
    {
        const QString source = QStringLiteral(MERAVO_SOURCE_DIR "/resources/");
        copyFolder(source + QStringLiteral("layouts"), path("prog/layouts"));
        copyFolder(source + QStringLiteral("html"), path("prog/html"));
        QFile::copy(source + QStringLiteral("import/DesExport.ini"), path("prog/DesExport.ini"));
    }
    static void copyFolder(const QString &from, const QString &to)
    {
        QDir().mkpath(to);
        const QDir dir(from);
        for (const QFileInfo &f : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (f.isDir())
                copyFolder(f.filePath(), to + QLatin1Char('/') + f.fileName());
            else
                QFile::copy(f.filePath(), to + QLatin1Char('/') + f.fileName());
        }
    }
};
