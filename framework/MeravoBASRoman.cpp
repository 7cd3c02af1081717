/*
 * Writes a number in Roman numerals by greedy subtraction from a descending table.
 */
#include "framework/MeravoBAS.h"

namespace MeravoBAS {

QString ToRoemisch(qint32 number)
{
    static const struct {
        qint32 value;
        const char *letters;
    } steps[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                 {40, "XL"},  {10, "X"},   {9, "IX"},   {5, "V"},    {4, "IV"},   {1, "I"}};
    QString out;
    // 1994 gives M, CM, XC and IV; zero and negative numbers give an empty string.
    for (const auto &step : steps)
        while (number >= step.value) {
            out += QLatin1String(step.letters);
            number -= step.value;
        }
    return out;
}

}  // namespace MeravoBAS
