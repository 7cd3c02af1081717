#pragma once

// The data layer of the interface to a partner firm's hospital information
// system: admissions, operations, infection diagnoses and patient merges go
// into its hygiene-surveillance database (tables KVR_...), and case texts
// come out of it. The partner tables have a registry of their own, whose
// numbers clash with the program's; every routine here runs with that
// registry in place (PartnerRegistry) and gives the program's back after.

#include <array>
#include <optional>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

#include "data/DBTOOLSRegistry.h"
#include "platform/vb/Variant.h"

class QWidget;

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
// The no-infection entry's number as GetNoInfectionId gives it, or nothing
// when its read was refused (told, without message 2356).
[[nodiscard]] std::optional<qint32> ReadNoInfectionId();
void LoadVersionTexts();
QString GetVersionText(qint16 table, qint16 version);
void OPEXPORTAUS();
// 0 not read yet, 1 operations are written, 2 they are not.
int OperationExportSwitch();
bool SetHygieneFlag(qint16 value);
QString MakePatientKey(const QString &surname, const QString &firstName, double birthDate, qint16 level);
QString CleanText(const vb::Variant &value);

// ---- Catalogue entries ----

// A catalogue look-up: a record number (0 when none or several match), or
// refused by the database (told already), which is no record number.
class [[nodiscard]] CatalogEntry {
public:
    static CatalogEntry refusedRead() { return CatalogEntry(); }
    CatalogEntry(qint32 recid) : m_recid(recid) {}
    bool refused() const { return !m_recid.has_value(); }
    // Only when not refused.
    qint32 recid() const
    {
        Q_ASSERT(!refused());
        return m_recid.value();  // a refused look-up read anyway throws, never gives a number
    }
    bool operator==(const CatalogEntry &) const = default;

private:
    CatalogEntry() = default;
    std::optional<qint32> m_recid;
};

// The record number of the one catalogue row that matches code or
// designation; a missing entry is created (not for diagnoses 6 and OPS
// codes 12). 0 when none or several match; refused when the look-up or the
// creation failed.
CatalogEntry FindCatalogEntry(qint32 table, const QString &code, const QString &designation, qint32 codeKind,
                              qint32 client, qint16 version);
// The new entry's record number; 0 when it could not be made (told).
qint32 CreateCatalogEntry(qint32 table, const QString &codeColumn, const QString &code, const QString &designation,
                          qint32 client);
// Whether another row holds the code; a refused look-up (told) is neither.
enum class [[nodiscard]] CodeUse { Free, InUse, Refused };
CodeUse CodeInUse(qint16 table, const QString &codeColumn, const QString &code, const vb::Variant &recid = vb::Variant(0));

// ---- Admissions ----

// One admission event of the hospital system. Dates are day numbers (0: none).
struct AufnahmeRecord {
    QString AufnahmeNr;
    double AufnahmeDatum = 0;
    double EntlassDatum = 0;
    qint16 Ambulant = 0;
    QString StationCode;
    QString StationBezeich;
    QString FBCode;
    QString FBBezeich;
    QString AufnahmeDiagCode;
    qint16 AufnahmeDiagVersion = 0;
    QString EntlassDiagCode;
    qint16 EntlassDiagVersion = 0;
    // The stay's infection diagnosis; the delete modes hand back the deleted stay's.
    qint32 InfDiag = 0;
    QString Zimmer;
    QString Bett;
    // "S", "V", "T" or "A".
    QString Zugangsart;
};

// Modes: 0 admission, 1 transfer, 2 discharge, 3 ambulant/stationary,
// 4 delete, 5 delete and close the gap, 6 re-open. One transaction per call.
bool SaveAufnahme(qint32 fall, AufnahmeRecord &aufnahme, qint32 mode, qint32 codeKind, qint32 client,
                  bool checkFollowing, bool showMessages);

// ---- Patient merge and admission refresh ----

// The progress display of a refresh of all patients; none until installed.
class RefreshGauge {
public:
    virtual ~RefreshGauge() = default;
    virtual void showText(QWidget *owner, const QString &text) = 0;
    virtual void start(QWidget *owner, const QString &caption, qint32 count) = 0;
    virtual void step(qint32 position) = 0;
    virtual void close(QWidget *owner) = 0;
};
// Not owned; nullptr removes it.
void InstallRefreshGauge(RefreshGauge *gauge);

// Source cases: one case number, or a text of case numbers each followed by ",".
bool MergePatients(qint32 &targetCase, qint32 &client, const vb::Variant &sourceCases, qint16 silent, bool refresh,
                   bool keepClient);
// All patients when case and client are 0 and no list is given, else the
// patients of the list (numbers separated by "," or "|").
bool RefreshAufnahmen(qint32 fall, qint32 client, const vb::Variant &patients = vb::Variant(),
                      QWidget *gaugeOwner = nullptr);

// ---- Operations ----

// One operation of the hospital system; the list fields are separated by Separator.
struct OperationRecord {
    QString Separator = QStringLiteral("|");
    QString AufnahmeNr;
    QString BuchNr;
    double Datum = 0;
    double StartZeit = 0;
    double EndZeit = 0;
    double SchnittZeit = 0;
    double NahtZeit = 0;
    qint16 Dauer = 0;
    qint16 ASA = 0;
    qint16 WundKlasse = 0;
    qint16 Risiko = 0;
    QString StationCode;
    QString StationBezeich;
    QString FBCode;
    QString FBBezeich;
    QString SaalCode;
    QString SaalBezeich;
    QString Info;
    QString OPSCode;
    QString OPSBezeich;
    qint16 OPSVersion = 0;
    QString OPSCodes;
    QString OPSBezeichs;
    QString DiagCode;
    QString DiagBezeich;
    qint16 DiagVersion = 0;
    QString Lokalisation;
    QString DiagCodes;
    QString DiagBezeichs;
    QString DiagLokalisationen;
    QString PersonalCodes;
    QString PersonalNamen;
    QString ImplantatCodes;
    QString ImplantatNamen;
    // Characters 2, 1, 3, 6, 16, 9, 8 and 4 of KLASSE.
    std::array<qint16, 8> Flags{};
    QString OperateurCode;
    QString OperateurName;
    QString AssistentCode;
    QString AssistentName;
};

bool SaveOperation(qint32 fall, OperationRecord &operation, qint32 codeKind, qint32 client, bool showMessages);
// The OP indicator that the rules of the OPS entry give for the case's
// procedures and diagnoses; 0 when none.
qint32 CheckOPRules(qint32 opsKey, const QString &opsKeyExt, qint32 diagnosis, const QString &diagnosisList,
                    qint16 silent);
bool DeleteOperation(qint32 fall, const QString &buchNr, qint32 client, bool showMessages);

// ---- Infection diagnoses ----

bool SaveInfDiag(qint32 fall, const QString &aufnahmeNr, double aufnahmeDatum, const QString &stationCode,
                 const QString &stationBezeich, double datum, qint32 client, qint32 codeKind);
// 1 real diagnosis, -1 only the no-infection row, -2 the count was refused
// (told), else the number of rows.
[[nodiscard]] qint16 CountInfDiag(qint32 &fall, QString &aufnahmeNr, const vb::Variant &unused, qint32 client);
bool DeleteNoInfection(qint32 &fall, QString &aufnahmeNr, const vb::Variant &unused, qint32 client);

// ---- Case texts ----

QString GetInfDiagText(qint32 &fall, double &von, double &bis, const vb::Variant &unused, qint32 client);
QString GetMicrobiologyText(qint32 &fall, bool &ganzerZeitraum, double &von, double &bis, qint16 &tage,
                            qint32 client);
QString GetMRSAText(qint32 &fall, qint32 &mrStatus, double &stichtag, qint32 &client);

// Forgets the cached no-infection number, version texts and export switch
// (they live for the program run; tests start from scratch).
void ResetModuleState();

}  // namespace NorvexHygiene
