#pragma once

// The progress gauge of long operations: one window (Gauger) at a time,
// either a tacho whose needle sweeps a half circle while the caller counts
// its records, or a text box with a message.
//
// A caller runs GaugeStart once, GaugeStep once per record (ending its loop
// when it returns false) and GaugeClose at the end, also after a break; or
// GaugeShowText (again for every new message) and GaugeClose. The owner form
// is disabled meanwhile (a hidden one is never shown or enabled by the
// gauge), and every step lets window events run so that the
// break button and repaints work.

#include <QString>
#include <QtGlobal>

#include "platform/vb/Variant.h"

class Gauger;
class QWidget;

namespace GAUGE {

// Shows the tacho: the owner is disabled, the needle starts at
// startPosition, and the needle moves once every 2^k records, k the smallest
// number (at most 8) that brings the record count down to 120 moves or fewer.
// Without breakAllowed the break button is disabled.
void GaugeStart(QWidget *owner, const QString &caption, qint32 startPosition, qint32 recordCount,
                bool breakAllowed);
// Counts one record: window events run, and on every step-size-th call the
// needle, the elapsed time and the record number are updated. False once the
// user has pressed break; true when no gauge is shown.
bool GaugeStep(qint32 recordNumber);
// Ends the gauge or text box: a tacho's needle first runs on to the end
// unless the user breaks; the owner, when given, is enabled and shown, but
// one that was hidden when the gauge disabled it only gets back the state it
// had and stays hidden.
void GaugeClose(QWidget *owner = nullptr);
// Shows the message (a text as it stands, a number as that message with
// <VAR> filled by replacement when given) in the text box; a shown gauge is
// closed first and the owner disabled.
void GaugeShowText(QWidget *owner, const vb::Variant &message, const QString &caption,
                   const QString &replacement = QString());
// While a gauge is shown: the text box shows the trimmed text, or the
// message of a number.
void SetGaugeText(const vb::Variant &text);

// While a gauge is shown, the break result kept by the last close of a tacho;
// otherwise false.
bool GaugeUserBreak();
void GaugeHide();
void SetGaugeBreakCaption(const QString &caption);

// The module's state, for diagnosis.
struct State {
    bool active = false;
    bool breakResult = false;
    qint32 position = 0;
    qint32 maximum = 100;
    qint32 stepSize = 1;
    qint32 countdown = 1;
};
State GaugeState();
// The shown window; nullptr when none.
Gauger *GaugeWindow();
// The window the shown gauge disabled; nullptr when none.
QWidget *GaugeOwner();

}  // namespace GAUGE
