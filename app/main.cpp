#include <QApplication>
#include <QList>
#include <QStringList>

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

#include "app/Register.h"
#include "framework/MainWindowService.h"
#include "platform/ui/AltLetters.h"
#include "platform/ui/ExitService.h"
#include "platform/ui/ProgramLook.h"
#include "platform/win/Paths.h"
#include "platform/win/WholeFile.h"
#include "shell/MainMenu.h"
#include "shell/MeravoBASStart.h"

namespace {

// The command line as the program received it: the arguments joined by blanks,
// taken before the toolkit removes its own options.
QString commandLineOf(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args.join(QLatin1Char(' '));
}

// The toolkit's messages while it opens its display. It ends the program
// with a fatal message when no display can be reached (over ssh, a DISPLAY
// that is gone): that is told in one line, and the program ends with status
// 1. Any other message goes on as the toolkit gives it.
class DisplayOpening {
public:
    DisplayOpening()
    {
        // A platform chosen by name is the toolkit's to report on.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            m_previous = qInstallMessageHandler(held);
        s_current = this;
    }
    // The display is open: what was held goes on.
    ~DisplayOpening()
    {
        s_current = nullptr;
        if (!m_previous)
            return;
        qInstallMessageHandler(m_previous);
        for (const Held &h : m_held)
            m_previous(h.type, QMessageLogContext(), h.text);
    }
    DisplayOpening(const DisplayOpening &) = delete;
    DisplayOpening &operator=(const DisplayOpening &) = delete;

private:
    struct Held {
        QtMsgType type;
        QString text;
    };
    static void held(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        DisplayOpening *self = s_current;
        if (type != QtFatalMsg) {
            self->m_held.append({type, text});
            return;
        }
        bool display = false;
        for (const Held &h : self->m_held)
            display = display || h.text.contains(QLatin1String("display"), Qt::CaseInsensitive);
        if (!display) {
            for (const Held &h : self->m_held)
                self->m_previous(h.type, QMessageLogContext(), h.text);
            self->m_previous(type, context, text);
            return;
        }
        const auto value = [](const char *name) {
            return qEnvironmentVariableIsSet(name) ? QStringLiteral("\"%1\"").arg(qEnvironmentVariable(name))
                                                   : QStringLiteral("not set");
        };
        const QByteArray line =
            QStringLiteral("meravo: no display can be opened for the program's windows (DISPLAY %1, WAYLAND_DISPLAY "
                           "%2): start it in a desktop session, or set DISPLAY or WAYLAND_DISPLAY to a display that "
                           "can be reached\n")
                .arg(value("DISPLAY"), value("WAYLAND_DISPLAY"))
                .toLocal8Bit();
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.constData(), size_t(line.size()));
        ::_exit(1);
    }

    static inline DisplayOpening *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QList<Held> m_held;
};

// A logout or a shutdown (SIGTERM, SIGHUP) ends the program through its own
// end, which closes its databases, not at once. The handler only writes the
// signal's number into a pipe that the event loop reads.
int g_signalPipe[2] = {-1, -1};

void passSignal(int signal)
{
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &number, 1);
}

void endOnSignals(QObject *owner)
{
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        unsigned char number = 0;
        if (::read(g_signalPipe[0], &number, 1) == 1)
            ui::ExitService::instance().exitProgram(128 + number, ui::ExitService::Question::Skip);
    });
    struct sigaction action = {};
    action.sa_handler = passSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

}  // namespace

int main(int argc, char **argv)
{
    const QString commandLine = commandLineOf(argc, argv);
    win::provideRuntimeFolder();
    win::failWritesPastTheSizeLimit();
    std::optional<DisplayOpening> opening(std::in_place);
    QApplication app(argc, argv);
    opening.reset();
    QApplication::setApplicationName(QStringLiteral("Meravo"));
    ui::ApplyProgramLook(app);
    ui::InstallAltLetterFilter(app);
    endOnSignals(&app);
    app::RegisterAllTargets();

    MainMenu mainMenu;
    framework::MainWindowService::install(&mainMenu);
    if (!MeravoBAS::Main(commandLine))
        return 1;
    return app.exec();
}
