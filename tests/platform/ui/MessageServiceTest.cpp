/*
 * Checks message boxes from their style number to the answer that comes back. A style is the sum
 * of a symbol, a button set and a default button; the scripted tests queue answers, call show()
 * and read back what was recorded, while the two QtMessageBoxes tests compare or answer real
 * QMessageBox objects. The code under test is reached mainly through instance(), and testsupport
 * holds the matching records, so answers have to be queued before the show() that takes them. The
 * closing test checks that a program end is recorded in the same manner.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "platform/ui/ExitService.h"
#include "platform/ui/MessageService.h"
#include "tests/support/RealBoxes.h"
#include "tests/support/TestSupport.h"

using namespace ui;

TEST(ScriptedMessages, OkOnlyBoxAnswersItselfAndIsRecorded)
{
    // No answer is queued, because a box with only OK leaves nothing to choose. Its style is
    // expected back as plain Information: a bare symbol already means a box with just OK.
    const int answer = MessageService::instance().show("Gespeichert", "Meravo", Information + OkOnly);
    EXPECT_EQ(answer, AnswerOk);
    ASSERT_EQ(testsupport::messages().shown().size(), 1);
    EXPECT_EQ(testsupport::messages().shown().at(0).text, QString("Gespeichert"));
    EXPECT_EQ(testsupport::messages().shown().at(0).style, Information);
}

TEST(ScriptedMessages, QuestionTakesTheScriptedAnswersInOrder)
{
    // Answers are taken first in, first out. Yes and No differ so that a swapped order would show,
    // and the empty queue at the end proves that each question used up one answer.
    testsupport::messages().answerNext(AnswerYes);
    testsupport::messages().answerNext(AnswerNo);
    EXPECT_EQ(MessageService::instance().show("a?", "t", Question + YesNo), AnswerYes);
    EXPECT_EQ(MessageService::instance().show("b?", "t", Question + YesNo + DefaultButton2), AnswerNo);
    EXPECT_EQ(testsupport::messages().pendingAnswers(), 0);
}

TEST(ScriptedMessages, UnscriptedQuestionIsReportedAndCancelled)
{
    // A service of its own lets the test watch onUnscripted; an unscripted question on the shared
    // one counts as a test failure, as the next test shows.
    ScriptedMessageService local;
    QString reported;
    local.onUnscripted = [&](const QString &text, int) { reported = text; };
    // The expected answer is Cancel where the box has that button. Yes/No has none, so No stands
    // in for it, and Abort does so for Abort/Retry/Ignore.
    struct Case {
        int style;
        int expected;
    } cases[] = {
        {Question + YesNo, AnswerNo},
        {Question + YesNoCancel, AnswerCancel},
        {Exclamation + OkCancel, AnswerCancel},
        {Critical + RetryCancel, AnswerCancel},
        {Critical + AbortRetryIgnore, AnswerAbort},
    };
    for (const Case &c : cases) {
        // The same text is asked in every case, so without this a report left from the case before
        // would pass for a new one.
        reported.clear();
        EXPECT_EQ(local.show("Frage", "t", c.style), c.expected) << c.style;
        EXPECT_EQ(reported, QString("Frage"));
    }
}

TEST(ScriptedMessages, TestMainFailsTheTestOnAnUnscriptedQuestion)
{
    // The macro catches the failure raised inside it and passes only if there is exactly one,
    // non-fatal, with this wording in its message.
    EXPECT_NONFATAL_FAILURE(MessageService::instance().show("Löschen?", "t", Question + YesNo),
                            "no scripted answer");
}

TEST(StyleParts, SplitSymbolButtonsAndDefault)
{
    const int style = Question + YesNoCancel + DefaultButton3;
    EXPECT_EQ(symbolOf(style), Question);
    EXPECT_EQ(buttonsOf(style), YesNoCancel);
    EXPECT_EQ(defaultOf(style), DefaultButton3);
}

TEST(QtMessageBoxes, TakeSymbolButtonsAndDefaultFromTheStyle)
{
    // The default button is counted in the order of the button set: the second of Yes/No/Cancel is
    // No, the second of Retry/Cancel is Cancel. A style without a default part takes the first
    // button, and one without a symbol has no icon.
    const struct {
        int style;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
    } cases[] = {
        {Question + YesNoCancel + DefaultButton2, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No},
        {Critical + OkOnly, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok},
        {Exclamation + RetryCancel + DefaultButton2, QMessageBox::Warning, QMessageBox::Retry | QMessageBox::Cancel,
         QMessageBox::Cancel},
        {AbortRetryIgnore, QMessageBox::NoIcon, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore,
         QMessageBox::Abort},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.style);
        // The caller owns the box that makeBox() returns; here it goes at the end of each pass.
        const std::unique_ptr<QMessageBox> box(
            QtMessageService::makeBox(QStringLiteral("Text"), QStringLiteral("Titel"), c.style));
        EXPECT_EQ(box->text(), QStringLiteral("Text"));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Titel"));
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(box->standardButtons(), c.buttons);
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->standardButton(box->defaultButton()), c.defaultButton);
    }
}

// A box belongs to the window that was active when it came up; when it
// closes, that window is active again and the keys go to its field.
TEST(QtMessageBoxes, BelongToTheAskingWindowAndGiveTheKeysBackToItsField)
{
    // A second visible window makes the owner check below mean something: a box could otherwise
    // hardly belong to the wrong one.
    QWidget other;
    other.show();
    QWidget form;
    auto *first = new QLineEdit(&form);
    // The field under test is the second one, so that a focus falling back to the form's first
    // field would be noticed.
    auto *field = new QLineEdit(&form);
    form.move(200, 200);
    form.show();
    form.activateWindow();
    // The window system activates a window some time after the request, so the test has to wait
    // before it relies on the focus.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }, 5000));
    field->setFocus();
    {
        testsupport::RealBoxes boxes;
        EXPECT_EQ(MessageService::instance().show("Gespeichert", "Meravo", Information), AnswerOk);
        // Only the question needs an answer queued; the OK box before it is answered without one.
        boxes.answerNext(QMessageBox::No);
        EXPECT_EQ(MessageService::instance().show("Speichern?", "Meravo", Question + YesNoCancel), AnswerNo);
        ASSERT_EQ(boxes.seen().size(), 2);
        for (const auto &seen : boxes.seen())
            EXPECT_EQ(seen.owner, &form) << seen.text.toStdString();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }, 5000));
    EXPECT_TRUE(field->hasFocus());
    // With no widget named, Qt Test sends the keys to whatever has the focus, so the text lands
    // where a user's typing would.
    QTest::keyClicks(static_cast<QWidget *>(nullptr), QStringLiteral("abc"));
    EXPECT_EQ(field->text(), QStringLiteral("abc"));
    EXPECT_TRUE(first->text().isEmpty());
}

TEST(ExitRequests, AreRecordedInsteadOfEndingTheRunner)
{
    // The code is not 0, so a recorded value can be told from a plain default.
    ExitService::instance().exitProgram(3);
    EXPECT_TRUE(testsupport::exitRequests().requested());
    EXPECT_EQ(testsupport::exitRequests().code(), 3);
}
