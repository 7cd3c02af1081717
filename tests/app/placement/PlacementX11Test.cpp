// Where the forms the main window's commands open lie on a 1366 x 768 screen
// (or the size MERAVO_SCREEN_SIZE gives)
// under a window manager, as it sees them: the place and size each asks for
// (WM_NORMAL_HINTS) and the client window's geometry. First with no place
// stored, then with every place stored as on a 1920 x 1080 screen at its
// bottom right: the client rectangle lies on the screen below a title bar and
// every button of the form is on the screen.
//
// Runs on a real X server (PlacementX11Test.sh starts one with openbox).

#include "tests/app/DemoAppFixture.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QWindow>
#include <optional>

#include "shell/MainMenuCommands.h"

namespace {

using shell::CommandSource;
using shell::ShowKind;

// Twips per pixel at 96 dots per inch, as on the larger screen.
constexpr int TwipsPerPixelAt96 = 15;
const QSize LargerScreen(1920, 1080);

QString output(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

std::optional<QList<int>> numbersAfter(const QString &text, const QString &label)
{
    const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral("\\s*(-?\\d+)(?:\\D+?(-?\\d+))?"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    QList<int> numbers{m.captured(1).toInt()};
    if (m.hasCaptured(2))
        numbers << m.captured(2).toInt();
    return numbers;
}

// What the window manager knows of a client window.
struct ManagedWindow {
    bool viewable = false;
    QRect client;                    // where the client window is
    std::optional<QRect> requested;  // the client rectangle WM_NORMAL_HINTS asks for
    QString hints;                   // as xprop shows them
    bool framed = false;             // the window manager has put its frame around it (_NET_FRAME_EXTENTS)

    static ManagedWindow of(WId id)
    {
        ManagedWindow w;
        const QString hex = QStringLiteral("0x%1").arg(id, 0, 16);
        const QString info = output(QStringLiteral("xwininfo"), {QStringLiteral("-id"), hex});
        w.viewable = info.contains(QStringLiteral("Map State: IsViewable"));
        const auto x = numbersAfter(info, QStringLiteral("Absolute upper-left X:"));
        const auto y = numbersAfter(info, QStringLiteral("Absolute upper-left Y:"));
        const auto width = numbersAfter(info, QStringLiteral("Width:"));
        const auto height = numbersAfter(info, QStringLiteral("Height:"));
        if (x && y && width && height)
            w.client = QRect(x->at(0), y->at(0), width->at(0), height->at(0));

        w.hints = output(QStringLiteral("xprop"), {QStringLiteral("-id"), hex, QStringLiteral("WM_NORMAL_HINTS"),
                                                   QStringLiteral("_NET_FRAME_EXTENTS")});
        const QRegularExpressionMatch extents =
            QRegularExpression(QStringLiteral("_NET_FRAME_EXTENTS\\(CARDINAL\\) = (\\d+), (\\d+), (\\d+), (\\d+)"))
                .match(w.hints);
        w.framed = extents.hasMatch();
        const auto location = numbersAfter(w.hints, QStringLiteral("specified location:"));
        const auto size = numbersAfter(w.hints, QStringLiteral("specified size:"));
        if (!location || location->size() < 2 || !size || size->size() < 2)
            return w;
        QPoint at(location->at(0), location->at(1));
        // North-west gravity places the frame there: the client lies inside
        // the frame's left and top edges (left, right, top, bottom).
        if (!w.hints.contains(QStringLiteral("window gravity: Static"))) {
            if (!extents.hasMatch())
                return w;
            at += QPoint(extents.captured(1).toInt(), extents.captured(3).toInt());
        }
        w.requested = QRect(at, QSize(size->at(0), size->at(1)));
        return w;
    }
};

// The size of the virtual screen the wrapper started.
QSize virtualScreen()
{
    const QStringList size = qEnvironmentVariable("MERAVO_SCREEN_SIZE", QStringLiteral("1366x768")).split(QLatin1Char('x'));
    return size.size() == 2 ? QSize(size[0].toInt(), size[1].toInt()) : QSize();
}

QString text(const QRect &r)
{
    return QStringLiteral("%1x%2%3%4%5%6")
        .arg(r.width())
        .arg(r.height())
        .arg(r.x() < 0 ? QString() : QStringLiteral("+"))
        .arg(r.x())
        .arg(r.y() < 0 ? QString() : QStringLiteral("+"))
        .arg(r.y());
}

class PlacementX11 : public DemoAppFixture {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs an X server with a window manager (PlacementX11Test.sh)";
        DemoAppFixture::SetUp();
    }

    // Every menu command that opens a form of its own.
    static QList<const shell::MainCommand *> formCommands()
    {
        QList<const shell::MainCommand *> commands;
        for (const shell::MainCommand &c : shell::MainCommands()) {
            const bool menu = c.source != CommandSource::Toolbar && c.source != CommandSource::StatusBar;
            const bool opensForm = c.how == ShowKind::Modeless || c.how == ShowKind::ModelessAtOnce
                                   || c.how == ShowKind::NoOwner || c.how == ShowKind::ShowsForm;
            if (menu && opensForm && !c.hidden)
                commands << &c;
        }
        return commands;
    }

    // Opens every form in turn, checks where it lies and closes it again.
    void checkEveryForm(const char *when)
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        const QRect whole = screen->geometry();
        ASSERT_EQ(whole.size(), virtualScreen()) << "the virtual screen";
        const int title = qRound(32 * screen->logicalDotsPerInchY() / 96.0);
        const QRect room = screen->availableGeometry().adjusted(0, title, 0, 0);
        for (const shell::MainCommand *c : formCommands()) {
            const QString name = QStringLiteral("%1 %2 (%3) %4")
                                     .arg(shell::SourceName(c->source))
                                     .arg(c->index)
                                     .arg(c->caption.trimmed(), QString::fromLatin1(when));
            SCOPED_TRACE(name.toStdString());
            const QSet<QWidget *> before = shownWindows();
            QAction *command = mainWindow->action(c->source, c->index);
            ASSERT_NE(command, nullptr);
            command->trigger();
            QApplication::processEvents();
            const QSet<QWidget *> opened = shownWindows() - before;
            EXPECT_EQ(opened.size(), 1) << shownTexts().join(QLatin1Char('|')).toStdString();
            for (QWidget *form : opened)
                checkForm(form, room, whole);
            closeForms();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
            testsupport::messages().clear();
        }
    }

    // Waits until the window manager has mapped, framed and placed the form,
    // as a user sees it, and Qt has heard where.
    static ManagedWindow settled(QWidget *form)
    {
        ManagedWindow managed;
        const bool done = QTest::qWaitFor(
            [&] {
                if (!form->windowHandle() || !form->windowHandle()->isExposed())
                    return false;
                managed = ManagedWindow::of(form->winId());
                return managed.viewable && managed.framed && managed.client == form->geometry();
            },
            5000);
        EXPECT_TRUE(done) << "not mapped and framed where Qt has it: " << text(managed.client).toStdString()
                          << " / " << text(form->geometry()).toStdString() << "\n"
                          << managed.hints.toStdString();
        return managed;
    }

    void checkForm(QWidget *form, const QRect &room, const QRect &whole)
    {
        const QString formName = form->objectName();
        SCOPED_TRACE(formName.toStdString());
        const ManagedWindow managed = settled(form);
        ASSERT_FALSE(HasFailure());

        ASSERT_TRUE(managed.requested) << managed.hints.toStdString();
        EXPECT_TRUE(room.contains(*managed.requested))
            << "asks for " << text(*managed.requested).toStdString() << ", room " << text(room).toStdString() << "\n"
            << managed.hints.toStdString();
        EXPECT_TRUE(room.contains(managed.client))
            << "lies at " << text(managed.client).toStdString() << ", room " << text(room).toStdString();

        QStringList cutOff;
        for (const QPushButton *b : form->findChildren<QPushButton *>()) {
            if (b->window() != form || !b->isVisibleTo(form))
                continue;
            const QRect button(managed.client.topLeft() + b->mapTo(form, QPoint(0, 0)), b->size());
            if (!whole.contains(button) || !managed.client.contains(button))
                cutOff << QStringLiteral("%1 \"%2\" %3").arg(b->objectName(), b->text(), text(button));
        }
        EXPECT_EQ(cutOff, QStringList()) << "buttons off the screen";
    }

    // Every stored place as the same form would store it on the larger
    // screen: grown by its proportions, in the bottom right corner.
    int storePlacesOfTheLargerScreen()
    {
        const QString section = QStringLiteral("Position");
        const QStringList keys = win::PrivateProfile::keyNames(iniFile(), section);
        for (const QString &key : keys) {
            const QString entry = VBTools::ReadIni(section, key, vb::Variant(QString())).toString();
            QStringList items = entry.split(QLatin1Char(','));
            if (items.size() < 4)
                continue;
            const int t = TwipsPerPixelAt96;
            const int height = qRound(items[2].toDouble() * LargerScreen.height() / virtualScreen().height());
            const int width = qRound(items[3].toDouble() * LargerScreen.width() / virtualScreen().width());
            items[0] = QString::number(LargerScreen.height() * t - height - 48 * t);
            items[1] = QString::number(LargerScreen.width() * t - width - 8 * t);
            items[2] = QString::number(height);
            items[3] = QString::number(width);
            VBTools::WriteIni(section, key, vb::Variant(items.join(QLatin1Char(','))));
        }
        return int(keys.size());
    }
};

// Opens, closes and reopens every form of the main menu, and starts the
// program three times: each time a form or the main window opens, its client
// rectangle is where it was the time before (the place it stores on closing
// is its frame's).
class Reopening : public PlacementX11 {
protected:
    // Where the window's client area lies once the platform has shown it.
    virtual QRect clientOf(QWidget *window) { return settled(window).client; }

    void checkEveryFormReopens()
    {
        for (const shell::MainCommand *c : formCommands()) {
            SCOPED_TRACE(QStringLiteral("%1 %2 (%3)")
                             .arg(shell::SourceName(c->source))
                             .arg(c->index)
                             .arg(c->caption.trimmed())
                             .toStdString());
            QList<QRect> clients;
            for (int opening = 0; opening < 3; ++opening) {
                const QSet<QWidget *> before = shownWindows();
                mainWindow->action(c->source, c->index)->trigger();
                QApplication::processEvents();
                const QSet<QWidget *> opened = shownWindows() - before;
                ASSERT_EQ(opened.size(), 1);
                clients << clientOf(*opened.cbegin());
                closeForms();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QApplication::processEvents();
                testsupport::messages().clear();
            }
            EXPECT_EQ(clients.at(1), clients.at(0)) << text(clients.at(0)).toStdString() << " then "
                                                    << text(clients.at(1)).toStdString();
            EXPECT_EQ(clients.at(2), clients.at(0)) << text(clients.at(0)).toStdString() << " then "
                                                    << text(clients.at(2)).toStdString();
        }
    }

    // "Stationen wechseln" and "Katalog Bereiche" have no place stored and
    // would both open beside the main window: the catalogue opens offset
    // from the tool form by a title bar, as a further look-up does.
    void checkNoFormOpensOverAnother()
    {
        clientOf(mainWindow.get());
        const QSet<QWidget *> before = shownWindows();
        trigger(CommandSource::Extras, 5);
        const QSet<QWidget *> opened = shownWindows() - before;
        ASSERT_EQ(opened.size(), 1);
        QWidget *stations = *opened.cbegin();
        const QRect first = clientOf(stations);
        trigger(CommandSource::Kataloge, 5);
        QWidget *areas = shownForm<CatalogueForm>(QStringLiteral("Bereiche"));
        ASSERT_NE(areas, nullptr);
        const QRect second = clientOf(areas);
        const QScreen *screen = QGuiApplication::primaryScreen();
        const int step = qRound(32 * screen->logicalDotsPerInchY() / 96.0);
        EXPECT_EQ(second.topLeft() - first.topLeft(), QPoint(step, step))
            << areas->windowTitle().toStdString() << " at " << text(second).toStdString() << ", "
            << stations->windowTitle().toStdString() << " at " << text(first).toStdString();
        EXPECT_TRUE(screen->availableGeometry().contains(second)) << text(second).toStdString();
    }

    void checkMainWindowOverThreeStarts()
    {
        QList<QRect> clients;
        for (int start = 0; start < 3; ++start) {
            clients << clientOf(mainWindow.get());
            // As the main window's unloading stores it.
            VBTools::SaveFormPosition(mainWindow.get());
            ASSERT_FALSE(VBTools::ReadIni(QStringLiteral("Position"), VBTools::FormPositionKey(mainWindow.get()),
                                          vb::Variant(QString()))
                             .toString()
                             .isEmpty());
            closeForms();
            mainWindow.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
            startProgram(QStringLiteral("quorta"), iniFile());
            ASSERT_FALSE(HasFatalFailure());
        }
        for (int start = 1; start < 3; ++start)
            EXPECT_EQ(clients.at(start), clients.at(0)) << "start " << start + 1 << ": "
                                                        << text(clients.at(start)).toStdString() << ", first "
                                                        << text(clients.at(0)).toStdString();
    }
};

TEST_F(Reopening, EveryFormOfTheMainMenuOpensWhereItClosed)
{
    checkEveryFormReopens();
}

TEST_F(Reopening, AFormWithoutPlaceOpensOffsetFromAnotherAtItsPlace)
{
    checkNoFormOpensOverAnother();
}

TEST_F(Reopening, TheMainWindowOpensWhereItClosedOverThreeStarts)
{
    checkMainWindowOverThreeStarts();
}

// The same without a window manager, in process on the offscreen platform.
class ReopeningOffscreen : public Reopening {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
            GTEST_SKIP() << "the offscreen platform's row";
        DemoAppFixture::SetUp();
    }
    QRect clientOf(QWidget *window) override
    {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window->geometry();
    }
};

TEST_F(ReopeningOffscreen, EveryFormOfTheMainMenuOpensWhereItClosed)
{
    checkEveryFormReopens();
}

TEST_F(ReopeningOffscreen, AFormWithoutPlaceOpensOffsetFromAnotherAtItsPlace)
{
    checkNoFormOpensOverAnother();
}

TEST_F(ReopeningOffscreen, TheMainWindowOpensWhereItClosedOverThreeStarts)
{
    checkMainWindowOverThreeStarts();
}

TEST_F(PlacementX11, EveryFormOpensOnTheScreenWithItsButtonsFirstAndWithAPlaceStoredOnALargerScreen)
{
    ASSERT_FALSE(formCommands().isEmpty());
    checkEveryForm("first opening");
    ASSERT_GT(storePlacesOfTheLargerScreen(), 0) << "no form stored its place";
    checkEveryForm("stored on 1920 x 1080");
}

}  // namespace
