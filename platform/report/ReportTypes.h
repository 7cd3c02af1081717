#pragma once

// Numbers shared by the report engine and its callers: value types, results,
// print modes and layout kinds.

#include <QtGlobal>

#include <functional>

namespace report {

// Value types of variables and fields.
inline constexpr qint32 TypeText = 0x10000000;
inline constexpr qint32 TypeRtf = 0x1000000;
inline constexpr qint32 TypeDate = 0x4000000;
inline constexpr qint32 TypeNumber = 0x8000000;
inline constexpr qint32 TypeBoolean = 0x2000000;
inline constexpr qint32 TypeDrawing = 0x20000000;
inline constexpr qint32 TypeBarcode = 0x40000000;
inline constexpr qint32 TypeFooterFlag = 0x00008000;

// Results of the engine's calls.
inline constexpr qint32 Ok = 0;
inline constexpr qint32 ErrGeneric = -1;
inline constexpr qint32 ErrNoPrinter = -11;
inline constexpr qint32 ErrNoJob = -13;
inline constexpr qint32 ErrExpression = -17;
inline constexpr qint32 ErrNotPrinting = -19;
inline constexpr qint32 ErrLayoutDamaged = -23;
inline constexpr qint32 ErrObjectNotFound = -27;
inline constexpr qint32 ErrExport = -1005;
inline constexpr qint32 UserAbort = -99;
// A line call while a line broken off by a cancel or a failed page is still
// unfinished: refused, so that no text of it is lost without a word.
inline constexpr qint32 ErrLineUnfinished = -31;

// Print modes of a start.
inline constexpr qint32 ModePrinter = 256;
inline constexpr qint32 ModePreview = 512;

// Flags of a print end: a discarded print writes, prints and asks nothing
// (a print that was only started to choose its output).
inline constexpr qint32 PrintEndDiscard = 1;

// The output targets the engine writes: printer, preview and PDF file. The
// allowed formats (job option string 18) name the ones a print may use.
inline constexpr qint32 OptionAllowedFormats = 18;

// Layout kinds.
inline constexpr qint32 KindLabel = 1;
inline constexpr qint32 KindList = 2;
inline constexpr qint32 KindCard = 3;

// The pages of one printed line, as their page-number field shows them: where
// the line began and where it ended.
struct LinePages {
    qint32 first = 0;
    qint32 last = 0;
};

// Called with the page's number on each page that a line call opens, before
// the page's objects are drawn: the caller's page variables for that page.
using NewPageHook = std::function<void(qint32 page)>;

// Units: 1/1000 mm.
inline constexpr double UnitsPerInch = 25400.0;
inline constexpr double UnitsPerPoint = UnitsPerInch / 72.0;

}  // namespace report
