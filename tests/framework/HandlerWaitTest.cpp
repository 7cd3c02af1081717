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
#include "framework/UnsavedWork.h"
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
// go on, "Abbrechen" keeps the form; another window closes at once.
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
        bool otherShownAfterClose = true;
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
        EXPECT_FALSE(otherShownAfterClose);
        EXPECT_TRUE(other.isNull());
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(form.isNull(), c.formGone);
        EXPECT_EQ(boxes().size(), c.answer != 0 ? 1 : 0);
        delete form.data();
    }
}

}  // namespace
