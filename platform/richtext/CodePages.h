#pragma once

// Code pages of RTF text: the document's \ansicpg, a font's \fcharset or \cpg.

#include <QByteArray>
#include <QString>

namespace richtext {

constexpr int CodePageAnsi = 1252;

// The code page that a font's \fcharset number stands for; 0 when the
// character set is the document's own (ANSI, default, and the symbol set,
// whose bytes pass as they are).
int codePageOfCharset(int charset);

// Decodes bytes of a code page. Windows-1252 is decoded by table; other code
// pages through the toolkit's converters; an unknown one reads as 1252.
QString decodeCodePage(const QByteArray &bytes, int codePage);

// The character of one Windows-1252 byte.
char16_t windows1252Char(unsigned char byte);
// The Windows-1252 byte of a character; -1 when the code page lacks it.
int windows1252Byte(char16_t c);

}  // namespace richtext
