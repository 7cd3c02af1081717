#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <functional>

#include "framework/UnsavedWork.h"
#include "tests/framework/FrameworkFixture.h"
#include "tests/support/RealBoxes.h"

namespace {

class UnsavedWorkBoxes : public FrameworkFixture {
protected:
    QList<Message> messages() const override { return {{framework::MsgSaveBeforeClose, 2}}; }
};

// A window with a field typed into; it asks its own question, as the report
// designer does.
class AskingForm : public QWidget, public framework::UnsavedWork {
public:
    AskingForm() : field(new QLineEdit(this)) {}
    bool ConfirmClose() override
    {
        return ui::MessageService::instance().show(QStringLiteral("Speichern?"), QStringLiteral("Meravo"),
                                                   ui::Question + ui::YesNoCancel) == ui::AnswerNo;
    }
    QLineEdit *field;
};

// A question about a window that is not the active one belongs to the window
// it names, so that "Abbrechen" hands the keys back to that window's field.
// Its activation comes after the box has come up (under X11 and here alike).
TEST_F(UnsavedWorkBoxes, AQuestionBelongsToTheWindowItNamesAndAbbrechenGivesItTheKeys)
{
    const struct {
        const char *name;
        std::function<bool(AskingForm &)> ask;
    } cases[] = {
        {"the close question", [](AskingForm &form) { return framework::AskSaveBeforeClose(&form, [] { return true; }); }},
        {"a window asked at the program's end", [](AskingForm &form) { return framework::ConfirmClose({&form}); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget active;
        active.show();
        AskingForm form;
        form.move(300, 300);
        form.show();
        form.field->setFocus();
        form.field->setText(QStringLiteral("AB"));
        form.field->end(false);
        active.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &active; }, 5000));
        {
            testsupport::RealBoxes boxes;  // answered with "Abbrechen"
            EXPECT_FALSE(c.ask(form));
            ASSERT_EQ(boxes.seen().size(), 1);
            EXPECT_EQ(boxes.seen().constFirst().owner, &form);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }, 5000));
        QWidget *keys = QApplication::focusWidget();
        ASSERT_NE(keys, nullptr);
        QTest::keyClicks(keys, QStringLiteral("CD"));
        EXPECT_EQ(form.field->text(), QStringLiteral("ABCD"));
    }
}

}  // namespace
