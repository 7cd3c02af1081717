#pragma once

// The settings table: program-wide cells of any value, addressed by a fixed
// index. A cell that was never written is Empty and so reads as False, 0 and "".

#include <functional>

#include <QtGlobal>

#include "platform/vb/Variant.h"

namespace VBTools {

// Indices of the cells in use. The meaning of a cell is the same everywhere.
enum GlobalValueIndex : qint16 {
    GVSupervisor = 1,
    GVWartungRecht2 = 2,
    GVBearbeitenKopie = 3,
    GVWartungRecht4 = 4,
    GVBezeichnungGross = 5,
    GVLoeschAbfrage = 6,
    GVDruckbest = 7,
    GVWartungRecht8 = 8,
    GVWartungWert9 = 9,
    GVWartungWert10 = 10,
    GVBearbeiten = 11,
    GVLayout = 12,
    GVSuchtabFarbe = 25,
    GVWartungSupervisor = 28,
    GVFormModus = 38,
    GVImportExportCodes = 65,
    GVProduktID = 66,
    GVClientID = 82,
    GVClientName = 83,
    GVExportCodeText = 94,
    GVImportCodeText = 95,
    GVKLCodeText = 96,
    GVImportLinkZeigenP2 = 98,
    GVUngueltigZeigenP1 = 99,
    GVImportLinkZeigenP1 = 100,
    GVUngueltigZeigenP2 = 103,
    GVCodesAutoFuellen = 107,
    GVEdition = 108,
    GVDruckAufrufer = 109,
    GVCopyrightFont = 110,
    GVCopyrightFont1 = 111,
    GVCopyrightFont2 = 112,
    GVCopyrightFont3 = 113,
    GVAutoCodeVerg = 114,
    GVHygieneplan = 115,
    GVDesinfektionsplan = 116,
    GVProtokolliste = 117,
    GVAushang = 118,
    GVCopyrightX = 119,
    GVCopyrightX1 = 120,
    GVCopyrightX2 = 121,
    GVCopyrightX3 = 122,
    GVCopyrightY = 123,
    GVCopyrightY1 = 124,
    GVCopyrightY2 = 125,
    GVCopyrightY3 = 126,
    GVTrennerDesinfektKonzentration = 127,
    GVTrennerDesinfektDesinfekt = 128,
    GVTrennerObjekte = 129,
    GVTrennerWann = 130,
    GVTrennerPersonal = 131,
    GVSuchtabUnsichtbar = 132,
    GVLeerZeilenWeg = 133,
    GVMultiClient = 134,
    GVAlteVariablen = 135,
    GVDoppelt = 136,
    GVBereichFilter = 137,
    GVNoLCase = 138,
    GVSetHTMLAnkermarke = 139,
    GVUngueltigZeigenP3 = 276,
    GVImportLinkZeigenP3 = 277,
    GVUngueltigFilterP3 = 308,
    GVVorschauExtern = 331,
    GVServerFilter13 = 342,
    GVTypFilterP3 = 357,
    GVServerFilter5 = 358,
};

// A live source for a bound cell: reading the cell calls it.
using GlobalValueSource = std::function<vb::Variant()>;

// Creates the table with cells 0 to count, all Empty; earlier content and
// every binding are dropped.
void InitGlobalValues(qint16 count);

// Stores a copy of the value; a binding of the cell is replaced.
void SetGlobalValue(qint16 index, const vb::Variant &value);
// Binds the cell to a live variable: reads give the source's current value
// until the next SetGlobalValue on the cell.
void SetGlobalValue(qint16 index, GlobalValueSource source);

// A copy of the cell's value (through a binding, the current value); Empty when
// never set. An index outside the table reads Empty and is not stored.
vb::Variant GetGlobalValue(qint16 index);

// Binds cell 28 to the logged-in user's maintenance-supervisor flag.
void BindMaintenanceSupervisor();

}  // namespace VBTools
