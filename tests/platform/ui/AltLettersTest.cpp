// Alt with a letter that no access key took types nothing; AltGr characters,
// which X11 delivers with the group switch and without Alt (and other systems
// as Ctrl+Alt), still type, and the key itself still reaches the window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "platform/ui/AltLetters.h"
#include "tests/support/WindowKeys.h"

namespace {

// An active window with a field that has the focus and a button, that
// notes the Alt keys its field leaves to it.
class Window : public QWidget {
public:
    explicit Window(const QString &caption)
        : field(new QLineEdit(this)), button(new QPushButton(caption, this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(field);
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        show();
        QApplication::setActiveWindow(this);
        active = QTest::qWaitForWindowActive(this);
        field->setFocus();
    }

    QLineEdit *field;
    QPushButton *button;
    int clicks = 0;
    bool active = false;
    QList<int> altKeys;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->modifiers() & Qt::AltModifier)
            altKeys << event->key();
        QWidget::keyPressEvent(event);
    }
};

}  // namespace

TEST(AltLetters, OnlyPlainAltLosesItsCharacter)
{
    ui::InstallAltLetterFilter(*qApp);
    ui::InstallAltLetterFilter(*qApp);  // once is enough: a second call adds nothing
    Window window(QStringLiteral("&Neu"));
    ASSERT_TRUE(window.active);
    QLineEdit *field = window.field;
    const struct {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        const char *typed;
    } cases[] = {
        {"Alt+D", Qt::Key_D, Qt::AltModifier, QStringLiteral("d"), ""},
        {"Alt+Shift+B", Qt::Key_B, Qt::AltModifier | Qt::ShiftModifier, QStringLiteral("B"), ""},
        {"Alt+7", Qt::Key_7, Qt::AltModifier, QStringLiteral("7"), ""},
        {"AltGr+Q on X11", Qt::Key_At, Qt::GroupSwitchModifier, QStringLiteral("@"), "@"},
        {"AltGr+E on X11", Qt::Key_E, Qt::GroupSwitchModifier, QString(QChar(0x20AC)), "\u20AC"},
        {"AltGr+M without modifiers", Qt::Key_M, Qt::NoModifier, QString(QChar(0xB5)), "\u00B5"},
        {"AltGr as Ctrl+Alt", Qt::Key_BraceLeft, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("{"), "{"},
        {"AltGr+Alt on X11", Qt::Key_AsciiTilde, Qt::AltModifier | Qt::GroupSwitchModifier, QStringLiteral("~"), "~"},
        {"plain letter", Qt::Key_X, Qt::NoModifier, QStringLiteral("x"), "x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        field->clear();
        window.altKeys.clear();
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.text);
        QApplication::sendEvent(field, &press);
        EXPECT_EQ(field->text(), QString::fromUtf8(c.typed));
        if (c.modifiers == Qt::AltModifier)
            EXPECT_TRUE(window.altKeys.contains(c.key)) << "the window still sees the key";
    }
    // An access key still acts.
    field->clear();
    QTest::keyClick(field, Qt::Key_N, Qt::AltModifier);
    // The button clicks itself a moment later, as it shows the press.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.clicks == 1; }, 5000));
    EXPECT_TRUE(field->text().isEmpty());
}

using testsupport::windowKey;
using testsupport::windowKeyClick;

// Held Alt, D (no access key: Datei from habit while the menus are shut), then
// B (the access key of A&bbrechen) presses nothing; Alt+B on its own does.
TEST(AltLetters, LettersAfterOneThatWasNoAccessKeyPressNothingWhileAltIsHeld)
{
    ui::InstallAltLetterFilter(*qApp);
    Window window(QStringLiteral("A&bbrechen"));
    ASSERT_TRUE(window.active);
    QLineEdit *field = window.field;
    QPushButton *cancel = window.button;
    int &clicks = window.clicks;

    enum Step { AltDown, AltUp, AltD, AltB, PlainX };
    const struct {
        const char *name;
        std::vector<Step> steps;
        int clicks;
        const char *typed;
    } cases[] = {
        {"Alt held: D, then B", {AltDown, AltD, AltB, AltUp}, 0, ""},
        {"Alt held: D, B, B again", {AltDown, AltD, AltB, AltB, AltUp}, 0, ""},
        {"Alt+B on its own", {AltDown, AltB, AltUp}, 1, ""},
        {"Alt+D, Alt released, then Alt+B", {AltDown, AltD, AltUp, AltDown, AltB, AltUp}, 1, ""},
        {"Alt released elsewhere: a plain key, then Alt+B", {AltDown, AltD, PlainX, AltB}, 1, "x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        field->clear();
        clicks = 0;
        for (const Step step : c.steps) {
            switch (step) {
            case AltDown:
                windowKey(&window, QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
                break;
            case AltUp:
                windowKey(&window, QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
                break;
            case AltD:
                windowKeyClick(&window, Qt::Key_D, Qt::AltModifier, QStringLiteral("d"));
                break;
            case AltB:
                windowKeyClick(&window, Qt::Key_B, Qt::AltModifier, QStringLiteral("b"));
                break;
            case PlainX:
                windowKeyClick(&window, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
                break;
            }
        }
        // A pressed access key shows the button down, and it clicks itself
        // a moment later.
        EXPECT_EQ(cancel->isDown() || clicks, bool(c.clicks));
        if (c.clicks)
            EXPECT_TRUE(QTest::qWaitFor([&] { return clicks == c.clicks; }, 5000));
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(field->text(), QString::fromUtf8(c.typed));
        EXPECT_TRUE(field->hasFocus());
        windowKey(&window, QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    }
}
