#pragma once

// A field the user types into, then its window goes behind a box or another
// window and comes to the front again: what the next keys make of its text.
// Entering a field may select its text; coming back to it must not, or the
// next key replaces what was typed.

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace testsupport {

inline QString typedAcrossWindowReturn(QWidget *field, const QString &before, const QString &after)
{
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, before);
    for (const QEvent::Type type : {QEvent::FocusOut, QEvent::FocusIn}) {
        QFocusEvent event(type, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(field, &event);
    }
    // Some fields select their text a moment after they get the focus.
    QApplication::processEvents();
    QTest::keyClicks(field, after);
    if (auto *line = qobject_cast<QLineEdit *>(field))
        return line->text();
    if (auto *text = qobject_cast<QPlainTextEdit *>(field))
        return text->toPlainText();
    return QStringLiteral("<not a text field>");
}

}  // namespace testsupport
