#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <utility>

#include "framework/HandlerWait.h"
#include "framework/Targets.h"
#include "framework/UnsavedWork.h"
#include "platform/ui/EventPump.h"
#include "tests/framework/FrameworkFixture.h"

namespace {

class HandlerWaitTest : public FrameworkFixture {
protected:
    QList<Message> messages() const override { return {{framework::MsgSaveBeforeClose, 2}}; }
};

// A form whose Speichern waits for another workstation as the program's
// waits do (window events run), then stores its field unless the wait gave
// up. Closing asks about the typed text.
class WaitingForm : public QWidget, public framework::UnsavedWork {
public:
    WaitingForm() : field(new QLineEdit(this)), save(new QPushButton(QStringLiteral("Speichern"), this))
    {
        setAttribute(Qt::WA_DeleteOnClose);
        field->move(0, 40);
        QObject::connect(save, &QPushButton::clicked, this, [this] { Save(); });
    }
    void Save()
    {
        bool gaveUp = false;
        {
            const framework::HandlerWait hold;
            for (int pass = 0; held && !hold.discarded(); ++pass) {
                if (whileHeld)
                    std::exchange(whileHeld, nullptr)();
                QEventLoop pause;
                QTimer::singleShot(5, &pause, &QEventLoop::quit);
                pause.exec();
            }
            gaveUp = hold.discarded();
        }
        // The form is read after the wait, as a save does.
        if (!gaveUp)
            *stored = field->text();
        changed = gaveUp;
    }
    bool ConfirmClose() override
    {
        return !changed || framework::AskSaveBeforeClose(this, [this] {
                   Save();
                   return !changed;
               });
    }

    QLineEdit *field;
    QPushButton *save;
    bool changed = false;
    bool held = true;
    QString *stored = nullptr;
    std::function<void()> whileHeld;
};

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Windows closed (their close box) while a handler of the form waits: none
// is deleted under the handler; the form's question is answered at once and
// its close follows the handler; "Nein" stores nothing, "Ja" lets the save
// go on, "Abbrechen" keeps the form; another window's close follows the
// handler too (the run owns the program).
TEST_F(HandlerWaitTest, AWindowClosedDuringItsHandlersWaitGoesAfterTheHandlerAsAnswered)
{
    struct Case {
        const char *name;
        int answer;  // 0: the form has nothing unsaved
        QString stored;
        bool formGone;
    };
    const Case cases[] = {
        {"Nein", ui::AnswerNo, QString(), true},
        {"Ja", ui::AnswerYes, QStringLiteral("neu"), true},
        {"Abbrechen", ui::AnswerCancel, QStringLiteral("neu"), false},
        {"nothing unsaved", 0, QStringLiteral("neu"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::messages().clear();
        QString stored;
        QPointer<WaitingForm> form = new WaitingForm;
        form->stored = &stored;
        form->field->setText(QStringLiteral("neu"));
        form->changed = c.answer != 0;
        form->show();
        QPointer<QWidget> other = new QWidget;
        other->setAttribute(Qt::WA_DeleteOnClose);
        other->show();
        bool shownAfterClose = false;
        bool otherShownAfterClose = false;
        form->whileHeld = [&] {
            WaitingForm *f = form;
            if (c.answer != 0)
                testsupport::messages().answerNext(c.answer);
            f->close();
            shownAfterClose = f->isVisible();
            other->close();
            otherShownAfterClose = other && other->isVisible();
            f->held = false;
        };
        QTest::mouseClick(form->save, Qt::LeftButton);
        // Not deleted before the handler has returned.
        ASSERT_FALSE(form.isNull());
        ASSERT_FALSE(other.isNull());
        settle();
        EXPECT_TRUE(shownAfterClose);
        EXPECT_TRUE(otherShownAfterClose);
        EXPECT_TRUE(other.isNull());
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(form.isNull(), c.formGone);
        EXPECT_EQ(boxes().size(), c.answer != 0 ? 1 : 0);
        delete form.data();
    }
}

}  // namespace

namespace {

class OneWaitTest : public FrameworkFixture {
protected:
    QList<Message> messages() const override { return {{9570, 4}}; }
};

// While a handler lets events run through the one pump, a form asked for
// by name is refused with the reason, clicks on another window wait, and a
// layer below pumps through the same wait (its close held); outside a run
// the same request opens the form.
TEST_F(OneWaitTest, ARunOwnsTheProgramWhileItsEventsRun)
{
    framework::Targets &targets = framework::Targets::instance();
    targets.clear();
    int created = 0;
    targets.registerForm(QStringLiteral("Anders"), [&created](QWidget *) {
        ++created;
        auto *w = new QWidget;
        return w;
    });
    QWidget tool;
    tool.show();
    QPushButton other(QStringLiteral("Anders"));
    int clicked = 0;
    QObject::connect(&other, &QPushButton::clicked, [&clicked] { ++clicked; });
    other.show();
    bool inRun = false;
    bool toolShownAfterClose = false;
    QTimer::singleShot(0, [&] {
        inRun = framework::RunUnderWay();
        EXPECT_EQ(targets.open(QStringLiteral("Anders"), nullptr), nullptr);
        QTest::mouseClick(&other, Qt::LeftButton);
        tool.close();
        toolShownAfterClose = tool.isVisible();
    });
    {
        framework::HandlerOf handler(&tool);
        ui::EventPump::runFor(50);
    }
    EXPECT_TRUE(inRun);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(clicked, 0);
    EXPECT_TRUE(toolShownAfterClose);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().text, LanguageBas::GetMsgText(9570));
    settle();
    EXPECT_FALSE(tool.isVisible());
    EXPECT_FALSE(framework::RunUnderWay());
    QWidget *opened = targets.open(QStringLiteral("Anders"), nullptr);
    EXPECT_NE(opened, nullptr);
    EXPECT_EQ(created, 1);
    QTest::mouseClick(&other, Qt::LeftButton);
    EXPECT_EQ(clicked, 1);
    delete opened;
    targets.clear();
}

}  // namespace
