#pragma once

// The main window over the shell's sandbox, with recording fakes for every
// target a command opens: forms are empty dialogs named after the target,
// routines record their calls.

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPointer>

#include "framework/HandOver.h"
#include "framework/MainWindowService.h"
#include "framework/PrintStartService.h"
#include "framework/Targets.h"
#include "shell/MainMenu.h"
#include "shell/MainMenuCommands.h"
#include "shell/ShellState.h"
#include "shell/User.h"
#include "tests/shell/MainShellFixture.h"

class ShellWindowFixture : public MainShellFixture {
protected:
    struct Call {
        QString name;
        QVariantList args;
    };

    void SetUp() override
    {
        MainShellFixture::SetUp();
        framework::Targets::instance().clear();
        framework::ResetHandOver();
        framework::PrintStartService::install(&print);
        window = std::make_unique<MainMenu>();
        framework::MainWindowService::install(window.get());
        shell.mainWidget = window.get();
        QDir().mkpath(path("layouts"));
        shell.setFolder(13, path("layouts/"));
        for (int right : {VBTools::GVSupervisor, VBTools::GVBearbeiten, VBTools::GVLayout})
            VBTools::SetGlobalValue(qint16(right), vb::Variant(true));
        User::SetLoggedInForTests(QStringLiteral("SUPERVISOR"));
    }

    void TearDown() override
    {
        // Deleting a dialog deletes the dialogs it owns: hold each by a guard.
        QList<QPointer<QWidget>> dialogs;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != window.get() && qobject_cast<QDialog *>(w))
                dialogs.append(w);
        for (const QPointer<QWidget> &w : dialogs)
            delete w.data();
        framework::MainWindowService::install(nullptr);
        shell.mainWidget = nullptr;
        window.reset();
        User::ResetUser();
        framework::PrintStartService::install(nullptr);
        framework::Targets::instance().clear();
        QDir::setCurrent(QDir::tempPath());
        MainShellFixture::TearDown();
    }

    // A fake form that records its owner.
    void fakeForm(const QString &name)
    {
        framework::Targets::instance().registerForm(name, [name](QWidget *owner) {
            auto *d = new QDialog(owner);
            d->setObjectName(name);
            d->setAttribute(Qt::WA_DeleteOnClose);
            return d;
        });
    }

    // A fake routine that records its calls and answers `answer`.
    void fakeRoutine(const QString &name, std::function<QVariant()> answer = {})
    {
        framework::Targets::instance().registerRoutine(name, [this, name, answer](const QVariantList &args) {
            calls.append({name, args});
            return answer ? answer() : QVariant();
        });
    }

    // Every target of the command table, as a fake.
    void fakeAllTargets()
    {
        for (const shell::MainCommand &c : shell::MainCommands()) {
            if (c.target.isEmpty())
                continue;
            if (c.how == shell::ShowKind::Modeless || c.how == shell::ShowKind::ModelessAtOnce ||
                c.how == shell::ShowKind::NoOwner)
                fakeForm(c.target);
            else
                fakeRoutine(c.target);
        }
        fakeForm(QStringLiteral("UserPass"));
    }

    std::unique_ptr<MainMenu> window;
    framework::PrintStartStandIn print;
    QList<Call> calls;
};
