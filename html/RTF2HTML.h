#pragma once

// Turns the rich text of a plan text into the HTML fragment that the published
// plan pages place into their cells, and the two plain-text helpers of the
// same module. One conversion at a time: the colour and face tables of a text
// stay for the next text that has none.

#include <QString>
#include <QStringList>

namespace RTF2HTML {

// Options: "+CR" writes CR LF after every line break and closed list item,
// "+F=<n>" gives every font tag the size n, "-FF" writes no font faces.
QString RTFToHTML(const QString &rtfText, const QString &options);

// Plain text with simple layout from an HTML body; `imageTemplate` holds
// "%imgalt" and "%imgsrc" ("" drops images).
QString HtmlToPlain(const QString &html, const QString &imageTemplate);
// A plain German text escaped for HTML (umlauts as entities, CR LF as <BR>).
QString PlainToHtml(const QString &text);
QString ReplaceEveryNoCase(const QString &text, const QString &find, const QString &replacement);
// The pieces between delimiters; a delimiter inside double quotes does not split.
QStringList SplitTagAttributes(const QString &text, QChar delimiter);
QString Unquote(const QString &text);

// Text helpers of the converter, public for their own tests.
QString TrimCrLf(const QString &text);
QString ExtractGroup(QString &text, qsizetype keywordPos);
QString HexCharToHtml(const QString &hexDigits);
bool IsDigitChar(QChar c);
QString ReplaceEvery(const QString &text, const QString &find, const QString &replacement);
// Skips leading blanks; a control word or brace is trimmed at both ends,
// other text loses one leading blank and its trailing blanks.
QString TrimWord(const QString &word);

// Diagnostics and stack operations that the conversion itself does not use.
QString DumpStacks(const QString &word);
bool InStackBeg(const QString &openingTag);
void StackToPending();
QString StackPop();
void MarkAllOpened();
QString KillDownTo(const QString &tag);
void StackSetBeg(const QString &tag, const QString &opening);

}  // namespace RTF2HTML

namespace MeravoBAS {
// "~~~" in `rtf` becomes an apostrophe (in place); returns the converted
// fragment. `flag` has no effect.
QString RTFToHTMLText(QString &rtf, bool flag, const QString &options);
}  // namespace MeravoBAS
