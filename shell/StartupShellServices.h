#pragma once

#include "util/ShellServices.h"

namespace shell {

// The shell's answers to the utility layer: the INI file found by start-up,
// the main window, developer mode and the user's initials.
class StartupShellServices : public util::ShellServices {
public:
    StartupShellServices() { iniFile.clear(); }
    QString iniFileName() const override;
    QPoint mainWindowTopLeft() const override;
    QWidget *mainWindow() const override;
    void setMainWindowEnabled(bool enable) override;
    bool developerMode() const override;
    QString userInitials() const override;
};

}  // namespace shell
