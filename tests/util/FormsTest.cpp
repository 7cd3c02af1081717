#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <cmath>
#include <optional>

#include "platform/ui/KeyState.h"
#include "platform/ui/ListItemData.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/OutlineAnimation.h"
#include "platform/ui/SystemColors.h"
#include "platform/vb/Format.h"
#include "platform/win/Environment.h"
#include "platform/win/PrivateProfile.h"
#include "tests/support/TestSupport.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/ShellServices.h"
#include "util/VBTools.h"

namespace {

// Helpers run against the generated language database, a scratch INI file
// and a clean settings table; key states come from a fake.
class FormHelpers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        env.windowsDir = dir.path() + QLatin1Char('/');
        env.programDir = QFileInfo(QStringLiteral(MERAVO_LANGUAGE_DB)).absolutePath() + QLatin1Char('/');
        win::Environment::install(&env);
        shell.iniFile = dir.filePath(QStringLiteral("Meravo.INI"));
        shell.mainTopLeft = QPoint(40, 30);
        util::ShellServices::install(&shell);
        win::PrivateProfile::clearCache();
        ui::KeyState::install(&keys);
        LanguageBas::InitLanguage(6000, QString(), QString(), env.programDir, true);
        VBTools::InitGlobalValues(400);
        GLOBAL::ReleaseAll();
    }
    void TearDown() override
    {
        while (VBTools::WaitCursorLevel() > 0)
            VBTools::WaitCursorOff();
        VBTools::SetFormStyler({});
        LanguageBas::CloseLanguageDB();
        GLOBAL::ReleaseAll();
        ui::KeyState::install(nullptr);
        util::ShellServices::install(nullptr);
        win::Environment::install(nullptr);
        win::PrivateProfile::clearCache();
    }

    // The one box shown since the test began.
    const ui::ScriptedMessageService::Shown &onlyBox()
    {
        static const ui::ScriptedMessageService::Shown none;
        EXPECT_EQ(testsupport::messages().shown().size(), 1);
        return testsupport::messages().shown().isEmpty() ? none : testsupport::messages().shown().first();
    }
    void expectMessage(int n, const QString &var = QString())
    {
        const auto &box = onlyBox();
        const QString expected = LanguageBas::GetMsgTextVar(n, var);
        EXPECT_FALSE(expected.startsWith(QStringLiteral("MSG Status"))) << "no text for message " << n;
        EXPECT_EQ(box.text, expected) << n;
    }

    QTemporaryDir dir;
    win::FakeEnvironment env;
    util::ShellServices shell;
    ui::FakeKeyState keys;
};

// ---- Window positions ----

struct TwipsScale {
    double x, y;
};

TwipsScale twips()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return {1440.0 / screen->logicalDotsPerInchX(), 1440.0 / screen->logicalDotsPerInchY()};
}

QRect screenArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Where a form's frame may lie: the available area, no nearer the screen's
// corner than the least stored place of 10 twips.
QRect screenRoom()
{
    const TwipsScale t = twips();
    QRect room = screenArea();
    room.setLeft(std::max(room.left(), qRound(10 / t.x)));
    room.setTop(std::max(room.top(), qRound(10 / t.y)));
    return room;
}

// A title bar at the screen's dots per inch: the step between windows kept
// clear of one another.
int titleBarStep()
{
    return qRound(32 * QGuiApplication::primaryScreen()->logicalDotsPerInchY() / 96.0);
}

class Positions : public FormHelpers {
protected:
    QWidget *form(const char *tag = "KLINIK")
    {
        auto *w = new QWidget;
        w->setObjectName(QStringLiteral("Klinik"));
        w->setProperty("Tag", QString::fromLatin1(tag));
        owned.emplace_back(w);
        return w;
    }
    QString stored(const QString &key = QStringLiteral("MERAVO.KLINIK"))
    {
        return VBTools::ReadIni(QStringLiteral("Position"), key, vb::Variant(QString())).toString();
    }
    void store(const QString &value, const QString &key = QStringLiteral("MERAVO.KLINIK"))
    {
        VBTools::WriteIni(QStringLiteral("Position"), key, vb::Variant(value));
    }

    std::vector<std::unique_ptr<QWidget>> owned;
};

TEST_F(Positions, KeyIsContextDotFormKeyUpperCased)
{
    QWidget *w = form("  Klinik ");
    EXPECT_EQ(VBTools::FormPositionKey(w), QStringLiteral("MERAVO.KLINIK"));
    EXPECT_EQ(VBTools::FormPositionKey(w, QStringLiteral("SeekTab")), QStringLiteral("SEEKTAB.KLINIK"));
    w->setProperty("Tag", QString());
    w->setObjectName(QStringLiteral("Planung"));
    EXPECT_EQ(VBTools::FormPositionKey(w), QStringLiteral("MERAVO.PLANUNG"));
}

TEST_F(Positions, SavedAsSevenWholeTwipNumbers)
{
    QWidget *w = form();
    w->move(100, 50);
    w->resize(400, 300);
    VBTools::SaveFormPosition(w, QString(), 0, 1);
    const TwipsScale t = twips();
    const QString expected = QStringLiteral("%1,%2,%3,%4,0,1,1,")
                                 .arg(std::lround(50 * t.y))
                                 .arg(std::lround(100 * t.x))
                                 .arg(std::lround(300 * t.y))
                                 .arg(std::lround(400 * t.x));
    EXPECT_EQ(stored(), expected);

    VBTools::SaveFormPosition(w, QString(), 5, -2);
    EXPECT_TRUE(stored().endsWith(QStringLiteral(",0,5,-2,")));
}

TEST_F(Positions, MinimisedFormSavesNothing)
{
    QWidget *w = form();
    w->showMinimized();
    VBTools::SaveFormPosition(w);
    EXPECT_EQ(stored(), QString());
}

TEST_F(Positions, RoundTripGivesPlaceSizeAndExtraBack)
{
    QWidget *w = form();
    w->move(120, 90);
    w->resize(500, 320);
    VBTools::SaveFormPosition(w, QString(), 1, 1);
    QWidget *again = form();
    EXPECT_EQ(VBTools::RestoreFormPosition(again, false), 1);
    EXPECT_EQ(again->pos(), QPoint(120, 90));
    EXPECT_EQ(again->size(), QSize(500, 320));

    VBTools::SaveFormPosition(w, QString(), 3, 0);
    EXPECT_EQ(VBTools::RestoreFormPosition(again, false), 0);
}

// The frame (none known here) stays inside the screen's available area: a
// place stored on a larger screen is moved in, one inside is kept as stored.
TEST_F(Positions, PlaceIsKeptOnTheScreen)
{
    const TwipsScale t = twips();
    const QRect room = screenRoom();
    const QSize least(qRound(100 / t.x), qRound(50 / t.y));  // no size stored
    const struct {
        const char *name;
        const char *entry;
        QPoint expected;
    } cases[] = {
        {"below the screen", "20000,3000,", {200, room.bottom() + 1 - least.height()}},
        {"into the corner", "0,0,", {qRound(10 / t.x), qRound(10 / t.y)}},
        {"off every screen", "-5000,99999,", {room.right() + 1 - least.width(), room.top()}},
        {"on the screen", "1500,1500,6000,9000,0,1,0,", {100, 100}},
        // Stored on 1920 x 1080 at its bottom right: the whole form comes back.
        {"bottom right of a larger screen", "11700,19800,4500,6000,0,1,0,",
         {room.right() + 1 - 400, room.bottom() + 1 - 300}},
    };
    for (const auto &c : cases) {
        store(QString::fromLatin1(c.entry));
        QWidget *w = form();
        VBTools::RestoreFormPosition(w, false);
        EXPECT_EQ(w->pos(), c.expected) << c.name;
        EXPECT_TRUE(room.contains(w->frameGeometry())) << c.name;
    }
}

// A stored size larger than the screen shrinks to it, never below the form's
// least size; such a form shows its top left corner.
TEST_F(Positions, StoredSizeShrinksToTheScreenDownToTheLeastSize)
{
    const QRect room = screenRoom();
    const struct {
        const char *name;
        QSize least;
        QSize expected;
    } cases[] = {
        {"shrinks", QSize(300, 200), room.size()},
        {"no smaller than its least size", room.size() + QSize(100, 100), room.size() + QSize(100, 100)},
    };
    for (const auto &c : cases) {
        store(QStringLiteral("9000,9000,40000,40000,0,1,0,"));
        QWidget *w = form();
        w->setMinimumSize(c.least);
        VBTools::RestoreFormPosition(w, false);
        EXPECT_EQ(w->size(), c.expected) << c.name;
        EXPECT_EQ(w->pos(), room.topLeft()) << c.name;
    }
}

// A form is placed with the size it shows at, not the size it had before.
TEST_F(Positions, FormNotYetShownIsPlacedWithItsShownSize)
{
    const QRect room = screenArea();
    const QSize content(room.width() * 9 / 10, room.height() * 9 / 10);
    for (const char *entry : {"", "20000,20000,"}) {
        store(QString::fromLatin1(entry));
        QWidget *w = form();
        auto *layout = new QVBoxLayout(w);
        auto *inside = new QWidget(w);
        inside->setMinimumSize(content);
        layout->addWidget(inside);
        VBTools::RestoreFormPosition(w, false);
        w->show();
        ASSERT_GE(w->width(), content.width()) << entry;
        // Shown, it has its frame, and the frame lies inside.
        EXPECT_TRUE(room.contains(w->frameGeometry())) << entry << " at " << w->x() << "," << w->y() << " size "
                                                       << w->width() << "x" << w->height();
        if (!*entry) {
            const QRect area = screenArea();
            EXPECT_EQ(w->x(), area.x() + (area.width() - w->frameGeometry().width()) / 2);
        }
    }
}

// ---- Look-ups beside their editor ----

// An editor with its buttons (Speichern, Löschen, Abbrechen) in a row along
// its bottom, and look-ups opened from it.
class LookUps : public Positions {
protected:
    QWidget *editor(const QRect &client)
    {
        QWidget *e = form("EDITOR");
        e->setObjectName(QStringLiteral("Planung"));
        e->setGeometry(client);
        for (int i = 0; i < 3; ++i) {
            auto *button = new QPushButton(QStringLiteral("Knopf %1").arg(i), e);
            button->setGeometry(client.width() - 3 * 90 + i * 90, client.height() - 34, 84, 28);
        }
        e->show();
        return e;
    }
    QWidget *lookUp(QWidget *owner, const char *tag, const QString &entry = QString())
    {
        store(entry, QStringLiteral("MERAVO.") + QString::fromLatin1(tag));
        auto *w = new QWidget(owner, Qt::Window);
        w->setProperty("Tag", QString::fromLatin1(tag));
        w->resize(300, 250);
        VBTools::RestoreFormPosition(w, true);
        VBTools::PlaceAsLookUp(w, owner);
        w->show();
        return w;
    }
    // The look-up's frame.
    static QRect outer(const QWidget *w) { return w->frameGeometry(); }
    static QStringList coveredButtons(const QWidget *editor, const QWidget *w)
    {
        QStringList covered;
        for (const QPushButton *b : editor->findChildren<QPushButton *>())
            if (outer(w).intersects(QRect(b->mapToGlobal(QPoint(0, 0)), b->size())))
                covered << b->text();
        return covered;
    }
};

TEST_F(LookUps, OpenWhereTheyLeaveTheEditorsButtonsVisible)
{
    const QRect area = screenArea();
    const struct {
        const char *name;
        QRect editor;
        const char *entry;  // stored for the look-up
        bool beside;
        std::optional<QPoint> kept;  // the stored place, where it is kept
    } cases[] = {
        {"room beside the editor", QRect(area.left() + 20, area.top() + 60, 360, 300), "", true, {}},
        {"the editor as wide as the screen", QRect(area.left() + 4, area.top() + 60, area.width() - 8, 500), "", false,
         {}},
        {"stored over the buttons", QRect(area.left() + 20, area.top() + 60, 360, 300), "4800,4500,3750,4500,0,1,0,",
         true, {}},
        {"stored clear of the buttons", QRect(area.left() + 20, area.top() + 60, 360, 300),
         "6000,6300,3750,4500,0,1,0,", true, QPoint(420, 400)},
    };
    for (const auto &c : cases) {
        QWidget *e = editor(c.editor);
        QWidget *w = lookUp(e, "HAEUFIGKEIT", QString::fromLatin1(c.entry));
        if (c.kept)
            EXPECT_EQ(w->pos(), *c.kept) << c.name;
        EXPECT_EQ(coveredButtons(e, w), QStringList()) << c.name;
        EXPECT_TRUE(area.contains(outer(w))) << c.name;
        EXPECT_EQ(w->frameGeometry().intersects(e->frameGeometry()), !c.beside) << c.name;
        delete w;
        e->hide();
    }
}

TEST_F(LookUps, EachFurtherOneIsOffsetFromTheLast)
{
    const QRect area = screenArea();
    for (const QRect &client : {QRect(area.left() + 20, area.top() + 60, 360, 300),
                                QRect(area.left() + 4, area.top() + 60, area.width() - 8, 500)}) {
        QWidget *e = editor(client);
        QWidget *first = lookUp(e, "HAEUFIGKEIT");
        QWidget *second = lookUp(e, "PERSONAL");
        EXPECT_NE(second->pos(), first->pos());
        EXPECT_GE((second->pos() - first->pos()).manhattanLength(), 32);
        EXPECT_EQ(coveredButtons(e, second), QStringList());
        EXPECT_TRUE(area.contains(outer(second)));
        delete second;
        delete first;
        e->hide();
    }
}

// An editor filling the screen with buttons all over it: no place on the
// screen beside it or by its buttons leaves them all visible, so the look-up
// opens offset from the editor's top left corner, whole on the screen.
TEST_F(LookUps, WhereEveryPlaceCoversAButtonTheyOpenOffsetFromTheEditor)
{
    const QRect area = screenArea();
    const int step = titleBarStep();
    QWidget *e = editor(QRect(area.left() + 4, area.top() + 60, area.width() - 8, area.height() - 100));
    for (int x = 10; x + 84 < e->width(); x += 150)
        for (int y = 10; y + 28 < e->height() - 40; y += 120) {
            auto *button = new QPushButton(QStringLiteral("Knopf %1 %2").arg(x).arg(y), e);
            button->setGeometry(x, y, 84, 28);
            button->show();
        }
    QWidget *w = lookUp(e, "HAEUFIGKEIT");
    EXPECT_EQ(w->pos(), e->frameGeometry().topLeft() + QPoint(step, step));
    EXPECT_TRUE(area.contains(outer(w)));
    EXPECT_NE(coveredButtons(e, w), QStringList());
    delete w;
    e->hide();
}

// A form stored at (or within a title bar of) the corner of another shown
// window opens offset from it; closed where it was put, it keeps its stored
// place, moved by the user it stores where it was moved to.
TEST_F(Positions, AFormNearAnotherWindowOpensOffsetAndKeepsItsStoredPlace)
{
    const TwipsScale t = twips();
    const int step = titleBarStep();
    QWidget *other = form("OTHER");
    other->resize(300, 200);
    other->move(200, 150);
    other->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(other));
    const QPoint corner = other->pos();
    for (const QPoint &apart : {QPoint(0, 0), QPoint(-6, 1), QPoint(step - 1, 1 - step)}) {
        SCOPED_TRACE(QStringLiteral("%1,%2 apart").arg(apart.x()).arg(apart.y()).toStdString());
        const QPoint at = corner + apart;
        const QString entry = QStringLiteral("%1,%2,3000,4500,0,1,0,")
                                  .arg(std::lround(at.y() * t.y))
                                  .arg(std::lround(at.x() * t.x));
        store(entry);
        QWidget *w = form();
        VBTools::RestoreFormPosition(w, false);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        const QPoint put = w->pos();
        EXPECT_EQ(put, corner + QPoint(step, step));
        VBTools::SaveFormPosition(w);
        EXPECT_EQ(stored(), entry);
        w->move(put + QPoint(40, 30));
        VBTools::SaveFormPosition(w);
        EXPECT_EQ(stored().section(QLatin1Char(','), 0, 1),
                  QStringLiteral("%1,%2").arg(std::lround((put.y() + 30) * t.y)).arg(std::lround((put.x() + 40) * t.x)));
        w->hide();
    }
    // Farther than a title bar from it, the stored place is kept.
    const QPoint apart = corner + QPoint(step, 0);
    store(QStringLiteral("%1,%2,3000,4500,0,1,0,").arg(std::lround(apart.y() * t.y)).arg(std::lround(apart.x() * t.x)));
    QWidget *w = form();
    VBTools::RestoreFormPosition(w, false);
    w->show();
    EXPECT_EQ(w->pos(), apart);
}

TEST_F(Positions, SizeOnlyForResizableForms)
{
    const TwipsScale t = twips();
    store(QStringLiteral("1500,1500,30,40,0,1,0,"));
    QWidget *sizable = form();
    VBTools::RestoreFormPosition(sizable, false);
    EXPECT_EQ(sizable->size(), QSize(qRound(100 / t.x), qRound(50 / t.y)));

    store(QStringLiteral("1500,1500,6000,9000,0,1,0,"));
    QWidget *fixed = form();
    fixed->setFixedSize(333, 222);
    VBTools::RestoreFormPosition(fixed, false);
    EXPECT_EQ(fixed->size(), QSize(333, 222));
    EXPECT_EQ(fixed->pos(), QPoint(qRound(1500 / t.x), qRound(1500 / t.y)));
}

TEST_F(Positions, ShortEntryCountsMissingItemsAsZero)
{
    const TwipsScale t = twips();
    store(QStringLiteral("1500,abc"));
    QWidget *w = form();
    EXPECT_EQ(VBTools::RestoreFormPosition(w, false), 0);
    // The frame may lie at the least left of 10 twips.
    EXPECT_EQ(w->pos(), QPoint(qRound(10 / t.x), qRound(1500 / t.y)));
    EXPECT_EQ(w->size(), QSize(qRound(100 / t.x), qRound(50 / t.y)));
}

TEST_F(Positions, WithoutEntryCentredOrBesideTheMainWindow)
{
    const TwipsScale t = twips();
    QWidget *near = form();
    VBTools::RestoreFormPosition(near, true);
    EXPECT_EQ(near->pos(), QPoint(40 + qRound(600 / t.x), 30 + qRound(800 / t.y)));

    QWidget *centred = form();
    centred->resize(200, 100);
    VBTools::RestoreFormPosition(centred, false);
    const QRect area = screenArea();
    EXPECT_EQ(centred->pos(), QPoint(area.x() + (area.width() - 200) / 2, area.y() + (area.height() - 100) / 2));
}

TEST_F(Positions, MaximisedFormReopensNormalWithItsBounds)
{
    QWidget *w = form();
    w->showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(w->isMaximized());
    const QRect bounds(w->pos(), w->size());
    VBTools::SaveFormPosition(w);
    EXPECT_EQ(stored().split(QLatin1Char(',')).value(4), QStringLiteral("2"));

    QWidget *next = form();
    VBTools::RestoreFormPosition(next, false);
    EXPECT_FALSE(next->isMaximized());
    // Inside the room with the frame of the window shown.
    const QSize frame = w->frameGeometry().size() - w->size();
    EXPECT_EQ(next->size(), bounds.size().boundedTo(screenRoom().size() - frame));
    EXPECT_TRUE(screenRoom().contains(next->geometry()));

    // A form that is not in the normal state keeps its place.
    store(QStringLiteral("1500,1500,6000,9000,0,1,0,"));
    const QPoint before = w->pos();
    VBTools::RestoreFormPosition(w, false);
    EXPECT_EQ(w->pos(), before);
}

TEST_F(Positions, StyleIsAppliedUnlessAskedNot)
{
    int styled = 0;
    VBTools::SetFormStyler([&](QWidget *) { ++styled; });
    VBTools::RestoreFormPosition(form(), false);
    VBTools::RestoreFormPosition(form(), false, QString(), true);
    EXPECT_EQ(styled, 1);
}

TEST_F(Positions, ProfileTextInsteadOfTheIniWhenSettingsLiveThere)
{
    GLOBAL::ProjektDefaults().APIsActiv = true;
    QWidget *w = form();
    w->move(60, 60);
    VBTools::SaveFormPosition(w);
    EXPECT_EQ(stored(), QString());
    EXPECT_FALSE(VBTools::GetProfileValue(GLOBAL::ProjektDefaults().PositionSetting, QStringLiteral("Position"),
                                          QStringLiteral("MERAVO.KLINIK"))
                     .isEmpty());
    QWidget *again = form();
    VBTools::RestoreFormPosition(again, false);
    EXPECT_EQ(again->pos(), QPoint(60, 60));
}

// ---- Wait cursor ----

TEST_F(FormHelpers, WaitCursorNestsAndNeverCountsBelowZero)
{
    QWidget control;
    VBTools::WaitCursorOn(&control);
    VBTools::WaitCursorOn();
    EXPECT_FALSE(control.isEnabled());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

    VBTools::WaitCursorOff();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(VBTools::WaitCursorLevel(), 1);

    VBTools::WaitCursorOff(&control);
    EXPECT_TRUE(control.isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    VBTools::WaitCursorOff();
    EXPECT_EQ(VBTools::WaitCursorLevel(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// ---- Buttons of editing forms ----

class EditButtons : public FormHelpers {
protected:
    void SetUp() override
    {
        FormHelpers::SetUp();
        for (auto [button, name] : {std::pair{&accept, "BMAccept"}, std::pair{&del, "BMDel"},
                                    std::pair{&end, "BMEND"}, std::pair{&cancel, "BMCancel"}}) {
            *button = new QPushButton(&form);
            (*button)->setObjectName(QString::fromLatin1(name));
        }
    }
    QWidget form;
    QPushButton *accept = nullptr, *del = nullptr, *end = nullptr, *cancel = nullptr;
};

TEST_F(EditButtons, CaptionsAndStatesFollowTheEditState)
{
    VBTools::SetEditModeButtons(&form, 1, false);
    EXPECT_EQ(accept->text(), LanguageBas::GetText(29));
    EXPECT_EQ(del->text(), LanguageBas::GetText(4));
    EXPECT_EQ(end->text(), LanguageBas::GetText(7));  // found though named in capitals
    EXPECT_FALSE(del->isEnabled());
    EXPECT_TRUE(accept->isDefault());

    VBTools::SetEditModeButtons(&form, 2, false);  // loading: nothing changes
    EXPECT_EQ(accept->text(), LanguageBas::GetText(29));

    VBTools::SetEditModeButtons(&form, 0, false);
    EXPECT_EQ(accept->text(), LanguageBas::GetText(1));
    EXPECT_EQ(end->text(), LanguageBas::GetText(6));
    EXPECT_TRUE(del->isEnabled());

    accept->setDefault(false);
    VBTools::SetEditModeButtons(&form, 1, true);
    EXPECT_FALSE(accept->isDefault());
    EXPECT_FALSE(LanguageBas::GetText(29).isEmpty());
}

TEST_F(EditButtons, FormsWithoutDeleteButton)
{
    VBTools::SetEditModeButtonsNoDel(&form, 0);
    EXPECT_EQ(accept->text(), LanguageBas::GetText(29));
    EXPECT_FALSE(accept->isEnabled());
    EXPECT_TRUE(end->isDefault());
    EXPECT_EQ(end->text(), LanguageBas::GetText(6));

    VBTools::SetEditModeButtonsNoDel(&form, 1);
    EXPECT_TRUE(accept->isEnabled());
    EXPECT_TRUE(accept->isDefault());
    EXPECT_FALSE(end->isDefault());
    EXPECT_EQ(end->text(), LanguageBas::GetText(7));

    accept->setText(QStringLiteral("&Übernehmen"));
    VBTools::SetEditModeButtonsNoDel(&form, 0, true);
    EXPECT_EQ(accept->text(), QStringLiteral("&Übernehmen"));
}

TEST_F(EditButtons, OkCancelPair)
{
    VBTools::SetOkCancelButtons(&form, 0);
    EXPECT_EQ(cancel->text(), LanguageBas::GetText(7));
    EXPECT_EQ(accept->text(), LanguageBas::GetText(29));
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_FALSE(accept->isEnabled());
    VBTools::SetOkCancelButtons(&form, 1);
    EXPECT_TRUE(cancel->isEnabled() && accept->isEnabled());
    VBTools::SetOkCancelButtons(&form, 2, end);
    EXPECT_EQ(end->text(), LanguageBas::GetText(29));
    EXPECT_TRUE(end->isEnabled());
}

// ---- Controls ----

TEST_F(FormHelpers, ControlGroupsStopAtTheFirstMissingControl)
{
    QWidget a, b, c;
    VBTools::DisableControls(&a, &b, &c);
    EXPECT_FALSE(a.isEnabled() || b.isEnabled() || c.isEnabled());
    VBTools::EnableControls(&a, nullptr, &c);
    EXPECT_TRUE(a.isEnabled());
    EXPECT_FALSE(c.isEnabled());
    VBTools::HideControls(&a, &b);
    EXPECT_TRUE(a.isHidden() && b.isHidden());
    VBTools::ShowControls(&a);
    EXPECT_FALSE(a.isHidden());
    EXPECT_TRUE(b.isHidden());
}

TEST_F(FormHelpers, TrimTextBoxesLeavesOtherEditorsAndUnchangedBoxesAlone)
{
    QWidget form;
    auto *edit = new QLineEdit(QStringLiteral("  Wert \t"), &form);
    auto *plain = new QPlainTextEdit(QStringLiteral(" zwei Zeilen\n "), &form);
    auto *clean = new QLineEdit(QStringLiteral("sauber"), &form);
    auto *combo = new QComboBox(&form);
    combo->setEditable(true);
    combo->setEditText(QStringLiteral("  Liste  "));
    int cleanChanged = 0;
    QObject::connect(clean, &QLineEdit::textChanged, [&] { ++cleanChanged; });
    VBTools::TrimTextBoxes(&form);
    EXPECT_EQ(edit->text(), QStringLiteral("Wert \t"));  // blanks only, as the runtime trims
    EXPECT_EQ(plain->toPlainText(), QStringLiteral("zwei Zeilen\n"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("  Liste  "));
    EXPECT_EQ(cleanChanged, 0);
}

TEST_F(FormHelpers, EmptyControls)
{
    QLabel label(QStringLiteral("   "));
    QLineEdit edit(QStringLiteral(" x "));
    QComboBox combo;
    QPlainTextEdit plain;
    EXPECT_TRUE(VBTools::IsControlEmpty(&label));
    EXPECT_FALSE(VBTools::IsControlEmpty(&edit));
    EXPECT_TRUE(VBTools::IsControlEmpty(&combo));
    EXPECT_TRUE(VBTools::IsControlEmpty(&plain));
    combo.addItem(QStringLiteral("Eintrag"));
    EXPECT_FALSE(VBTools::IsControlEmpty(&combo));
}

TEST_F(FormHelpers, SelectAllTextAndCaptions)
{
    QLineEdit edit(QStringLiteral("Hygieneplan"));
    VBTools::SelectAllText(&edit);
    EXPECT_EQ(edit.selectionStart(), 0);
    EXPECT_EQ(edit.selectedText(), QStringLiteral("Hygieneplan"));

    QLabel label;
    QGroupBox frame;
    VBTools::SetCaptionText(&label, 29);
    VBTools::SetCaptionText(&frame, 4);
    EXPECT_EQ(label.text(), LanguageBas::GetText(29));
    EXPECT_EQ(frame.title(), LanguageBas::GetText(4));
}

TEST_F(FormHelpers, EnteredControlIsNotTheWindowComingBack)
{
    const struct {
        QEvent::Type type;
        Qt::FocusReason reason;
        bool entered;
    } cases[] = {
        {QEvent::FocusIn, Qt::MouseFocusReason, true},     {QEvent::FocusIn, Qt::TabFocusReason, true},
        {QEvent::FocusIn, Qt::BacktabFocusReason, true},   {QEvent::FocusIn, Qt::ShortcutFocusReason, true},
        {QEvent::FocusIn, Qt::OtherFocusReason, true},     {QEvent::FocusIn, Qt::ActiveWindowFocusReason, false},
        {QEvent::FocusIn, Qt::PopupFocusReason, false},    {QEvent::FocusOut, Qt::TabFocusReason, false},
    };
    for (const auto &c : cases) {
        const QFocusEvent event(c.type, c.reason);
        EXPECT_EQ(VBTools::EnteredControl(&event), c.entered) << "reason " << int(c.reason) << " type " << int(c.type);
    }
}

// A field selects its text when it is entered, as the catalogue forms' fields do.
class SelectOnEntry : public QObject {
public:
    explicit SelectOnEntry(QLineEdit *field) { field->installEventFilter(this); }
    QList<Qt::FocusReason> reasons;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn) {
            reasons << static_cast<QFocusEvent *>(event)->reason();
            if (VBTools::EnteredControl(event))
                VBTools::SelectAllText(static_cast<QLineEdit *>(watched));
        }
        return false;
    }
};

// The focus that the program gives a field of a window that is not active (a
// window still coming back after a box, or not shown yet) arrives with the
// window's activation and still enters the field: the next keys replace its
// text. A field that gets the focus back only because its window came back
// keeps its text and the keys go on after it.
TEST_F(FormHelpers, FocusTheProgramGivesEntersAlsoWhenItArrivesWithTheWindow)
{
    const struct {
        const char *name;
        bool shownFirst;      // the window was active before
        bool programFocus;    // SafeSetFocus while it is not active
        const char *typed;    // the field's text after "neu"
    } cases[] = {
        {"a refused save pointing at its field after a box", true, true, "neu"},
        {"the first field of a window opening", false, true, "neu"},
        {"the window coming back", true, false, "Wertneu"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget other;
        other.show();
        QWidget form;
        auto *first = new QLineEdit(QStringLiteral("Erstes"), &form);
        auto *field = new QLineEdit(QStringLiteral("Wert"), &form);
        field->move(0, 40);
        SelectOnEntry selects(field);
        if (c.shownFirst) {
            form.show();
            form.activateWindow();
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }, 5000));
            (c.programFocus ? static_cast<QWidget *>(first) : field)->setFocus();
            field->deselect();
            field->end(false);
            other.activateWindow();
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &other; }, 5000));
        }
        selects.reasons.clear();
        if (c.programFocus)
            VBTools::SafeSetFocus(field);
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }, 5000));
        ASSERT_TRUE(field->hasFocus());
        EXPECT_EQ(selects.reasons, QList<Qt::FocusReason>{Qt::ActiveWindowFocusReason});
        QTest::keyClicks(field, QStringLiteral("neu"));
        EXPECT_EQ(field->text(), QString::fromLatin1(c.typed));
        EXPECT_EQ(first->text(), QStringLiteral("Erstes"));
    }
}

TEST_F(FormHelpers, SafeSetFocusOnlyForEnabledControls)
{
    QWidget form;
    auto *enabled = new QLineEdit(&form);
    auto *disabled = new QLineEdit(&form);
    disabled->setEnabled(false);
    form.show();
    QApplication::setActiveWindow(&form);
    VBTools::SafeSetFocus(disabled);
    EXPECT_FALSE(disabled->hasFocus());
    VBTools::SafeSetFocus(enabled);
    EXPECT_TRUE(enabled->hasFocus());
    VBTools::SafeSetFocus(nullptr);
}

TEST_F(FormHelpers, ShowPicture)
{
    QLabel picture;
    picture.show();
    const QString missing = dir.filePath(QStringLiteral("fehlt.png"));
    VBTools::ShowPicture(&picture, missing);
    EXPECT_TRUE(picture.isHidden());

    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString good = dir.filePath(QStringLiteral("bild.png"));
    ASSERT_TRUE(image.save(good));
    VBTools::ShowPicture(&picture, good);
    EXPECT_FALSE(picture.isHidden());
    EXPECT_EQ(picture.pixmap().size(), QSize(4, 3));
    EXPECT_TRUE(testsupport::messages().shown().isEmpty());

    const QString broken = dir.filePath(QStringLiteral("kaputt.png"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    picture.hide();
    VBTools::ShowPicture(&picture, broken);
    expectMessage(22150, broken);
    EXPECT_FALSE(picture.isHidden());
    EXPECT_EQ(picture.pixmap().size(), QSize(4, 3));  // the previous picture stays
}

// ---- List boxes ----

class ListBoxes : public FormHelpers {
protected:
    void SetUp() override
    {
        FormHelpers::SetUp();
        list.setSelectionMode(QAbstractItemView::MultiSelection);
        for (auto [text, data] : {std::pair{"Bad (B)", 12}, std::pair{"Küche (KÜ)", 345},
                                  std::pair{"Labor (LAB)", 1000012}, std::pair{"OP (op)", 7}}) {
            auto *item = new QListWidgetItem(QString::fromUtf8(text), &list);
            ui::setItemData(item, data);
        }
    }
    QStringList selectedTexts() const
    {
        QStringList texts;
        for (int i = 0; i < list.count(); ++i)
            if (list.item(i)->isSelected())
                texts << list.item(i)->text().section(QLatin1Char(' '), 0, 0);
        return texts;
    }
    QListWidget list;
};

TEST_F(ListBoxes, SelectByNumberListMatchesWholeNumbers)
{
    const struct {
        const char *numbers;
        QStringList selected;
    } cases[] = {
        {"000012|000007|", {"Bad", "OP"}},
        {"1000012|", {"Labor"}},  // a longer number does not select the one it ends with
        {"000345|999999|", {QString::fromUtf8("Küche")}},
        {"   ", {}},
        {"000012", {}},  // an entry without its bar is no entry
    };
    for (const auto &c : cases) {
        list.item(1)->setSelected(true);
        VBTools::SelectListItemsByData(&list, QString::fromLatin1(c.numbers));
        EXPECT_EQ(selectedTexts(), c.selected) << c.numbers;
    }
    EXPECT_EQ(VBTools::WaitCursorLevel(), 0);
}

TEST_F(ListBoxes, SelectedNumbersInListOrderUpToTheMaximum)
{
    list.item(3)->setSelected(true);
    list.item(0)->setSelected(true);
    list.item(2)->setSelected(true);
    EXPECT_EQ(VBTools::GetSelectedItemData(&list, 1000), QStringLiteral("000012|1000012|000007|"));
    EXPECT_TRUE(testsupport::messages().shown().isEmpty());

    EXPECT_EQ(VBTools::GetSelectedItemData(&list, 2), QStringLiteral("000012|1000012|"));
    expectMessage(22002, QStringLiteral("2"));

    testsupport::messages().clear();
    EXPECT_EQ(VBTools::GetSelectedItemData(&list, 1), QStringLiteral("000012|"));
    expectMessage(2544);
}

TEST_F(ListBoxes, SelectAllFollowsTheCtrlKey)
{
    keys.held.insert(Qt::Key_Control);
    VBTools::SelectAllListItems(&list);
    EXPECT_EQ(list.selectedItems().size(), 4);
    keys.held.clear();
    VBTools::SelectAllListItems(&list);
    EXPECT_TRUE(list.selectedItems().isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ListBoxes, SelectedCountIsFormattedWithThousands)
{
    QListWidget big;
    big.setSelectionMode(QAbstractItemView::MultiSelection);
    for (int i = 0; i < 1234; ++i)
        big.addItem(QString::number(i));
    big.selectAll();
    QLabel label;
    VBTools::ShowSelectedCount(&big, &label);
    EXPECT_EQ(label.text(), vb::Format(vb::Variant(1234), QStringLiteral("#,##0")));
    EXPECT_EQ(label.text().size(), 5);
    VBTools::DeselectAllListItems(&big);
    VBTools::ShowSelectedCount(&big, &label);
    EXPECT_EQ(label.text(), QStringLiteral("0"));
}

TEST_F(ListBoxes, SingleEntryByNumber)
{
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    EXPECT_EQ(VBTools::GetListItemData(&list), 0);
    VBTools::SelectListItemByData(345, &list);
    EXPECT_EQ(VBTools::GetListItemData(&list), 345);
    VBTools::SelectListItemByData(4711, &list);
    EXPECT_EQ(VBTools::GetListItemData(&list), 0);
    VBTools::SelectListItemByData(7, &list);
    VBTools::SelectListItemByData(0, &list);
    EXPECT_TRUE(list.selectedItems().isEmpty());
}

TEST_F(ListBoxes, CopyKeepsNumbers)
{
    QListWidget target;
    target.addItem(QStringLiteral("alt"));
    VBTools::CopyListItems(&list, &target);
    ASSERT_EQ(target.count(), 4);
    EXPECT_EQ(target.item(2)->text(), QStringLiteral("Labor (LAB)"));
    EXPECT_EQ(ui::itemData(target.item(2)), 1000012);
}

TEST_F(ListBoxes, EntryByCode)
{
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    QLineEdit code(QStringLiteral("kü"));
    VBTools::SelectListItemByCode(&code, &list);
    EXPECT_EQ(code.text(), QString::fromUtf8("KÜ"));
    EXPECT_EQ(selectedTexts(), QStringList{QString::fromUtf8("Küche")});

    code.setText(QStringLiteral("op"));  // the entry's code is written in lower case
    VBTools::SelectListItemByCode(&code, &list);
    EXPECT_EQ(selectedTexts(), QStringList{QStringLiteral("OP")});
    EXPECT_TRUE(testsupport::messages().shown().isEmpty());

    code.setText(QStringLiteral("xy"));
    VBTools::SelectListItemByCode(&code, &list);
    EXPECT_EQ(code.text(), QString());
    EXPECT_TRUE(selectedTexts().isEmpty());
    expectMessage(22070);
}

// ---- Rights ----

TEST_F(EditButtons, DeleteRight)
{
    const struct {
        bool right, allowed;
        bool ask;    // settings cell 6 set
        int answer;  // scripted answer to the question, 0 for none
        bool result;
        int message;
    } cases[] = {
        {true, true, false, 0, true, 0},
        {true, true, true, ui::AnswerYes, true, 22020},
        {true, true, true, ui::AnswerNo, false, 22020},
        {false, true, false, 0, false, 22040},
        {true, false, true, 0, false, 22040},
    };
    for (const auto &c : cases) {
        testsupport::messages().clear();
        del->setEnabled(true);
        GLOBAL::ProjektDefaults().UserCanDel = c.right;
        VBTools::InitGlobalValues(400);
        if (c.ask)
            VBTools::SetGlobalValue(VBTools::GVLoeschAbfrage, vb::Variant(qint16(1)));
        if (c.answer)
            testsupport::messages().answerNext(c.answer);
        EXPECT_EQ(VBTools::CheckUserCanDelete(&form, c.allowed), c.result);
        if (c.message == 0) {
            EXPECT_TRUE(testsupport::messages().shown().isEmpty());
            continue;
        }
        expectMessage(c.message);
        if (c.message == 22020)
            EXPECT_EQ(onlyBox().style, 36);
        EXPECT_EQ(del->isEnabled(), c.message != 22040);
    }
}

TEST_F(FormHelpers, ModifyAndNewRights)
{
    GLOBAL::ProjektDefaults().UserCanModify = true;
    GLOBAL::ProjektDefaults().UserCanNew = true;
    EXPECT_TRUE(VBTools::CheckUserCanModify());
    EXPECT_TRUE(VBTools::CheckUserCanNew());
    EXPECT_TRUE(testsupport::messages().shown().isEmpty());

    GLOBAL::ProjektDefaults().UserCanModify = false;
    EXPECT_FALSE(VBTools::CheckUserCanModify());
    expectMessage(22030);
    testsupport::messages().clear();
    GLOBAL::ProjektDefaults().UserCanNew = false;
    EXPECT_FALSE(VBTools::CheckUserCanNew());
    expectMessage(22050);
}

// ---- Keys, colours, text ----

TEST_F(FormHelpers, HeldKeys)
{
    const struct {
        int key;
        bool (*test)();
    } cases[] = {
        {Qt::Key_Control, VBTools::IsCtrlPressed}, {Qt::Key_Shift, VBTools::IsShiftPressed},
        {Qt::Key_Alt, VBTools::IsAltPressed},      {Qt::Key_Escape, VBTools::IsEscPressed},
        {Qt::Key_E, VBTools::IsEKeyPressed},
    };
    for (const auto &c : cases) {
        keys.held = {c.key};
        for (const auto &other : cases)
            EXPECT_EQ(other.test(), other.key == c.key) << c.key << " " << other.key;
    }
}

TEST(KeyStateService, TracksKeysTheApplicationReceives)
{
    QWidget target;
    ui::KeyState &real = ui::KeyState::instance();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&target, &press);
    EXPECT_TRUE(real.isDown(Qt::Key_Escape));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&target, &release);
    EXPECT_FALSE(real.isDown(Qt::Key_Escape));
}

TEST_F(FormHelpers, SystemColours)
{
    const qint32 grey = VBTools::GetSysColorSafe(17);
    EXPECT_GE(grey, 0);
    EXPECT_LE(grey, 0xFFFFFF);
    EXPECT_EQ(quint32(grey), ui::toColorRef(QApplication::palette().color(QPalette::Disabled, QPalette::Text)));
    EXPECT_EQ(ui::fromColorRef(quint32(grey)), QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    EXPECT_EQ(VBTools::GetSysColorSafe(25), VBTools::WindowBackgroundColorRef);
    EXPECT_EQ(VBTools::GetSysColorSafe(-1), VBTools::WindowBackgroundColorRef);
}

TEST_F(FormHelpers, StripQuotesAndBlocks)
{
    const struct {
        const char *in, *out;
    } quotes[] = {
        {" 'abc' ", "abc"}, {"\"x\"", "x"}, {"''", "''"}, {"'a\"", "'a\""}, {"abc", "abc"}, {"'''", "'"},
    };
    for (const auto &q : quotes)
        EXPECT_EQ(VBTools::StripQuotes(vb::Variant(QString::fromLatin1(q.in))), QString::fromLatin1(q.out)) << q.in;

    EXPECT_EQ(VBTools::SplitIntoBlocks(QStringLiteral(" abcdefg "), 3, 1), QStringLiteral("abc def g "));
    EXPECT_EQ(VBTools::SplitIntoBlocks(QStringLiteral("abcdef"), 3, 0), QStringLiteral("abcdef"));
    EXPECT_EQ(VBTools::SplitIntoBlocks(QStringLiteral("abc"), 0, 2), QStringLiteral("abc  "));
    EXPECT_EQ(VBTools::SplitIntoBlocks(QString(), 3, 2), QString());
}

TEST_F(FormHelpers, FormsAndFrames)
{
    auto *form = new QWidget;
    EXPECT_TRUE(VBTools::IsFormLoaded(form));
    EXPECT_FALSE(VBTools::IsFormLoaded(nullptr));
    new QGroupBox(form);
    VBTools::RefreshFrames(form);
    delete form;
    EXPECT_GT(VBTools::GetScreenPixelsPerInch(), 0);
}

TEST_F(FormHelpers, AnimationMovesAnOutlineAndLeavesTheFormWhereItIs)
{
    // Recorded instead of drawn, for this test only.
    struct Recorder : ui::RecordingOutlineAnimation {
        Recorder() { install(this); }
        ~Recorder() override { install(nullptr); }
    } outline;
    QWidget form;
    form.setGeometry(100, 80, 300, 200);
    const QScreen *screen = form.screen() ? form.screen() : QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QPoint mouse = screen->geometry().topLeft() + QPoint(20, 30);
    QCursor::setPos(mouse);
    ASSERT_EQ(QCursor::pos(), mouse) << "the platform keeps the pointer where it is put";
    const QRect pointer(mouse, QSize(1, 1));
    // Where a rectangle lies: at the pointer, on the form as the call finds
    // it, on the whole screen, or where the previous call ended.
    enum Where { Pointer, Form, Screen, Previous };
    const struct {
        const char *name;
        int mode;
        bool toScreen;
        QRect place;  // the form's geometry before the call
        Where first, last;
        bool visibleAfter;
    } steps[] = {
        {"closing first: back to the pointer", 0, false, QRect(100, 80, 300, 200), Form, Pointer, false},
        {"opening: pointer to form, then shown", 1, false, QRect(100, 80, 300, 200), Pointer, Form, true},
        {"closing: to where the opening ended", 0, false, QRect(200, 150, 300, 200), Form, Previous, true},
        {"to the whole screen", 2, true, QRect(200, 150, 300, 200), Form, Screen, true},
        {"again: to where the last call ended", 3, false, QRect(100, 80, 300, 200), Form, Previous, true},
    };
    QRect previous;
    for (const auto &s : steps) {
        form.setGeometry(s.place);
        const QRect frame = form.frameGeometry();
        auto rectOf = [&](Where w) {
            switch (w) {
            case Pointer:
                return pointer;
            case Form:
                return frame;
            case Screen:
                return screen->geometry();
            case Previous:
                break;
            }
            return previous;
        };
        outline.drawn.clear();
        VBTools::AnimateForm(s.mode, &form, s.toScreen);
        ASSERT_GE(outline.drawn.size(), 2) << s.name;
        EXPECT_EQ(outline.drawn.first(), rectOf(s.first)) << s.name;
        EXPECT_EQ(outline.drawn.last(), rectOf(s.last)) << s.name;
        EXPECT_EQ(form.geometry(), s.place) << s.name;
        EXPECT_EQ(form.isVisible(), s.visibleAfter) << s.name;
        previous = outline.drawn.last();
    }
}

TEST(OutlineAnimation, FramesMoveEveryEdgeInEqualSteps)
{
    const QList<QRect> frames = ui::OutlineAnimation::frames(QRect(0, 0, 1, 1), QRect(90, 180, 271, 91), 10);
    ASSERT_EQ(frames.size(), 10);
    EXPECT_EQ(frames.first(), QRect(0, 0, 1, 1));
    EXPECT_EQ(frames.at(1), QRect(10, 20, 31, 11));
    EXPECT_EQ(frames.last(), QRect(90, 180, 271, 91));
    EXPECT_EQ(ui::OutlineAnimation::frames(QRect(5, 5, 10, 10), QRect(0, 0, 20, 20), 1).size(), 2)
        << "at least the two ends";
}

TEST(OutlineAnimation, DrawnOutlineIsGoneWhenTheAnimationReturns)
{
    auto visibleWindows = [] {
        int n = 0;
        for (const QWidget *w : QApplication::topLevelWidgets())
            n += w->isVisible() ? 1 : 0;
        return n;
    };
    const int before = visibleWindows();
    ui::OutlineAnimation::instance().run(QRect(10, 10, 1, 1), QRect(50, 40, 200, 120));
    EXPECT_EQ(visibleWindows(), before);
}

TEST_F(FormHelpers, HelpRequestWithoutHelpSaysSo)
{
    QWidget form;
    EXPECT_EQ(VBTools::NoHelpHook(&form, 15, 1, 2), 15);
    EXPECT_TRUE(testsupport::messages().shown().isEmpty()) << "other messages pass quietly";
    EXPECT_EQ(VBTools::NoHelpHook(&form, VBTools::HelpRequestMessage, 0, 0), VBTools::HelpRequestMessage);
    EXPECT_EQ(onlyBox().text, QStringLiteral("Es ist keine Hilfe verfügbar"));
    EXPECT_EQ(ui::buttonsOf(onlyBox().style), ui::OkOnly);

    testsupport::messages().clear();
    auto *edit = new QLineEdit(&form);
    VBTools::InstallNoHelpHook(&form);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(edit, &f1);
    EXPECT_EQ(onlyBox().text, QStringLiteral("Es ist keine Hilfe verfügbar")) << "F1 in a child field";
    QKeyEvent other(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    QApplication::sendEvent(edit, &other);
    EXPECT_EQ(testsupport::messages().shown().size(), 1);
}

TEST_F(FormHelpers, SystemFontsInPoints)
{
    const VBTools::SystemFontSizes sizes = VBTools::ReadSystemFonts();
    for (double size : {sizes.caption, sizes.smallCaption, sizes.menu, sizes.status, sizes.message, sizes.iconTitle}) {
        EXPECT_GT(size, 3.0);
        EXPECT_LT(size, 72.0);
    }
}

}  // namespace
