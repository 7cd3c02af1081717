/*
 * Runs the modal and modeless text editor through its public calls and checks what comes back,
 * what it asks and what its controls show. A test queues the answers for message boxes and dialogs
 * first, then hands over a text together with steps that run on the form inside the editor's own
 * event loop, and compares the result once the call has returned. The steps have to close the
 * editor themselves, otherwise the fixture closes it and the test fails. Message boxes and queued
 * answers are shared state, so loops that open the editor several times and count messages reset
 * the services in every round. The file tests add real files on disk below the fixture's folder.
 */
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolBar>

#include <cerrno>
#include <cstring>

#include "framework/EditToolbar.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/CommonDialogs.h"
#include "tests/framework/EditorFixture.h"

namespace {

// RTF counts font sizes in half points, so \fs20 is 10 points, the size the zoom test starts from.
// The trailing \par is why results are trimmed before they are compared as plain text.
const QString kHanded = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Hand hygiene first\\par}");

class EditorTest : public EditorFixture {};

// ---- Opening and the hand-back ----

TEST_F(EditorTest, TypedAndFormattedTextGoesBackOnExitWithoutAQuestion)
{
    // The first selection is an empty one behind the last character, so " now" is appended; the
    // second covers "Hand", so bold applies to these four characters.
    const QString result = edit(kHanded, [](EditRTF &form) {
        EXPECT_EQ(form.Text->text(), QStringLiteral("Hand hygiene first"));
        EXPECT_FALSE(form.changed());
        putCursor(form, int(form.Text->text().size()));
        QTest::keyClicks(form.Text, QStringLiteral(" now"));
        EXPECT_TRUE(form.changed());
        putCursor(form, 0, 4);
        // The click handler is called directly and not through the action, so the button has to be
        // given the state that a real click would have left.
        form.button(QStringLiteral("bold"))->setChecked(true);
        form.toolbarClick(QStringLiteral("bold"));
        form.toolbarClick(QStringLiteral("exit"));
    });
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_TRUE(result.startsWith(QStringLiteral("{\\rtf")));
    EXPECT_EQ(Edit::RTFToText(result).trimmed(), QStringLiteral("Hand hygiene first now"));
    EXPECT_TRUE(result.contains(QStringLiteral("\\b")));
    EXPECT_TRUE(Edit::EditorChanged());
    // A modal call hands the text over as its return value and leaves nothing in EditorText. The
    // modeless test further down is the opposite case: there the text is fetched from EditorText.
    EXPECT_TRUE(Edit::EditorText().isEmpty());
}

TEST_F(EditorTest, CloseBoxAsksWithChangesAndNoHandsTheTextBackUnchanged)
{
    struct Case {
        int answer;
        bool edited;
    };
    // Yes keeps the typed X, while No returns the handed RTF character for character. The services
    // are reset in both rounds because exactly one message is expected per round.
    for (const Case &c : {Case{ui::AnswerNo, false}, Case{ui::AnswerYes, true}}) {
        testsupport::resetServices();
        // The answer must be queued before the editor opens, since the question comes up while the
        // edit call is still running.
        testsupport::messages().answerNext(c.answer);
        const QString result = edit(kHanded, [](EditRTF &form) {
            putCursor(form, 0);
            QTest::keyClicks(form.Text, QStringLiteral("X"));
            form.close();
        });
        expectOneMessage(710, ui::YesNo + ui::Question + ui::DefaultButton2);
        if (c.edited)
            EXPECT_EQ(Edit::RTFToText(result).trimmed(), QStringLiteral("XHand hygiene first"));
        else
            EXPECT_EQ(result, kHanded);
    }
}

TEST_F(EditorTest, CloseBoxWithoutChangesAcceptsWithoutAQuestion)
{
    const QString result = edit(kHanded, [](EditRTF &form) { form.close(); });
    EXPECT_TRUE(boxes().isEmpty());
    // The text is compared without its markup, so the test does not depend on how the editor
    // writes its RTF.
    EXPECT_EQ(Edit::RTFToText(result).trimmed(), QStringLiteral("Hand hygiene first"));
    EXPECT_FALSE(Edit::EditorChanged());
}

TEST_F(EditorTest, DeletingTheWholeTextReturnsAnEmptyText)
{
    const QString result = edit(kHanded, [](EditRTF &form) {
        // Run in this order the two menu entries leave the box empty. An emptied box has to come
        // back as an empty string, not as RTF markup around no text; the comparison below accepts
        // a null and an empty string alike.
        form.bearbClick(60);
        form.bearbClick(50);
        form.closeAccepting();
    });
    EXPECT_EQ(result, QString());
}

TEST_F(EditorTest, PlainTextModeCutsTheHandedTextAndDeclineReturnsTheCut)
{
    testsupport::messages().answerNext(ui::AnswerNo);
    // The limit of 8 is applied before the blanks are trimmed: the first 8 characters are "
    // abcdef", which leaves "abcdef". Trimming first would have given "abcdefgh". Declining the
    // changes returns this cut text and not the longer one handed in.
    const QString result = edit(
        QStringLiteral("  abcdefghij"),
        [](EditRTF &form) {
            EXPECT_EQ(form.Text->text(), QStringLiteral("abcdef"));
            EXPECT_FALSE(form.FontCMB->isVisibleTo(&form));
            EXPECT_FALSE(form.button(QStringLiteral("bold"))->isVisible());
            QTest::keyClicks(form.Text, QStringLiteral("Z"));
            form.close();
        },
        false, 8);
    EXPECT_EQ(result, QStringLiteral("abcdef"));
}

TEST_F(EditorTest, PlainTextModeReturnsThePlainText)
{
    // With RTF switched off the result is compared directly, because no markup may be wrapped
    // around it.
    const QString result = edit(
        QStringLiteral("abc"),
        [](EditRTF &form) {
            putCursor(form, 3);
            QTest::keyClicks(form.Text, QStringLiteral("d"));
            form.closeAccepting();
        },
        false);
    EXPECT_EQ(result, QStringLiteral("abcd"));
}

TEST_F(EditorTest, ReadOnlyAsksNothingLocksTheBoxAndKeepsOnlyExit)
{
    // The table gets a row so that a lookup by F3 would have something to find; the empty list
    // record at the end shows that the search list was not even asked.
    addStdText(1, QStringLiteral("ABC"), QStringLiteral("Standard"), rtfOf(QStringLiteral("Standard")));
    const QString result = edit(
        kHanded,
        [](EditRTF &form) {
            EXPECT_TRUE(form.Text->locked());
            EXPECT_FALSE(form.Suchtab->isVisibleTo(&form));
            EXPECT_TRUE(form.buttonAt(2)->isEnabled());
            // Not every number has a button, so a null action is skipped. Button 2 stays enabled
            // while those from 3 to 31 are all disabled.
            for (int n = 3; n <= 31; ++n)
                if (QAction *action = form.buttonAt(n))
                    EXPECT_FALSE(action->isEnabled()) << n;
            EXPECT_FALSE(form.FontCMB->isEnabled());
            EXPECT_FALSE(form.BearbTOP->menuAction()->isEnabled());
            // The lock stops the user and not the program, so the test can still put a text into
            // the box. Closing after this replacement must not raise the question about changes
            // either.
            form.Text->setText(QStringLiteral("abc"));
            putCursor(form, 3);
            QTest::keyClick(form.Text, Qt::Key_F3);
            EXPECT_EQ(form.Text->text(), QStringLiteral("abc"));
            form.close();
        },
        true, 4000, true);
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_TRUE(lists.isEmpty());
    Q_UNUSED(result);
}

TEST_F(EditorTest, ModelessEditorPulsesTheCallbackWhenItCloses)
{
    // The option button lives on the test's stack and has to outlast the closing of the editor,
    // which clicks it.
    ui::HiddenOptionButton callBack(nullptr, QStringLiteral("EditorCallBack"));
    int pulses = 0;
    callBack.onClick(&callBack, [&] { ++pulses; });
    // A modeless call returns at once with an empty string. The real text is available from
    // EditorText after the editor has closed, and the single pulse tells the caller when that is.
    EXPECT_EQ(Edit::ShowEditor(nullptr, kHanded, 4000, false, true, true, true, &callBack), QString());
    EditRTF *form = Edit::LoadedEditorForm();
    ASSERT_NE(form, nullptr);
    form->closeAccepting();
    EXPECT_EQ(pulses, 1);
    EXPECT_EQ(Edit::RTFToText(Edit::EditorText()).trimmed(), QStringLiteral("Hand hygiene first"));
}

TEST_F(EditorTest, ModelessCallbackThatWasDeletedMeanwhileIsSkipped)
{
    auto *callBack = new ui::HiddenOptionButton(nullptr, QStringLiteral("EditorCallBack"));
    Edit::ShowEditor(nullptr, kHanded, 4000, false, true, true, true, callBack);
    // The button is gone before the editor closes, so the editor must notice this and leave out
    // the pulse; using the old pointer would touch freed memory.
    delete callBack;
    ASSERT_NE(Edit::LoadedEditorForm(), nullptr);
    Edit::LoadedEditorForm()->closeAccepting();
    EXPECT_FALSE(Edit::EditorChanged());
}

TEST_F(EditorTest, OwnerClosedWhileTheEditorIsOpenGivesTheHandedTextBack)
{
    auto *owner = new QWidget;
    // Deleting the owner destroys the form while its event loop is still running, so the steps may
    // not touch the form afterwards. The modal call must still return, with the handed text and
    // without the typed X.
    whenShown([owner](EditRTF &form) {
        QTest::keyClicks(form.Text, QStringLiteral("X"));
        delete owner;  // takes the editor with it
    });
    EXPECT_EQ(Edit::ShowEditor(owner, kHanded, 4000, false, true, true), kHanded);
    EXPECT_EQ(Edit::LoadedEditorForm(), nullptr);
}

// ---- Toolbar ----

TEST_F(EditorTest, SuperscriptShrinksAndRaisesAndReleaseRestores)
{
    edit(QStringLiteral("one two"), [](EditRTF &form) {
        putCursor(form, 0, 3);
        // A known size of 10 is set first, so that both directions can be checked: pressing gives
        // size 8 and offset 80, releasing must find the way back to 10 and 0.
        form.Text->setSelFontSize(10);
        QAction *hoch = form.button(QStringLiteral("hoch"));
        hoch->setChecked(true);
        form.toolbarClick(QStringLiteral("hoch"));
        EXPECT_EQ(form.Text->selFontSize().toDouble(), 8);
        EXPECT_EQ(form.Text->selCharOffset().toLong(), 80);
        hoch->setChecked(false);
        form.toolbarClick(QStringLiteral("hoch"));
        EXPECT_EQ(form.Text->selFontSize().toDouble(), 10);
        EXPECT_EQ(form.Text->selCharOffset().toLong(), 0);
        form.closeAccepting();
    });
}

TEST_F(EditorTest, IndentGrowsUntilTheBoxWidthLimit)
{
    edit(QStringLiteral("one"), [](EditRTF &form) {
        // At 15 twips per pixel 200 pixels are 3000 twips. A click adds 750, so two clicks reach
        // 1500; the third would give 2250 and is refused, which leaves the indent at 1500.
        form.Text->setFixedWidth(200);  // 3000 twips
        putCursor(form, 0, 1);
        QList<int> indents;
        for (int i = 0; i < 3; ++i) {
            form.toolbarClick(QStringLiteral("einz"));
            indents.append(form.Text->selIndent().toLong());
        }
        EXPECT_EQ(indents, (QList<int>{750, 1500, 1500}));
        // Two clicks go from 1500 over 750 to 0. The third has nothing left to take away and must
        // not make the indent negative.
        form.toolbarClick(QStringLiteral("aus"));
        form.toolbarClick(QStringLiteral("aus"));
        form.toolbarClick(QStringLiteral("aus"));
        EXPECT_EQ(form.Text->selIndent().toLong(), 0);
        form.closeAccepting();
    });
}

TEST_F(EditorTest, AlignmentShowsExactlyTheClickedButton)
{
    edit(QStringLiteral("one"), [](EditRTF &form) {
        putCursor(form, 0, 1);
        form.toolbarClick(QStringLiteral("right"));
        // Right alignment has the value 1. The three alignment buttons exclude each other, so the
        // other two are checked for being released.
        EXPECT_EQ(form.Text->selAlignment().toLong(), 1);
        EXPECT_TRUE(form.button(QStringLiteral("right"))->isChecked());
        EXPECT_FALSE(form.button(QStringLiteral("left"))->isChecked());
        EXPECT_FALSE(form.button(QStringLiteral("centr"))->isChecked());
        form.closeAccepting();
    });
}

TEST_F(EditorTest, MixedSelectionShowsMixedButtonsAndGreyFontBox)
{
    edit(QStringLiteral("one two"), [](EditRTF &form) {
        putCursor(form, 0, 3);
        form.Text->setSelBold(true);
        form.Text->setSelFontName(QStringLiteral("Liberation Serif"));
        // The selection now covers the bold serif "one" and the unformatted rest. No single value
        // fits, so the button turns mixed and the font box grey with an empty Tag; a selection
        // inside "one" makes the button definite again.
        putCursor(form, 0, 7);
        EXPECT_TRUE(Edit::IsMixed(form.button(QStringLiteral("bold"))));
        EXPECT_TRUE(form.FontCMB->property("grey").toBool());
        EXPECT_TRUE(form.FontCMB->property("Tag").toString().isEmpty());
        putCursor(form, 0, 2);
        EXPECT_FALSE(Edit::IsMixed(form.button(QStringLiteral("bold"))));
        EXPECT_TRUE(form.button(QStringLiteral("bold"))->isChecked());
        form.closeAccepting();
    });
}

// The font box names the family of the text at the cursor, also one that is
// not installed here, instead of keeping the entry it showed before.
TEST_F(EditorTest, FontBoxShowsTheFamilyOfTheTextAtTheCursor)
{
    const QString missing = QStringLiteral("Arial");
    // The test needs a family that the machine does not have. Where Arial is installed it stops
    // here, since the cases below would then prove nothing.
    ASSERT_FALSE(ui::FontFamilies().contains(missing));
    // The box shows "one two three": positions 0 to 3 are serif, 4 to 7 the missing family and 8
    // onwards serif again. The cases jump between these runs so that a stale entry would be
    // noticed.
    const QString rtf = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Liberation Serif;}}"
                                       "\\f1\\fs20 one \\f0 two \\f1 three\\par}");
    edit(rtf, [&missing](EditRTF &form) {
        const struct {
            const char *what;
            int position;
            QString family;
        } cases[] = {
            {"an installed family", 1, QStringLiteral("Liberation Serif")},
            {"a family not installed", 5, missing},
            {"back to the installed one", 10, QStringLiteral("Liberation Serif")},
            {"and again the missing one", 6, missing},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            putCursor(form, c.position);
            EXPECT_EQ(form.FontCMB->currentText(), c.family);
            EXPECT_FALSE(form.FontCMB->property("grey").toBool());
        }
        // The family not installed is listed once.
        EXPECT_EQ(form.FontCMB->findText(missing), form.FontCMB->currentIndex());
        // The missing family was visited twice, so an entry added on every visit would be counted
        // here as 2.
        int listed = 0;
        for (int i = 0; i < form.FontCMB->count(); ++i)
            listed += form.FontCMB->itemText(i) == missing;
        EXPECT_EQ(listed, 1);
        form.closeAccepting();
    });
}

TEST_F(EditorTest, LinkWritesTheMarkupInFrontOfTheSelection)
{
    struct Case {
        QString text;
        int selected;
        QString expected;
    };
    // The number behind the address is the count of words the link covers, taken by splitting at
    // single blanks. "two words" gives 2, while the double blank in "two  words" adds an empty
    // piece and gives 3. The selected words themselves stay behind the markup.
    const QList<Case> cases{
        {QStringLiteral("see two words"), 9, QStringLiteral("see [HYPERLINK http://x,2]two words")},
        {QStringLiteral("see two  words"), 10, QStringLiteral("see [HYPERLINK http://x,3]two  words")},
    };
    // The dialog passes its result through the Link field of the form; an address left there means
    // that the user confirmed.
    Edit::SetHyperlinkDialog([](EditRTF &form) { form.Link->setText(QStringLiteral("http://x")); });
    for (const Case &c : cases) {
        edit(c.text, [&c](EditRTF &form) {
            putCursor(form, 4, c.selected);
            form.toolbarClick(QStringLiteral("link"));
            EXPECT_EQ(form.Text->text(), c.expected);
            form.closeAccepting();
        });
    }
}

TEST_F(EditorTest, LinkOnBlanksOnlyShowsMessageAndCancelInsertsNothing)
{
    int dialogs = 0;
    Edit::SetHyperlinkDialog([&dialogs](EditRTF &) { ++dialogs; });
    edit(QStringLiteral("a   b"), [](EditRTF &form) {
        // The first click has just the three blanks selected and ends in the message before a
        // dialog opens. The second has "a" selected and opens the dialog, which leaves Link empty
        // and so counts as cancelled. That is why one message and one dialog are expected.
        putCursor(form, 1, 3);
        form.toolbarClick(QStringLiteral("link"));
        putCursor(form, 0, 1);
        form.toolbarClick(QStringLiteral("link"));
        EXPECT_EQ(form.Text->text(), QStringLiteral("a   b"));
        form.closeAccepting();
    });
    expectOneMessage(2594, ui::Exclamation);
    EXPECT_EQ(dialogs, 1);
}

TEST_F(EditorTest, ConditionBlockIsInsertedAtTheCursor)
{
    // Unlike the link dialog, this one returns the finished block, which is inserted as it is.
    Edit::SetConditionDialog([](EditRTF &) { return QStringLiteral("<COND>"); });
    edit(QStringLiteral("ab"), [](EditRTF &form) {
        form.button(QStringLiteral("BewertCond"))->setVisible(true);
        putCursor(form, 1);
        form.toolbarClick(QStringLiteral("BewertCond"));
        EXPECT_EQ(form.Text->text(), QStringLiteral("a<COND>b"));
        form.closeAccepting();
    });
}

TEST_F(EditorTest, FontBoxesPutTheirEntryOnTheSelection)
{
    edit(QStringLiteral("one two"), [](EditRTF &form) {
        putCursor(form, 0, 3);
        const int serif = form.FontCMB->findText(QStringLiteral("Liberation Serif"));
        // An assertion that fails inside the steps leaves just the steps and not the test. The
        // editor is then still open and is closed by the fixture.
        ASSERT_GE(serif, 0);
        form.FontCMB->setCurrentIndex(serif);
        // Setting the index from code does not emit activated, which Qt sends for a choice by the
        // user, so the test emits it to reach the editor's handler.
        emit form.FontCMB->activated(serif);
        const int size = form.SizeCMB->findText(QStringLiteral("14"));
        form.SizeCMB->setCurrentIndex(size);
        emit form.SizeCMB->activated(size);
        // The range is selected again, so that the values are read from the text and not from what
        // the boxes still show.
        putCursor(form, 0, 3);
        EXPECT_EQ(form.Text->selFontName().toString(), QStringLiteral("Liberation Serif"));
        EXPECT_EQ(form.Text->selFontSize().toDouble(), 14);
        EXPECT_TRUE(form.changed());
        form.closeAccepting();
    });
}

TEST_F(EditorTest, ColourDialogColoursTheSelectionAndCancelKeepsIt)
{
    // Answers are used up in the order they were queued: the first click gets red, the second a
    // cancel that must leave the red in place.
    testsupport::dialogs().answerNext(ui::DialogAnswer::chosenColor(QColor(255, 0, 0)));
    testsupport::dialogs().answerNext(ui::DialogAnswer::cancel());
    edit(QStringLiteral("one"), [](EditRTF &form) {
        putCursor(form, 0, 3);
        form.toolbarClick(QStringLiteral("color"));
        // The colour number holds red in its lowest byte, so pure red reads as 255.
        EXPECT_EQ(form.Text->selColor().toLong(), 255);
        form.toolbarClick(QStringLiteral("color"));
        EXPECT_EQ(form.Text->selColor().toLong(), 255);
        form.closeAccepting();
    });
}

TEST_F(EditorTest, LinkButtonIsHiddenWithoutHtml)
{
    // The edit helper always passes true for the last argument, so the editor is opened by hand
    // here to pass false.
    whenShown([](EditRTF &form) {
        EXPECT_FALSE(form.button(QStringLiteral("link"))->isVisible());
        EXPECT_FALSE(form.button(QStringLiteral("BewertCond"))->isVisible());
        form.closeAccepting();
    });
    Edit::ShowEditor(nullptr, kHanded, 4000, false, true, false);
}

// ---- Clipboard and menus ----

TEST_F(EditorTest, CutAndPasteMoveTextAndRefreshTheEntries)
{
    edit(QStringLiteral("alpha beta"), [](EditRTF &form) {
        putCursor(form, 0, 6);
        // The entries are brought up to date by this call, so it is repeated after the selection
        // changes. Entry 20 needs a selection; entry 40 needs something on the clipboard, which
        // the cut before it has provided.
        form.CheckCutCopyPaste();
        EXPECT_TRUE(form.Bearb(20)->isEnabled());
        form.toolbarClick(QStringLiteral("Cut"));
        EXPECT_EQ(form.Text->text(), QStringLiteral("beta"));
        putCursor(form, 4);
        form.CheckCutCopyPaste();
        EXPECT_FALSE(form.Bearb(20)->isEnabled());
        EXPECT_TRUE(form.Bearb(40)->isEnabled());
        form.bearbClick(40);
        // The cut took "alpha " with its blank, and pasting behind "beta" puts it back at the end.
        EXPECT_EQ(form.Text->text(), QStringLiteral("betaalpha "));
        form.closeAccepting();
    });
}

TEST_F(EditorTest, SearchMenuOpensTheSearchDialogOnTheEditor)
{
    EditRTF *seen = nullptr;
    Edit::SetSearchDialog([&seen](EditRTF &form) { seen = &form; });
    edit(QStringLiteral("x"), [](EditRTF &form) {
        form.bearbClick(80);
        form.closeAccepting();
    });
    // The form may be gone by now, so the pointer is compared and not followed.
    EXPECT_NE(seen, nullptr);
}

// ---- Zoom ----

TEST_F(EditorTest, ZoomScalesSizesAndTheRoundTripRestoresThem)
{
    struct Case {
        QString in;
        double factor;
        QString out;
    };
    // 17 doubles to 32 and not 34, so an odd size loses its half point. Factors 1 and 0 change
    // nothing, nor do \fs without digits and size 0. At most six digits are read as the number:
    // 123456 becomes 246912 and the seventh digit, 7, stays behind it as text.
    const QList<Case> cases{
        {QStringLiteral("\\fs20 a\\fs17 b"), 2, QStringLiteral("\\fs40 a\\fs32 b")},
        {QStringLiteral("\\fs40 a"), 0.5, QStringLiteral("\\fs20 a")},
        {QStringLiteral("\\fs20 a"), 1, QStringLiteral("\\fs20 a")},
        {QStringLiteral("\\fs20 a"), 0, QStringLiteral("\\fs20 a")},
        {QStringLiteral("\\fs a\\fs0"), 2, QStringLiteral("\\fs a\\fs0")},
        {QStringLiteral("\\fs1234567"), 2, QStringLiteral("\\fs2469127")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EditRTF::ZoomRTFText(c.in, c.factor), c.out) << c.in.toStdString() << " x" << c.factor;
}

TEST_F(EditorTest, ZoomMenuGoesTo200AndBackToTheOriginalSize)
{
    // The zoom menu is shown in developer mode, so the flag must be set before the editor opens.
    shell.developer = true;
    edit(kHanded, [](EditRTF &form) {
        EXPECT_TRUE(form.ZoomTop->menuAction()->isVisible());
        putCursor(form, 0, 4);
        EXPECT_EQ(form.Text->selFontSize().toDouble(), 10);
        form.zoomClick(200);
        putCursor(form, 0, 4);
        EXPECT_EQ(form.Text->selFontSize().toDouble(), 20);
        EXPECT_TRUE(form.Zoom(200)->isChecked());
        EXPECT_FALSE(form.Zoom(100)->isChecked());
        // Scaling once more would give 40 points. The step back to 100 also depends on the text
        // having been scaled just once.
        form.zoomClick(200);  // the checked entry changes nothing
        putCursor(form, 0, 4);
        EXPECT_EQ(form.Text->selFontSize().toDouble(), 20);
        form.zoomClick(100);
        putCursor(form, 0, 4);
        EXPECT_EQ(form.Text->selFontSize().toDouble(), 10);
        EXPECT_EQ(form.currentZoom(), 100);
        form.closeAccepting();
    });
}

TEST_F(EditorTest, ZoomMenuIsHiddenOutsideDeveloperMode)
{
    edit(kHanded, [](EditRTF &form) {
        EXPECT_FALSE(form.ZoomTop->menuAction()->isVisible());
        form.closeAccepting();
    });
}

// ---- Files ----

class EditorFileTest : public EditorTest {
protected:
    // The file is closed when the local object goes out of scope, so its bytes are on disk before
    // the caller uses the name. EXPECT is used because ASSERT cannot stand in a function that
    // returns a value.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString file = path(name);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return file;
    }
    // Builds a file of exactly the given size that still ends with its closing brace. For 64000
    // and the 7 bytes of the opening, 63992 fill characters and the brace are added. The size must
    // be larger than the opening, or the fill length becomes negative.
    static QByteArray padded(const QByteArray &rtfStart, qint64 size)
    {
        QByteArray bytes = rtfStart;
        bytes += QByteArray(size - bytes.size() - 1, 'x');
        bytes += '}';
        return bytes;
    }
};

TEST_F(EditorFileTest, OpeningAGoodFileLoadsItAndMarksTheTextChanged)
{
    struct Case {
        QString name;
        QByteArray bytes;
        QString text;
        int type;
    };
    // The upper-case extension must still count as RTF, type 0. The two text files hold the same
    // umlaut, once as the UTF-8 pair c3 a4 and once as the single byte e4, so the reader has to
    // cope with bytes that are not valid UTF-8.
    const QList<Case> cases{
        {QStringLiteral("good.RTF"), "{\\rtf1\\ansi Loaded text\\par}", QStringLiteral("Loaded text"), 0},
        {QStringLiteral("good.txt"), "Plain \xc3\xa4 text", QStringLiteral("Plain ä text"), 1},
        {QStringLiteral("old.txt"), "Plain \xe4 text", QStringLiteral("Plain ä text"), 1},
    };
    for (const Case &c : cases) {
        const QString file = writeFile(c.name, c.bytes);
        testsupport::dialogs().answerNext(ui::DialogAnswer::file(file));
        edit(kHanded, [&](EditRTF &form) {
            form.dateiClick(20);
            EXPECT_EQ(form.Text->text(), c.text);
            // A loaded file counts as a change against the handed text, although nothing was
            // typed.
            EXPECT_TRUE(form.changed());
            EXPECT_EQ(form.currentFile(), file);
            EXPECT_EQ(form.fileType(), c.type);
            form.closeAccepting();
        });
        EXPECT_TRUE(boxes().isEmpty()) << c.name.toStdString();
    }
}

TEST_F(EditorFileTest, BadFilesGiveAMessageAndKeepTheText)
{
    struct Case {
        QString name;
        QByteArray bytes;
        int message;
    };
    // In turn: one byte above the limit, a file without an RTF start, one with groups left open,
    // and a text with a zero byte. The length 3 is given because the array would otherwise end at
    // that zero.
    const QList<Case> cases{
        {QStringLiteral("big.rtf"), padded("{\\rtf1 ", 64001), 2582},
        {QStringLiteral("plain.rtf"), "no rtf at all", 22},
        {QStringLiteral("cut.rtf"), "{\\rtf1\\ansi {\\b bold", 22},
        {QStringLiteral("binary.txt"), QByteArray("a\0b", 3), 22},
    };
    for (const Case &c : cases) {
        testsupport::resetServices();
        const QString file = writeFile(c.name, c.bytes);
        testsupport::dialogs().answerNext(ui::DialogAnswer::file(file));
        edit(kHanded, [&](EditRTF &form) {
            form.dateiClick(20);
            EXPECT_EQ(form.Text->text(), QStringLiteral("Hand hygiene first"));
            EXPECT_FALSE(form.changed());
            EXPECT_TRUE(form.currentFile().isEmpty());
            form.closeAccepting();
        });
        // The size message names the file; message 22 is expected without an insert in these
        // cases.
        expectOneMessage(c.message, ui::Exclamation, c.message == 2582 ? file : QString());
    }
}

TEST_F(EditorFileTest, AFileOfExactlyTheLimitLoads)
{
    // Together with the refused 64001 bytes above, this shows that the limit itself is still
    // allowed.
    const QString file = writeFile(QStringLiteral("limit.rtf"), padded("{\\rtf1 ", 64000));
    testsupport::dialogs().answerNext(ui::DialogAnswer::file(file));
    edit(kHanded, [](EditRTF &form) {
        form.dateiClick(20);
        EXPECT_TRUE(form.Text->text().startsWith(QStringLiteral("xxx")));
        form.closeAccepting();
    });
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(EditorFileTest, OpeningWithChangesAsksAndCancelKeepsEverything)
{
    // Cancel has to stop the command before the file dialog, which is why the list of shown
    // dialogs must be empty. Accepting afterwards asks nothing more, so the question stays the
    // only message.
    testsupport::messages().answerNext(ui::AnswerCancel);
    edit(kHanded, [](EditRTF &form) {
        putCursor(form, 0);
        QTest::keyClicks(form.Text, QStringLiteral("X"));
        form.dateiClick(20);
        EXPECT_TRUE(form.Text->text().startsWith(QStringLiteral("X")));
        form.closeAccepting();
    });
    expectOneMessage(2583, ui::YesNoCancel + ui::Question);
    EXPECT_TRUE(testsupport::dialogs().shown().isEmpty());
}

TEST_F(EditorFileTest, SaveAsWritesTheChosenTypeAndSaveReusesTheFile)
{
    const QString rtfFile = path("out.rtf");
    const QString txtFile = path("out.txt");
    testsupport::dialogs().answerNext(ui::DialogAnswer::file(rtfFile));
    testsupport::dialogs().answerNext(ui::DialogAnswer::file(txtFile));
    edit(kHanded, [&](EditRTF &form) {
        putCursor(form, 0);
        QTest::keyClicks(form.Text, QStringLiteral("X"));
        // Without a current file, saving has to ask for a name. It then remembers the file and
        // clears the changed mark, so the next save goes straight to the same place.
        form.dateiClick(30);
        EXPECT_FALSE(form.changed());
        EXPECT_EQ(form.currentFile(), rtfFile);
        QTest::keyClicks(form.Text, QStringLiteral("Y"));
        form.dateiClick(30);  // no dialog: the current file
        form.dateiClick(40);
        EXPECT_EQ(form.fileType(), 1);
        form.closeAccepting();
    });
    // Three saves but two dialogs: the second save reused out.rtf, and entry 40 asked again
    // although a current file was known.
    EXPECT_EQ(testsupport::dialogs().shown().size(), 2);
    QFile rtf(rtfFile);
    ASSERT_TRUE(rtf.open(QIODevice::ReadOnly));
    const QByteArray saved = rtf.readAll();
    EXPECT_TRUE(saved.startsWith("{\\rtf"));
    EXPECT_TRUE(saved.contains("XYHand"));
    QFile txt(txtFile);
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    // The text file holds the bare characters, without markup and without a line end added.
    EXPECT_EQ(txt.readAll(), QByteArray("XYHand hygiene first"));
}

TEST_F(EditorFileTest, SaveIntoAMissingFolderReportsTheFileAndTheReason)
{
    testsupport::dialogs().answerNext(ui::DialogAnswer::file(path("missing/out.rtf")));
    edit(kHanded, [](EditRTF &form) {
        QTest::keyClicks(form.Text, QStringLiteral("X"));
        form.dateiClick(30);
        // A failed save must not look like a successful one: the text stays marked as changed, and
        // the file name is not taken over.
        EXPECT_TRUE(form.changed());
        EXPECT_TRUE(form.currentFile().isEmpty());
        form.closeAccepting();
    });
    ASSERT_EQ(boxes().size(), 1);
    // The arg call with two strings fills both places in one pass, so a percent sign in the path
    // could not be mistaken for a place holder.
    EXPECT_EQ(boxes().first().text, QStringLiteral("MSG22 [<VAR>]\n\n%1\n%2")
                                        .arg(path("missing/out.rtf"), QString::fromLocal8Bit(std::strerror(ENOENT))));
    EXPECT_EQ(boxes().first().style, ui::Exclamation);
}

TEST_F(EditorFileTest, NewEmptiesTheTextAfterTheQuestion)
{
    // No means going on without saving, so the typed X is dropped and no file dialog is needed.
    // The emptied text counts as unchanged.
    testsupport::messages().answerNext(ui::AnswerNo);
    edit(kHanded, [](EditRTF &form) {
        QTest::keyClicks(form.Text, QStringLiteral("X"));
        form.dateiClick(10);
        EXPECT_TRUE(form.Text->text().isEmpty());
        EXPECT_FALSE(form.changed());
        form.closeAccepting();
    });
    expectOneMessage(2583, ui::YesNoCancel + ui::Question);
}

}  // namespace

// ---- What the user sees ----

TEST_F(EditorTest, ToolbarShowsPicturesWithTheirToolTips)
{
    whenShown([](EditRTF &form) {
        // The language texts stand where the buttons have them; other buttons
        // name themselves.
        auto text = [](int number, const char *fallback) {
            // An empty language text means that none is available for this number, and the
            // built-in German wording is expected instead.
            const QString t = LanguageBas::GetText(number);
            return t.isEmpty() ? QString::fromUtf8(fallback) : t;
        };
        const QList<std::pair<const char *, QString>> tips = {
            {"Cut", text(1646, "Ausschneiden")},    {"bold", text(1650, "Text fett")},
            {"Table", QStringLiteral("Tabelle einfügen")}, {"link", QStringLiteral("Link einfügen")},
            {"exit", QStringLiteral("Beenden und übernehmen")}, {"einz", QStringLiteral("Einzug vergrößern")},
            {"aus", QStringLiteral("Einzug verkleinern")}};
        for (const auto &[key, tip] : tips) {
            QAction *action = form.button(QLatin1String(key));
            ASSERT_TRUE(action) << key;
            EXPECT_EQ(action->toolTip(), tip) << key;
        }
        for (int n = 1; n <= 31; ++n) {
            if (QAction *action = form.buttonAt(n)) {
                EXPECT_FALSE(action->icon().isNull()) << action->objectName().toStdString();
                // An icon can be non-null and still have no picture to draw, for example when its
                // file is not found, so a pixmap is requested as well.
                EXPECT_FALSE(action->icon().pixmap(16, 16).isNull()) << action->objectName().toStdString();
            }
        }
        // Every shown button is on the toolbar, none in its overflow menu.
        for (int n = 1; n <= 31; ++n) {
            QAction *action = form.buttonAt(n);
            if (!action || !action->isVisible())
                continue;
            // The toolbar hides the widgets of buttons that do not fit and offers them in its
            // overflow menu. The action itself still counts as visible then, so the widget has to
            // be checked.
            QWidget *button = form.tb->widgetForAction(action);
            ASSERT_TRUE(button) << action->objectName().toStdString();
            EXPECT_TRUE(button->isVisible()) << action->objectName().toStdString();
        }
        EXPECT_TRUE(form.SuchtabLab->isVisible());
        form.closeAccepting();
    });
    Edit::ShowEditor(nullptr, kHanded, 4000, false, true, true);
}
