// The program's look at start-up: one plain application font and the
// toolkit's German texts; the hints that empty date and time boxes show.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QKeySequence>

#include "platform/ui/EntryControls.h"
#include "platform/ui/ProgramLook.h"
#include "platform/vb/Locale.h"

namespace {

TEST(ProgramLookTest, OnePlainFontAndGermanToolkitTexts)
{
    // The cast gives null if the runner made only a QCoreApplication; the assertion then stops the
    // test before the pointer is used.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    ASSERT_TRUE(app);
    // The application font belongs to the whole process. It is put back at the end so that later
    // tests measure with the font they started with.
    const QFont before = QApplication::font();
    EXPECT_TRUE(ui::ApplyProgramLook(*app)) << "the toolkit's German translations are not installed";
    const QFont font = QApplication::font();
    // QFontInfo names the font that was really matched, while QFont would only repeat the name
    // asked for.
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
    EXPECT_FALSE(font.bold());
    EXPECT_DOUBLE_EQ(font.pointSizeF(), ui::ProgramFontPointSize);
    // The toolkit names its keys and buttons in German.
    EXPECT_EQ(QKeySequence(Qt::CTRL | Qt::Key_X).toString(QKeySequence::NativeText), QStringLiteral("Strg+X"));
    // A second call changes nothing.
    EXPECT_TRUE(ui::ApplyProgramLook(*app));
    QApplication::setFont(before);
}

TEST(ProgramLookTest, EmptyDateAndTimeBoxesShowTheExpectedInput)
{
    // The hints depend on the locale, so German is set for this scope.
    const vb::ScopedLocale german(vb::Locale::german());
    struct Case {
        int format;
        const char *pattern;
        const char *hint;
    };
    // Hints use German letters: D becomes T, Y becomes J, and the minutes, NN in a pattern, are
    // shown as MM. An empty pattern gets the date hint, even with the user-defined format.
    const Case cases[] = {{ui::DateTimeEntry::UserDefined, "DD.MM.YYYY", "TT.MM.JJJJ"},
                          {ui::DateTimeEntry::UserDefined, "HH:NN", "HH:MM"},
                          {ui::DateTimeEntry::UserDefined, "HH:NN:SS", "HH:MM:SS"},
                          {ui::DateTimeEntry::DefaultDate, "", "TT.MM.JJJJ"},
                          {ui::DateTimeEntry::UserDefined, "", "TT.MM.JJJJ"}};
    for (const Case &c : cases) {
        ui::DateTimeEntry box;
        box.setDateTimeFormat(c.format);
        box.setUserDefinedFormat(QLatin1String(c.pattern));
        EXPECT_EQ(box.placeholderText(), QString::fromUtf8(c.hint)) << c.pattern;
        // Text typed into the box comes back unchanged under each format, the time formats
        // included, and without any trace of the hint.
        box.setText(QStringLiteral("15.01.2026"));
        EXPECT_EQ(box.text(), QStringLiteral("15.01.2026"));
    }
}

}  // namespace
