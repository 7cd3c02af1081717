// The picture program's runner: builds the sandbox, runs every registered
// page (or those whose name contains one of the arguments) and writes one PNG
// per page. Usage: look [--out <folder>] [--list] [name part ...]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWidget>
#include <cstdio>
#include <memory>

#include "catalogs/Katalog.h"
#include "data/DBTOOLS.h"
#include "data/DataInitialize.h"
#include "data/DataSchema.h"
#include "platform/db/Engine.h"
#include "platform/db/JetRewriter.h"
#include "platform/db/SqliteBackend.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/ExitService.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/ProgramLook.h"
#include "platform/win/Environment.h"
#include "platform/win/PrivateProfile.h"
#include "framework/KatalogSeek.h"
#include "tests/look/Look.h"
#include "tests/support/ScreenRoom.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/ShellServices.h"
#include "util/VBToolsGlobals.h"

namespace look {
namespace {

// A static inside the function is built on first use, so pages can register before main starts,
// whatever order the files are initialised in. The map is sorted, so pages are listed and run in
// the order of their names, not in the order of registration. A name registered twice keeps the
// later builder.
QMap<QString, Builder> &pages()
{
    static QMap<QString, Builder> map;
    return map;
}

// Owns the temporary folder and the substitute services. Their addresses are installed
// program-wide, so the object must live as long as anything may call them; it is created once and
// stays to the end of the program.
struct Sandbox {
    QTemporaryDir tmp;
    win::FakeEnvironment env;
    win::FakeClock clock;
    util::ShellServices shell;
    ui::ScriptedMessageService messages;
    ui::RecordingExitService exits;
    ui::ScriptedDialogService dialogs;
};

// Null until makeSandbox has run. sandboxPath and the clean-up at the end of main use it without a
// test.
Sandbox *g_sandbox = nullptr;
QMap<const QWidget *, QSize> g_openedAt;  // forms a page resized for its picture
QStringList g_notes;  // boxes shown and failed statements, per page
// Name put before each note. It is set before a page's builder runs, so that boxes and failed
// statements are listed under the page that caused them.
QString g_page;

// Collects lines such as "html-SaveAs: skipped", which main prints after the last page. Both
// values go into one arg call, so a "%1" inside the text is not taken for a placeholder.
void note(const QString &text)
{
    g_notes << QStringLiteral("%1: %2").arg(g_page, text);
}

// Sample rows every page may rely on: areas of each kind, objects, groups,
// standard texts, frequencies, staff, disinfectants, materials and parameters.
QStringList sampleRows()
{
    // The record numbers are fixed because other rows and pages refer to them: the two plan lines
    // name objects 1 and 3, "Waschbecken" and "Patientenbett".
    return {
        QStringLiteral("INSERT INTO MV_BEREICH (BA_RECID, BA_CODE, BA_BEZEICH, BA_TYP) VALUES "
                       "(1, 'ST1', 'Station 1 Innere Medizin', 1), (2, 'ST2', 'Station 2 Chirurgie', 1), "
                       "(3, 'OP', 'Zentral-OP', 1), (4, 'ITS', 'Intensivstation', 1), "
                       "(12, 'MB-HAND', 'Merkblatt Händedesinfektion', 0), "
                       "(13, 'MB-MRSA', 'Merkblatt MRSA-Patienten', 0), "
                       "(20, 'PS-LAG', 'Pflegestandard Lagerung', 2), "
                       "(30, 'AB-ENDO', 'Aufbereitung Endoskope', 3)"),
        QStringLiteral("INSERT INTO MV_CHECKPOINT (CHE_RECID, CHE_CODE, CHE_BEZEICH) VALUES "
                       "(1, 'WB', 'Waschbecken'), (2, 'TOIL', 'Toilette und Urinal'), "
                       "(3, 'BETT', 'Patientenbett'), (4, 'FUSS', 'Fußboden im Patientenzimmer'), "
                       "(5, 'HAENDE', 'Hände des Personals')"),
        QStringLiteral("INSERT INTO MV_PLANUNG (PLA_RECID, PLA_ABLAUF, PLA_OBJEKT, PLA_HAEUFIGKEIT) VALUES "
                       "(7, 0, 1, 'täglich'), (8, 0, 3, 'nach Entlassung')"),
        QStringLiteral("INSERT INTO MV_GRUPPEN (GRP_RECID, GRP_CODE, GRP_BEZEICH, GRP_GRUPPE) VALUES "
                       "(1, 'SAN', 'Sanitärbereich', 201), (2, 'MOEB', 'Mobiliar', 201)"),
        QStringLiteral("INSERT INTO MV_STDTEXT (STD_RECID, STD_CODE, STD_BEZEICH, STD_TEXT) VALUES "
                       "(1, 'HD', 'Hygienische Händedesinfektion', 'Hände 30 Sekunden einreiben.'), "
                       "(2, 'FD', 'Flächendesinfektion', 'Wischdesinfektion mit Einwirkzeit.'), "
                       "(3, 'SCHUTZ', 'Schutzkleidung', 'Kittel, Handschuhe und Mund-Nasen-Schutz tragen.')"),
        QStringLiteral("INSERT INTO MV_HAEUFIGKEIT (HAE_RECID, HAE_CODE, HAE_BEZEICH) VALUES "
                       "(1, 'TGL', 'täglich'), (2, 'WÖ', 'wöchentlich'), (3, 'BB', 'bei Bedarf')"),
        QStringLiteral("INSERT INTO MV_PERSONAL (PE_RECID, PE_CODE, PE_BEZEICH) VALUES "
                       "(1, 'PFL', 'Pflegepersonal'), (2, 'REI', 'Reinigungsdienst')"),
        QStringLiteral("INSERT INTO MV_DESINFEKT (DES_RECID, DES_CODE, DES_BEZEICH, DES_WIRKSTOFF) VALUES "
                       "(1, 'STER', 'Sterillium', 'Propan-2-ol'), (2, 'TERR', 'Terralin Protect', 'Quats')"),
    };
}

// The order matters: first the folders, then the services, then the language texts and global
// values, and the database last. If the schema description can't be loaded, the function reports
// it and returns without database or sample rows, and main still goes on to the pages.
void makeSandbox()
{
    auto *box = new Sandbox;
    // Set before anything else, since sandboxPath reads it.
    g_sandbox = box;
    for (const char *sub : {"config", "prog", "db", "home", "state"})
        QDir(box->tmp.path()).mkpath(QLatin1String(sub));
    box->env.windowsDir = sandboxPath(QStringLiteral("config/"));
    box->env.programDir = sandboxPath(QStringLiteral("prog/"));
    // Whatever asks this environment for the home or state folder is led into the temporary folder
    // and not to the user's own files.
    box->env.variables.insert(QStringLiteral("HOME"), sandboxPath(QStringLiteral("home")));
    box->env.variables.insert(QStringLiteral("XDG_STATE_HOME"), sandboxPath(QStringLiteral("state")));
    win::Environment::install(&box->env);
    win::Clock::install(&box->clock);
    box->shell.initials = QStringLiteral("HY");
    box->shell.setFolder(1, sandboxPath(QStringLiteral("db/")));
    box->shell.clinic.insert(QStringLiteral("BEZEICH"), QStringLiteral("Klinikum Beispielstadt"));
    util::ShellServices::install(&box->shell);
    // Drops values read before the new environment was installed, so profile files are read afresh
    // from the sandbox.
    win::PrivateProfile::clearCache();

    // Boxes answer with their cancelling button; the report lists them.
    box->messages.onUnscripted = [](const QString &text, int style) {
        note(QStringLiteral("message box (style %1): %2").arg(style).arg(text.simplified()));
    };
    ui::MessageService::install(&box->messages);
    ui::ExitService::install(&box->exits);
    box->dialogs.onUnscripted = [](const ui::DialogRequest &request) {
        note(QStringLiteral("common dialog %1: %2").arg(int(request.kind)).arg(request.title));
    };
    ui::DialogService::install(&box->dialogs);
    // The catalogue look-ups, as the program installs them.
    static Katalog::SeekKatalogItemService seekService;
    // The service is static because it must still exist when pages use it, long after this
    // function has returned.
    KatalogSeek::install(&seekService);

    // The program works on a copy in the sandbox, which has to be there before InitLanguage is
    // given that folder.
    QFile::copy(QStringLiteral(MERAVO_LANGUAGE_DB), sandboxPath(QStringLiteral("prog/language.mdb")));
    LanguageBas::InitLanguage(6000, QString(), QString(), sandboxPath(QStringLiteral("prog/")), true);
    VBTools::InitGlobalValues(400);
    VBTools::SetGlobalValue(VBTools::GVEdition, vb::Variant(30));
    GLOBAL::ProjektDefaults().StdTextDBID = 19;
    GLOBAL::ProjektDefaults().EditorDefaultFont = QStringLiteral("Liberation Sans");
    GLOBAL::ProjektDefaults().EditorDefaultFontSize = 10;
    DBTOOLS::InitTabRegistry(400);
    DataInitialize::InitTabellen();

    // Registered before the database is created and filled, so that the statements which follow
    // can pass through it.
    db::setStatementRewriter(db::rewriteJetStatement);
    DBTOOLS::SetServerDefinition(ServerDefinition());
    DataSchema::Description description;
    QString error;
    if (!DataSchema::Load(QStringLiteral(MERAVO_SCHEMA_FILE), description, error)) {
        std::fprintf(stderr, "look: schema description: %s\n", qPrintable(error));
        return;
    }
    DataSchema::NewDatabase options;
    options.clinicCode = QStringLiteral("4711");
    options.clinicName = QStringLiteral("Klinikum Beispielstadt");
    // A failure here doesn't stop the set-up. The sample rows are still tried, and each statement
    // that fails then appears among the notes.
    if (!DataSchema::CreateDatabaseFile(sandboxPath(QStringLiteral("db/Meravo.mdb")), description, options, true))
        std::fprintf(stderr, "look: sample database: %s\n", qPrintable(DataSchema::LastError()));
    g_page = QStringLiteral("sample rows");
    exec(sampleRows());
}

// The picture of a window: a plain title bar with the caption and the size
// above the widget's own rendering (offscreen windows have no frame).
QImage picture(QWidget *widget)
{
    const QPixmap content = widget->grab();
    const QString caption = widget->windowTitle().isEmpty() ? QStringLiteral("(ohne Titel)") : widget->windowTitle();
    const QString size = QStringLiteral("%1 x %2").arg(widget->width()).arg(widget->height());
    QFont font = QApplication::font();
    font.setBold(true);
    // The text is centred vertically, so the extra 8 pixels give about 4 above and 4 below: a font
    // height of 17 makes a bar of 25.
    const int barHeight = QFontMetrics(font).height() + 8;
    QImage image(content.width(), content.height() + barHeight, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, image.width(), barHeight, QColor(0x2B, 0x4C, 0x7E));
    painter.setPen(Qt::white);
    painter.setFont(font);
    // Keeps 6 pixels free at both ends. In a picture 380 wide the rectangle runs from 6 for 368
    // pixels and ends at 374. The size is drawn into the same rectangle, aligned right.
    painter.drawText(QRect(6, 0, image.width() - 12, barHeight), Qt::AlignVCenter | Qt::AlignLeft, caption);
    QFont small = QApplication::font();
    painter.setFont(small);
    painter.drawText(QRect(6, 0, image.width() - 12, barHeight), Qt::AlignVCenter | Qt::AlignRight, size);
    painter.drawPixmap(0, barHeight, content);
    return image;
}

}  // namespace

// The builder is stored and not run yet. The constant result allows the call to initialise a
// variable, which is how code can run before main.
bool addPage(const QString &name, Builder build)
{
    pages().insert(name, std::move(build));
    return true;
}

// Runs at least one round, even for 0 milliseconds. processEvents leaves objects marked with
// deleteLater alone when no event loop is running, so those deletions are sent explicitly; without
// this, old forms would pile up from page to page.
void settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (timer.elapsed() < milliseconds);
}

// May be called repeatedly: a visible widget is not shown again, but events are settled each time.
// A page can thus show its form early, and the runner calls this once more.
void show(QWidget *widget)
{
    if (!widget->isVisible())
        widget->show();
    settle();
}

// Runs the statements in the order given, which the lists with a DELETE before an INSERT depend
// on. A failed statement is noted with its first 80 characters, and the rest still run.
void exec(const QStringList &statements)
{
    for (const QString &sql : statements) {
        if (!DBTOOLS::ExecSQL(sql, std::nullopt, false, true))
            note(QStringLiteral("statement failed: %1 (%2)").arg(sql.left(80), DBTOOLS::GetLastErrorText()));
    }
}

void resizeForPicture(QWidget *widget, int width, int height)
{
    show(widget);
    // Recorded after showing and before resizing. A form that opens at 800 x 600 and is enlarged
    // to 1000 x 750 is still judged by 800 x 600.
    g_openedAt.insert(widget, widget->size());
    widget->resize(width, height);
    settle();
}

// Whether the form, as the program opens it, and its smallest size fit a
// small screen; the reason when not.
QString screenFault(const QWidget *widget)
{
    const QSize room = testsupport::ScreenRoom;
    const QSize opened = g_openedAt.value(widget, widget->size());
    const auto fits = [&](const QSize &s) { return s.width() <= room.width() && s.height() <= room.height(); };
    QStringList faults;
    if (!fits(opened))
        faults << QStringLiteral("opens at %1x%2").arg(opened.width()).arg(opened.height());
    // Looks at the minimum the layout asks for and the one set on the form, and reports just the
    // first that doesn't fit. A widget without a size hint returns -1 x -1, which counts as
    // fitting.
    for (const QSize &least : {widget->minimumSizeHint(), widget->minimumSize()})
        if (!fits(least)) {
            faults << QStringLiteral("needs at least %1x%2").arg(least.width()).arg(least.height());
            break;
        }
    if (faults.isEmpty())
        return QString();
    return QStringLiteral("%1 on a screen with room for %2x%3")
        .arg(faults.join(QStringLiteral(", ")))
        .arg(room.width())
        .arg(room.height());
}

QString sandboxPath(const QString &relative)
{
    return g_sandbox->tmp.path() + QLatin1Char('/') + relative;
}

}  // namespace look

namespace {

// The offscreen platform's notes about window features it lacks say nothing
// about the forms.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (text.startsWith(QLatin1String("This plugin does not support")))
        return;
    std::fprintf(stderr, "%s%s\n", type == QtWarningMsg ? "warning: " : "", qPrintable(text));
}

}  // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(quietMessages);
    // Has to happen before QApplication is created, which loads the platform plugin. A value
    // already set by the caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Meravo"));
    ui::ApplyProgramLook(app);

    QString outDir = QStringLiteral(MERAVO_LOOK_OUT);
    QStringList filters;
    bool listOnly = false;
    const QStringList args = QApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        // Takes the next argument as the folder and steps over it, so in "--out pictures Gauger"
        // only "Gauger" becomes a filter.
        if (args[i] == QLatin1String("--out") && i + 1 < args.size())
            outDir = args[++i];
        else if (args[i] == QLatin1String("--list"))
            listOnly = true;
        else
            filters << args[i];
    }
    // Returns before the sandbox is built, so listing needs neither database nor services.
    if (listOnly) {
        for (const QString &name : look::pages().keys())
            std::printf("%s\n", qPrintable(name));
        return 0;
    }
    // Forms may change the current folder (the editor does).
    outDir = QDir(outDir).absolutePath();
    QDir().mkpath(outDir);
    look::makeSandbox();

    int written = 0, failed = 0;
    QStringList tooLarge;
    for (auto it = look::pages().cbegin(); it != look::pages().cend(); ++it) {
        const QString &name = it.key();
        // One matching part is enough, and case counts: "Gauger" selects framework-Gauger-tacho
        // and framework-Gauger-text, "gauger" neither.
        if (!filters.isEmpty()
            && std::none_of(filters.cbegin(), filters.cend(), [&](const QString &f) { return name.contains(f); }))
            continue;
        look::g_page = name;
        // Turns null by itself if the form is deleted while events are handled, which is why it is
        // tested again before hiding.
        QPointer<QWidget> widget = it.value()();
        if (!widget) {
            look::note(QStringLiteral("skipped"));
            continue;
        }
        look::show(widget);
        const QString file = outDir + QLatin1Char('/') + name + QStringLiteral(".png");
        const QString fault = look::screenFault(widget);
        if (!fault.isEmpty())
            tooLarge << QStringLiteral("%1: %2").arg(name, fault);
        // The map is keyed by address, and a later form may be given the same one; a leftover
        // entry would then supply the wrong opening size.
        look::g_openedAt.remove(widget);
        if (look::picture(widget).save(file)) {
            ++written;
            std::printf("%s  %dx%d\n", qPrintable(file), widget->width(), widget->height());
        } else {
            ++failed;
            look::note(QStringLiteral("could not write %1").arg(file));
        }
        if (widget) {
            widget->hide();
            widget->deleteLater();
        }
        // Carries out the deletion just requested, so the form is gone before the next page is
        // built.
        look::settle(5);
    }
    for (const QString &n : look::g_notes)
        std::printf("note: %s\n", qPrintable(n));
    for (const QString &t : tooLarge)
        std::printf("too large: %s\n", qPrintable(t));
    std::printf("look: %d pictures in %s\n", written, qPrintable(outDir));
    DBTOOLS::CloseDB();
    LanguageBas::CloseLanguageDB();
    // The sandbox's services stay installed to the end; only its folder goes.
    look::g_sandbox->tmp.remove();
    // A picture that could not be written or a form too large for the screen makes the run fail.
    // Skipped pages and other notes do not.
    return failed == 0 && tooLarge.isEmpty() ? 0 : 1;
}
