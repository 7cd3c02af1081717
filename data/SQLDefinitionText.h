#pragma once

// Small text helpers shared by the statement builder's source files.

#include <functional>

#include <QString>
#include <QStringView>

#include "platform/vb/Variant.h"

namespace sqltext {

// A table argument that names a registry number: a number, or a text that
// reads as one. Empty and blank texts do not.
bool isNumber(const vb::Variant &v);
qint16 tableNumber(const vb::Variant &v);  // 0 for a text
// The registry name of a number, else the text as given.
QString tableName(const vb::Variant &v);

// Position of `what` at or after `from` that lies outside quoted text ('...'
// or "..."); `from` must itself lie outside. -1 when there is none.
qsizetype findUnquoted(const QString &text, QStringView what, qsizetype from = 0,
                       Qt::CaseSensitivity cs = Qt::CaseSensitive);
// Length of the quoted text starting at `start` (an apostrophe or double
// quote), closing quote included; doubled quotes stay inside.
qsizetype quotedLength(QStringView text, qsizetype start);
// Whether the word before `pos` (blanks skipped) is `word`, without regard to case.
bool wordBefore(QStringView text, qsizetype pos, QStringView word);

// Each span from `start` (outside quoted text) to the next `end` replaced by
// what `f` makes of the text between them; a start without end stops.
QString replaceMarked(const QString &text, const QString &start, const QString &end,
                      const std::function<QString(const QString &inner)> &f);

// A plain decimal number: optional sign, digits, optional fraction with ".".
bool isPlainNumber(QStringView text);

}  // namespace sqltext
