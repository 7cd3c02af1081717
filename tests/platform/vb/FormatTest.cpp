/*
 * Runs tables of value, pattern and expected text through Format(), one table for each family of
 * patterns. The pattern decides how a value is read: a date under a number pattern shows its day
 * number, a number under a date pattern is taken as one, and a text is converted first where it
 * can be. Signs, separators and names come from the current locale, German unless a test sets
 * English for its scope. The rows share one constant time stamp, so the date tables can be
 * compared with each other.
 */
#include <gtest/gtest.h>

#include "tests/platform/vb/Printing.h"

#include "platform/vb/Dates.h"
#include "platform/vb/Format.h"
#include "platform/vb/Locale.h"

using namespace vb;

namespace {

// A Variant lets one table mix numbers, texts, booleans, dates, Empty and Null. In the patterns a
// doubled backslash is a single one for Format(), which prints the character after it as it
// stands.
struct Case {
    Variant value;
    const char *pattern;
    const char *expected;
};

// A failed row doesn't stop the others. Since all rows fail at the same place in the code, the
// message has to carry the value and the pattern.
void expectAll(const std::initializer_list<Case> &cases)
{
    for (const Case &c : cases) {
        // Both strings are decoded as UTF-8 because some rows hold characters outside ASCII, such
        // as the euro sign.
        EXPECT_EQ(Format(c.value, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.expected))
            << "Format(" << c.value.toString().toStdString() << ", \"" << c.pattern << "\")";
    }
}

// 31.12.2020 14:05:09, a Thursday.
const Variant kStamp = Variant::date(44196 + (14 * 3600 + 5 * 60 + 9) / 86400.0);

}  // namespace

TEST(VbFormat, NumberPatternsOfTheProgram)
{
    // "0" forces a digit and "#" shows one only if the number has it. In a pattern the point is
    // always the decimal sign and the comma the grouping; the locale then replaces them, so
    // "#,##0" turns 1234567 into 1.234.567. An escaped comma is plain text and groups nothing.
    expectAll({
        {12, "0000", "0012"},
        {12345, "0000", "12345"},  // more digits than places are all shown
        {12, "000000\\|", "000012|"},
        {12, "0000\\", "0012\\"},  // a trailing backslash stands for itself
        {7, "0000~", "0007~"},
        {5, "000", "005"},
        {5, "00000", "00005"},
        {12.6, "0", "13"},
        {2.5, "0", "3"},  // half away from zero, unlike CInt
        {-2.5, "0", "-3"},
        {1200.4, "0\\,", "1200,"},
        {1234567, "#,##0", "1.234.567"},
        {999, "#,##0", "999"},
        {0, "#,##0", "0"},
        {5, "##0", "5"},
        {1000, "#,###.00", "1.000,00"},
        {1, "0.00", "1,00"},
        {2.675, "0.00", "2,68"},  // decided on 15 significant digits, not on the binary value
        {1.005, "0.00", "1,01"},
        {0.125, "0.00", "0,13"},
        {46037.5000115741, "00000.0000000000", "46037,5000115741"},
        {2, "00", "02"},
    });
}

TEST(VbFormat, NumberPlaceholdersAndSections)
{
    // Sections split by ";" serve positive, negative, zero and Null values in that order. A
    // negative section brings its own sign, so -5 under "0;(0)" is (5) without a minus. Digits
    // fill the places from the right, around any text between them: 1234 under "00-00" is 12-34.
    // Two closing commas divide by a million, and "%" multiplies by 100. Rounding may shift an
    // exponent: 9.999 becomes 10.00 and is written 1,00E+01.
    expectAll({
        {5, "#.##", "5,"},  // the decimal sign stays, as the runtime writes it
        {0.5, "#.##", ",5"},
        {0, "#", ""},
        {1.5, "0.0#", "1,5"},
        {1.555, "0.0#", "1,56"},
        {0.05, "0.0#", "0,05"},
        {1234, "00-00", "12-34"},
        {1234567, "#,##0,", "1.235"},  // a comma after the last place divides by 1000
        {1234567890, "0,,", "1235"},
        {0.256, "0.00%", "25,60%"},
        {0.001234, "0.00E+00", "1,23E-03"},
        {123456, "0.00e+00", "1,23e+05"},
        {123456, "0.00E-00", "1,23E05"},
        {9.999, "0.00E+00", "1,00E+01"},
        {0, "0.00E+00", "0,00E+00"},
        {1e20, "0", "100000000000000000000"},
        {12, "\"Nr. \"0", "Nr. 12"},
        {12, "0 \\S\\t\\k", "12 Stk"},
        {-5, "0;(0)", "(5)"},
        {5, "0;(0)", "5"},
        {0, "0;(0);\\N\\u\\l\\l", "Null"},
        {-5, "0;;\\z", "-5"},  // an empty section falls back to the first
        {0, "0;;\\z", "z"},
        {Variant::null(), "0;0;0;\\n\\i\\x", "nix"},
        {Variant::null(), "0", ""},
        {-0.4, "0", "0"},  // no "-0"
        {-0.004, "0.00", "0,00"},
        {Variant(), "0000", "0000"},  // Empty formats as 0
        {"12", "0000", "0012"},
        {"1,5", "0.00", "1,50"},
        {"abc", "0000", "abc"},  // a text that is no number stays
        {true, "0", "-1"},
        {Variant::date(44196.5), "0.00", "44196,50"},
    });
}

TEST(VbFormat, NamedNumberFormats)
{
    // Names are matched without regard to case. The yes/no kinds treat 0 as no and other numbers,
    // 1 as well as -1, as yes; a text that is no number passes through unchanged.
    expectAll({
        {1234.5, "Standard", "1.234,50"},
        {1234.5, "Fixed", "1234,50"},
        {-1234.5, "Currency", "-1.234,50 €"},
        {0.256, "Percent", "25,60%"},
        {0.001234, "Scientific", "1,23E-03"},
        {1.5, "General Number", "1,5"},
        {1, "Yes/No", "Ja"},
        {0, "yes/no", "Nein"},
        {-1, "True/False", "Wahr"},
        {1, "On/Off", "Ein"},
        {"x", "Yes/No", "x"},
    });
}

TEST(VbFormat, NumbersInTheEnglishLocale)
{
    // The locale works on both sides: it sets the signs written and the way a text is read, so
    // "1,234.5" is 1234.5 here. Negative amounts of money stand in brackets instead of taking a
    // minus.
    ScopedLocale english(Locale::english());
    expectAll({
        {1234.5, "#,##0.00", "1,234.50"},
        {-1234.5, "Currency", "($1,234.50)"},
        {"1,234.5", "0.0", "1234.5"},
    });
}

TEST(VbFormat, DatePatternsOfTheProgram)
{
    // Capital and small letters mean the same. An escaped "/" or ":" is printed as it stands,
    // which keeps texts like #12/31/2020 14:05:09# free of the locale's separators. An escaped
    // blank at the end is kept as well.
    expectAll({
        {kStamp, "dd.mm.yyyy", "31.12.2020"},
        {kStamp, "DD.MM.YYYY", "31.12.2020"},
        {kStamp, "hh:nn", "14:05"},
        {kStamp, "HH:NN", "14:05"},
        {kStamp, "hh:nn:ss", "14:05:09"},
        {kStamp, "dd.mm.yyyy hh:nn", "31.12.2020 14:05"},
        {kStamp, "yyyy", "2020"},
        {kStamp, "mm", "12"},
        {kStamp, "dd.mm.yy", "31.12.20"},
        {kStamp, "MMMM YYYY", "Dezember 2020"},
        {kStamp, "DD.MMM.YYYY HH:NN", "31.Dez.2020 14:05"},
        {kStamp, "YYYY\\ ", "2020 "},
        {kStamp, "YYYY\\-MM MMMM\\ ", "2020-12 Dezember "},
        {kStamp, "MMMM\\ YYYY", "Dezember 2020"},
        {kStamp, "\\#mm\\/dd\\/yyyy HH\\:NN\\:SS\\#", "#12/31/2020 14:05:09#"},
        {kStamp, "yyyy\\/mm\\/dd HH\\:NN\\:SS", "2020/12/31 14:05:09"},
        {kStamp, "dd.mm.yyyy HH:NN:SS", "31.12.2020 14:05:09"},
        {kStamp, "YYYY-MM-DD HH:NN:SS", "2020-12-31 14:05:09"},
        {kStamp, "NN:SS", "05:09"},
        {kStamp, "DDMMYYYY", "31122020"},
        {kStamp, "DD.MM\\ ", "31.12 "},
        {kStamp, "Short Date", "31.12.2020"},
        {kStamp, "Long Date", "Donnerstag, 31. Dezember 2020"},
        {kStamp, "General Date", "31.12.2020 14:05:09"},
        {kStamp, "Long Time", "14:05:09"},
        {kStamp, "Short Time", "14:05"},
        {kStamp, "ddd", "Do"},
        {kStamp, "dddd", "Donnerstag"},
        {kStamp, "mmmm", "Dezember"},
        {kStamp, "mmm", "Dez"},
    });
}

TEST(VbFormat, DateTokens)
{
    // The length of a run picks the token: one or two "d" give the day, three or four its name,
    // five the short date and six the long one. "mm" is the month unless it follows an hour or
    // comes before seconds. An AM/PM mark switches the hour to twelve, so 14 becomes 02 and
    // midnight becomes 12, even though the mark stands after the hour.
    expectAll({
        {kStamp, "mm/dd/yyyy", "12.31.2020"},  // "/" is the locale's date separator
        {kStamp, "hh:mm", "14:05"},            // m after h is the minute
        {kStamp, "mm:ss", "05:09"},            // and before s
        {kStamp, "h:n:s", "14:5:9"},
        {kStamp, "d.m.yy", "31.12.20"},
        {kStamp, "q", "4"},
        {kStamp, "y", "366"},
        {kStamp, "w", "5"},
        {kStamp, "ww", "53"},
        {kStamp, "hh:nn AM/PM", "02:05 PM"},
        {kStamp, "h am/pm", "2 pm"},
        {kStamp, "h A/P", "2 P"},
        {kStamp, "c", "31.12.2020 14:05:09"},
        {kStamp, "ddddd", "31.12.2020"},
        {kStamp, "dddddd", "Donnerstag, 31. Dezember 2020"},
        {kStamp, "ttttt", "14:05:09"},
        {kStamp, "\\T\\a\\g d", "Tag 31"},
        {kStamp, "\"Tag\" d", "Tag 31"},
        {Variant::date(0.25), "hh:nn AM/PM", "06:00 AM"},
        {Variant::date(0.5), "h AM/PM", "12 PM"},
        {Variant::date(0), "h AM/PM", "12 AM"},
        {Variant::date(0), "dd.mm.yyyy", "30.12.1899"},
        {Variant::date(-1.25), "dd.mm.yyyy hh:nn", "29.12.1899 06:00"},
        {Variant(44196), "dd.mm.yyyy", "31.12.2020"},  // a number is a day number
        {"31.12.2020", "yyyy", "2020"},
        {"x", "yyyy", "x"},
        {Variant::null(), "dd.mm.yyyy", ""},
        {Variant(), "dd.mm.yyyy", "30.12.1899"},
    });
}

TEST(VbFormat, GeneralDateShowsWhatIsThere)
{
    // A zero part is left out: midnight hides the time and day 0 hides the date. When both are
    // zero the time is shown, so the result isn't empty.
    expectAll({
        {Variant::date(44196), "General Date", "31.12.2020"},
        {Variant::date(0.5), "General Date", "12:00:00"},
        {Variant::date(0), "General Date", "00:00:00"},
        {kStamp, "", "31.12.2020 14:05:09"},
        {"31.12.2020 14:05", "General Date", "31.12.2020 14:05:00"},
    });
    EXPECT_EQ(DateToText(44196.75), QString("31.12.2020 18:00:00"));
}

TEST(VbFormat, DatesInTheEnglishLocale)
{
    // Named formats change their order with the locale, but a written pattern keeps its own:
    // "dd/mm/yyyy" still puts the day first and takes only the separator from English.
    ScopedLocale english(Locale::english());
    expectAll({
        {kStamp, "Short Date", "12/31/2020"},
        {kStamp, "Long Date", "Thursday, December 31, 2020"},
        {kStamp, "Long Time", "2:05:09 PM"},
        {kStamp, "Medium Time", "02:05 PM"},
        {kStamp, "dd/mm/yyyy", "31/12/2020"},
        {kStamp, "ddd mmm", "Thu Dec"},
    });
}

TEST(VbFormat, TextPatterns)
{
    // "@" prints a blank where a character is missing, "&" prints nothing. Places fill from the
    // right, so blanks come first; "!" fills from the left. Characters beyond the places are kept,
    // ahead of any closing text: "abcdef" under "!@@@-" gives abcdef-. A second section serves
    // both the empty text and Null.
    expectAll({
        {"abc", "@", "abc"},
        {"abc", "@@@@@", "  abc"},
        {"abc", "!@@@@@", "abc  "},
        {"abc", "&&&&&", "abc"},
        {"abc", ">", "ABC"},
        {"straße", ">", "STRAßE"},
        {"ABC", "<", "abc"},
        {"12", "(@@@)", "( 12)"},
        {"abcdef", "@@@", "abcdef"},
        {"abcdef", "!@@@-", "abcdef-"},
        {12, "@@@@", "  12"},
        {"", "@;\\l\\e\\e\\r", "leer"},
        {Variant::null(), "@;\\l\\e\\e\\r", "leer"},
    });
}

TEST(VbFormat, NoPatternGivesCStr)
{
    // Without a pattern the value is just turned into text. The decimal comma still follows the
    // locale, but a boolean reads True, not the Wahr of the named format, and Empty gives an empty
    // text where a number pattern would show 0.
    expectAll({
        {12, "", "12"},
        {1.5, "", "1,5"},
        {Variant::null(), "", ""},
        {Variant(), "", ""},
        {true, "", "True"},
        {"text", "", "text"},
    });
}
