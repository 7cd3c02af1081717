#pragma once

// The start database as the shell offers it to the catalogue forms: the
// clinic record and kind from the shell's state, the switch between start
// and data database through the shell's start-up routines.

#include "framework/StartDatabase.h"

namespace shell {

class ShellStartDatabase : public framework::StartDatabase {
public:
    QHash<QString, QString> KlinikDaten() const override;
    int KlinikTyp() const override;
    void SetKlinikTyp(int kind) override;
    QString AktuelleDatenbank() const override;
    bool OpenStartDatabaseExclusive() override;
    bool ReopenDataDatabase() override;
    bool CheckStartDB(bool reload) override;
    bool ReadKlinikDaten() override;
};

// Installs the program's one instance as the framework's start database.
void InstallStartDatabase();

}  // namespace shell
