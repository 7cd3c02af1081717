#pragma once

// One record of the table registry: what a table number stands for. Database
// tables carry their physical name, logical name and column prefix; print and
// HTML objects carry a descriptive name, a short code for their layout files
// and the feature mask that decides in which lists they are offered.

#include <QString>
#include <QtGlobal>

struct TabellenDef {
    QString TabName;       // physical table name, or the name of a print/HTML object
    QString UsageMask;     // 250 x "0"/"1" (DBTOOLS::MakeFlagString); "0" or "" carry no feature
    qint16 TabFlags = 0;
    QString IDName;        // logical name written in SQL texts instead of TabName
    QString Prefix;        // column prefix ("BA_"); empty for print objects
    QString KurzCode;      // first letters of the entry's layout files
    QString Reserve1;
    QString Caption;       // shown in lists; an entry without caption is never listed
    qint16 ExtNr = 0;      // number of the table in an external system
    bool IsSQLTable = false;
    QString SprachFelder;  // language field lists, "|" between groups
    QString SpaltenListe;  // sort orders offered when printing, "|"-separated
    bool AutoRecid = false;  // key comes from a server sequence (Oracle)
    QString Reserve2;

    bool operator==(const TabellenDef &) const = default;
};
