#pragma once

// The data layer of the interface to a partner firm's hospital information
// system: admissions, operations, infection diagnoses and patient merges go
// into its hygiene-surveillance database (tables KVR_...), and case texts
// come out of it. The partner tables have a registry of their own, whose
// numbers clash with the program's; every routine here runs with that
// registry in place (PartnerRegistry) and gives the program's back after.

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include "data/DBTOOLSRegistry.h"
#include "platform/vb/Variant.h"

namespace NorvexHygiene {

// Puts the partner registry in place while it lives; nested guards share
// the outermost one.
class PartnerRegistry {
public:
    PartnerRegistry();
    ~PartnerRegistry();
    PartnerRegistry(const PartnerRegistry &) = delete;
    PartnerRegistry &operator=(const PartnerRegistry &) = delete;

private:
    std::optional<DBTOOLS::ScopedTabRegistry> m_scope;
};

// The highest number of the partner registry (the laboratory tables end at 1010).
inline constexpr qint16 RegistryUpperBound = 1010;

void RegisterHygieneTables();
void RegisterLaborTables();
// Registers the case tables the module uses but neither routine above
// registers: 50 (patients), 72, 75, 101 and 313.
void RegisterCaseTables();

void LoadClientSettings();
qint32 GetKlinikNummer(qint32 &client);
QString GetCodeColumn(qint32 kind);
qint32 GetNoInfectionId();
void LoadVersionTexts();
QString GetVersionText(qint16 table, qint16 version);
void OPEXPORTAUS();
// 0 not read yet, 1 operations are written, 2 they are not.
int OperationExportSwitch();
bool SetHygieneFlag(qint16 value);
QString MakePatientKey(const QString &surname, const QString &firstName, double birthDate, qint16 level);
QString CleanText(const vb::Variant &value);

// Forgets the cached no-infection number, version texts and export switch
// (they live for the program run; tests start from scratch).
void ResetModuleState();

}  // namespace NorvexHygiene
