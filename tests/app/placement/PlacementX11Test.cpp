// Where the forms the main window's commands open lie on a 1366 x 768 screen
// (or the size MERAVO_SCREEN_SIZE gives)
// under a window manager, as it sees them: the client window's geometry and
// the frame it reports around it. First with no place stored, then with every
// place stored as on a 1920 x 1080 screen at its bottom right: the frame lies
// inside the screen's available area and every button of the form is on the
// screen.
//
// Runs on a real X server (PlacementX11Test.sh starts one with openbox and
// names it in MERAVO_WM_PID, so that a test can hold it and make its answers
// come late).

#include "tests/app/DemoAppFixture.h"

#include <QGuiApplication>
#include <qguiapplication_platform.h>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QWindow>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

#include "planning/Planung.h"
#include "platform/grid/KeyCodes.h"
#include "platform/grid/SpreadGrid.h"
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
    QRect frame;                     // where its frame is, once framed
    QMargins extents;                // the frame around the client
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
        if (w.framed) {
            w.extents = QMargins(extents.captured(1).toInt(), extents.captured(3).toInt(), extents.captured(2).toInt(),
                                 extents.captured(4).toInt());
            w.frame = w.client.marginsAdded(w.extents);
        }
        return w;
    }
};

// The window manager's answer to a request for the extents of a frame (on a
// window of its own): it comes after everything asked of it before, so the
// window manager has handled that.
bool windowManagerCaughtUp()
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t *c = x11->connection();
    const auto atom = [c](const char *name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    const xcb_atom_t request = atom("_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = probe;
    message.type = request;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(c);
    const bool answered = QTest::qWaitFor(
        [&] {
            std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
                xcb_get_property_reply(c, xcb_get_property(c, 0, probe, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr),
                &std::free);
            return reply && xcb_get_property_value_length(reply.get()) == 16;
        },
        10000);
    xcb_destroy_window(c, probe);
    xcb_flush(c);
    return answered;
}

// Holds the window manager while it lives (SIGSTOP, SIGCONT at its end): what
// the program asks of it meanwhile is answered late, all at once. It is held
// once it has caught up, never in the middle of its work, where it may hold
// the whole X server.
class WindowManagerHeld {
public:
    WindowManagerHeld() : m_pid(qEnvironmentVariableIntValue("MERAVO_WM_PID"))
    {
        if (m_pid > 0 && windowManagerCaughtUp())
            ::kill(m_pid, SIGSTOP);
        else
            m_pid = 0;
    }
    ~WindowManagerHeld()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGCONT);
    }
    WindowManagerHeld(const WindowManagerHeld &) = delete;
    WindowManagerHeld &operator=(const WindowManagerHeld &) = delete;
    bool held() const { return m_pid > 0; }

private:
    pid_t m_pid;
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
        const QRect room = screen->availableGeometry();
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

        // The frame the window manager reports lies inside (what the form
        // asked for before it was framed is no longer in its hints).
        EXPECT_TRUE(room.contains(managed.frame))
            << "lies at " << text(managed.frame).toStdString() << ", room " << text(room).toStdString();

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
// is its frame's), also when the window manager answers late.
class Reopening : public PlacementX11 {
protected:
    // Where the window's client area lies once the platform has shown it.
    virtual QRect clientOf(QWidget *window) { return settled(window).client; }

    // The one window that opening shows; with late, the window manager is
    // held while the program places and shows it.
    static QWidget *opened(const std::function<void()> &open, bool late = false)
    {
        const QSet<QWidget *> before = shownWindows();
        {
            std::optional<WindowManagerHeld> held;
            if (late) {
                held.emplace();
                EXPECT_TRUE(held->held()) << "no window manager named in MERAVO_WM_PID";
            }
            open();
            QApplication::processEvents();
        }
        const QSet<QWidget *> shown = shownWindows() - before;
        EXPECT_EQ(shown.size(), 1);
        return shown.size() == 1 ? *shown.cbegin() : nullptr;
    }
    QWidget *opened(CommandSource source, int index, bool late = false)
    {
        return opened([&] { mainWindow->action(source, index)->trigger(); }, late);
    }
    void closeAll()
    {
        closeForms();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        testsupport::messages().clear();
    }

    void checkEveryFormReopens(bool late = false)
    {
        for (const shell::MainCommand *c : formCommands()) {
            SCOPED_TRACE(QStringLiteral("%1 %2 (%3)")
                             .arg(shell::SourceName(c->source))
                             .arg(c->index)
                             .arg(c->caption.trimmed())
                             .toStdString());
            QList<QRect> clients;
            for (int opening = 0; opening < 3; ++opening) {
                QWidget *form = nullptr;
                {
                    // Late: held from the closing before on.
                    std::optional<WindowManagerHeld> held;
                    if (late) {
                        held.emplace();
                        EXPECT_TRUE(held->held()) << "no window manager named in MERAVO_WM_PID, or it does not answer";
                    }
                    if (opening > 0)
                        closeAll();
                    form = opened(c->source, c->index);
                }
                ASSERT_NE(form, nullptr);
                clients << clientOf(form);
            }
            closeAll();
            // The place; a form that sizes itself once shown (Pläne
            // ausgeben) may do so before or after it is measured.
            EXPECT_EQ(clients.at(1).topLeft(), clients.at(0).topLeft())
                << text(clients.at(0)).toStdString() << " then " << text(clients.at(1)).toStdString();
            EXPECT_EQ(clients.at(2).topLeft(), clients.at(0).topLeft())
                << text(clients.at(0)).toStdString() << " then " << text(clients.at(2)).toStdString();
        }
    }

    // "Stationen wechseln" and "Katalog Bereiche" have no place stored and
    // would both open beside the main window: the catalogue opens offset
    // from the tool form by a title bar, as a further look-up does.
    void checkNoFormOpensOverAnother()
    {
        clientOf(mainWindow.get());
        QWidget *stations = opened(CommandSource::Extras, 5);
        ASSERT_NE(stations, nullptr);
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

    enum class MainWindowStart { AsItOpens, ClosedLow, ClosedLowWindowManagerLate };

    void checkMainWindowOverThreeStarts(MainWindowStart how = MainWindowStart::AsItOpens)
    {
        if (how != MainWindowStart::AsItOpens) {
            // Its frame's bottom on the bottom of the available area.
            const QRect frame = settled(mainWindow.get()).frame;
            const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
            mainWindow->move(frame.left(), area.bottom() + 1 - frame.height());
            EXPECT_EQ(settled(mainWindow.get()).frame.bottom(), area.bottom());
        }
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
            {
                std::optional<WindowManagerHeld> held;
                if (how == MainWindowStart::ClosedLowWindowManagerLate) {
                    held.emplace();
                    EXPECT_TRUE(held->held());
                }
                startProgram(QStringLiteral("quorta"), iniFile());
            }
            ASSERT_FALSE(HasFatalFailure());
        }
        for (int start = 1; start < 3; ++start)
            EXPECT_EQ(clients.at(start), clients.at(0)) << "start " << start + 1 << ": "
                                                        << text(clients.at(start)).toStdString() << ", first "
                                                        << text(clients.at(0)).toStdString();
    }
};

// The stored place of a form (its frame's corner, in pixels) and entries
// with another place.
QPoint placeOf(const QString &entry)
{
    const QStringList items = entry.split(QLatin1Char(','));
    const QScreen *screen = QGuiApplication::primaryScreen();
    return items.size() < 2 ? QPoint() : QPoint(qRound(items[1].toDouble() * screen->logicalDotsPerInchX() / 1440),
                                                qRound(items[0].toDouble() * screen->logicalDotsPerInchY() / 1440));
}

QString withPlace(const QString &entry, const QPoint &at)
{
    QStringList items = entry.split(QLatin1Char(','));
    const QScreen *screen = QGuiApplication::primaryScreen();
    items[0] = QString::number(qRound(at.y() * 1440 / screen->logicalDotsPerInchY()));
    items[1] = QString::number(qRound(at.x() * 1440 / screen->logicalDotsPerInchX()));
    return items.join(QLatin1Char(','));
}

QString storedEntry(const QString &key)
{
    return VBTools::ReadIni(QStringLiteral("Position"), key, vb::Variant(QString())).toString();
}

void storeEntry(const QString &key, const QString &entry)
{
    VBTools::WriteIni(QStringLiteral("Position"), key, vb::Variant(entry));
}

// Whether the frames' corners lie within a title bar of one another.
bool near(const QRect &one, const QRect &other)
{
    const int step = qRound(32 * QGuiApplication::primaryScreen()->logicalDotsPerInchY() / 96.0);
    const QPoint apart = one.topLeft() - other.topLeft();
    return std::abs(apart.x()) < step && std::abs(apart.y()) < step;
}

TEST_F(Reopening, EveryFormOfTheMainMenuOpensWhereItClosed)
{
    checkEveryFormReopens();
}

// The window manager held while each form is placed and shown: its answers
// come late, and the forms still open where they closed.
TEST_F(Reopening, EveryFormOpensWhereItClosedAlsoWhenTheWindowManagerAnswersLate)
{
    checkEveryFormReopens(true);
}

TEST_F(Reopening, AFormWithoutPlaceOpensOffsetFromAnotherAtItsPlace)
{
    checkNoFormOpensOverAnother();
}

TEST_F(Reopening, TheMainWindowOpensWhereItClosedOverThreeStarts)
{
    checkMainWindowOverThreeStarts();
}

// Closed with its frame on the bottom of the screen's available area (below
// where a title bar and a border more would fit), also with the window
// manager answering late at each start.
TEST_F(Reopening, TheMainWindowClosedLowOnTheScreenOpensWhereItClosed)
{
    for (const MainWindowStart how : {MainWindowStart::ClosedLow, MainWindowStart::ClosedLowWindowManagerLate}) {
        SCOPED_TRACE(how == MainWindowStart::ClosedLow ? "window manager at once" : "window manager late");
        checkMainWindowOverThreeStarts(how);
        if (HasFatalFailure())
            return;
    }
}

// Katalog Bereiche and Katalog Personal stored at (or a few pixels from) the
// corner of "Stationen wechseln", which is open: each opens offset from it,
// and keeps its stored place for the next time it opens alone.
TEST_F(Reopening, AFormStoredAtAnotherWindowsPlaceOpensClearOfItAndKeepsItsPlace)
{
    for (const int catalogue : {5, 40}) {
        QWidget *form = opened(CommandSource::Kataloge, catalogue);
        ASSERT_NE(form, nullptr);
        settled(form);
        const QString key = VBTools::FormPositionKey(form);
        closeAll();
        QString entry = storedEntry(key);
        ASSERT_FALSE(entry.isEmpty());
        for (const QPoint &apart : {QPoint(0, 0), QPoint(-6, 1)}) {
            SCOPED_TRACE(QStringLiteral("%1 stored %2,%3 from its corner")
                             .arg(key)
                             .arg(apart.x())
                             .arg(apart.y())
                             .toStdString());
            QWidget *stations = opened(CommandSource::Extras, 5);
            ASSERT_NE(stations, nullptr);
            const QRect tool = settled(stations).frame;
            entry = withPlace(entry, tool.topLeft() + apart);
            storeEntry(key, entry);
            form = opened(CommandSource::Kataloge, catalogue);
            ASSERT_NE(form, nullptr);
            const QRect put = settled(form).frame;
            EXPECT_FALSE(near(put, tool)) << text(put).toStdString() << " by " << text(tool).toStdString();
            EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(put)) << text(put).toStdString();

            // Closed where the program put it: its stored place stays.
            closeAll();
            EXPECT_EQ(placeOf(storedEntry(key)), placeOf(entry));
            form = opened(CommandSource::Kataloge, catalogue);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(settled(form).frame.topLeft(), tool.topLeft() + apart);
            closeAll();
        }
    }

    // Moved by the user, the form stores where it was moved to.
    QWidget *stations = opened(CommandSource::Extras, 5);
    ASSERT_NE(stations, nullptr);
    settled(stations);
    QWidget *areas = opened(CommandSource::Kataloge, 5);
    ASSERT_NE(areas, nullptr);
    const QRect put = settled(areas).frame;
    const QString key = VBTools::FormPositionKey(areas);
    areas->move(put.topLeft() + QPoint(50, 40));
    EXPECT_EQ(settled(areas).frame.topLeft(), put.topLeft() + QPoint(50, 40));
    closeAll();
    EXPECT_EQ(placeOf(storedEntry(key)), put.topLeft() + QPoint(50, 40));
}

// A look-up of the plan editor (Personal) stored a few pixels from where
// another one (Häufigkeiten) is open: it opens offset from it, and keeps its
// stored place.
TEST_F(Reopening, ALookUpStoredNearAnotherOpensOffsetFromItAndKeepsItsPlace)
{
    QWidget *window = opened(CommandSource::Bearbeiten, 10);
    auto *editor = qobject_cast<Planung *>(window);
    ASSERT_NE(editor, nullptr);
    settled(editor);
    // A new line, and Insert in a grid opens its catalogue as look-up.
    editor->BMAccept->click();
    const auto lookUp = [&](grid::SpreadGrid *g, int column) {
        return opened([&] {
            g->SetActiveCell(column, 1);
            int key = grid::vk::Insert;
            editor->GridKeyDown(g, key, 0);
        });
    };
    QWidget *staff = lookUp(editor->PersoTab, 3);
    ASSERT_NE(staff, nullptr);
    settled(staff);
    const QString key = VBTools::FormPositionKey(staff);
    staff->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();

    QWidget *frequencies = lookUp(editor->HaeufTab, 2);
    ASSERT_NE(frequencies, nullptr);
    const QRect first = settled(frequencies).frame;
    // Beside it, on the screen (a place off the screen is moved in).
    const QPoint apart(first.left() - 6 > QGuiApplication::primaryScreen()->availableGeometry().left() ? -6 : 6, 1);
    const QString entry = withPlace(storedEntry(key), first.topLeft() + apart);
    storeEntry(key, entry);
    staff = lookUp(editor->PersoTab, 3);
    ASSERT_NE(staff, nullptr);
    const QRect second = settled(staff).frame;
    EXPECT_FALSE(near(second, first)) << text(second).toStdString() << " by " << text(first).toStdString();
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(second)) << text(second).toStdString();
    staff->close();
    QApplication::processEvents();
    EXPECT_EQ(placeOf(storedEntry(key)), placeOf(entry));

    // The editor's new line is discarded.
    testsupport::messages().answerNext(ui::AnswerNo);
    closeAll();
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
