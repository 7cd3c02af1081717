/*
 * Turns a character code into its bare HTML entity name by a direct table lookup, with a null
 * pointer for codes outside the table.
 */
#pragma once

// HTML 4 entity names of the ISO 8859-1 characters 160 to 255.

namespace RTF2HTML {

inline const char *Latin1EntityName(int code)
{
    // The order is the rule: entry i belongs to code 160 + i, so a name added or moved shifts
    // those after it. The names carry no ampersand or semicolon.
    static const char *const names[96] = {
        "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
        "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
        "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
        "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
        "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
        "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
        "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
        "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
        "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
        "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
    // 233 gives index 73, "eacute". Callers must check for null before using the result as a
    // string.
    return code >= 160 && code <= 255 ? names[code - 160] : nullptr;
}

}  // namespace RTF2HTML
