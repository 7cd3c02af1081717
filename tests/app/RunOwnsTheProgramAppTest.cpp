// A running task (Stationen wechseln over many areas, a save waiting for
// another workstation) owns the program while it lets window events run:
// no command of the main window and no form starts inside it, a window
// closed meanwhile goes after the task, and a close answered "Nein" stores
// nothing. No code of the program lets events run but through the one wait.

#include "tests/app/DemoAppFixture.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include "catalogs/Adresse.h"
#include "framework/GAUGE.h"
#include "framework/HandlerWait.h"
#include "planning/StatWechsel.h"
#include "platform/db/SqliteBackend.h"
#include "shell/DataInitializeStart.h"
#include "shell/UserInst.h"
#include "shell/UserPass.h"
#include "tests/support/FileSystemKindSeam.h"
#include "tests/support/OtherWorkstationWrites.h"

namespace {

using shell::CommandSource;

constexpr int MsgRunUnderWay = 9570;
constexpr int MsgSwitchedElsewhere = 8028;
constexpr int AreaCount = 2500;

QByteArray fileHash(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class RunOwnsTheProgramApp : public DemoAppFixture {
protected:
    QString startDb() const { return dbFolder() + QStringLiteral("Meravo.mdb"); }

    static qint32 count(const QString &where)
    {
        auto rs = DBTOOLS::CurrentDB()->openRecordset(QStringLiteral("SELECT COUNT(*) FROM MV_BEREICH WHERE ") + where,
                                                      db::dbOpenSnapshot);
        return rs && !rs->eof() ? rs->value(0).toLong() : -1;
    }

    // Many wards, so that the switch runs long with its gauge.
    void manyAreas()
    {
        db::Database *d = DBTOOLS::CurrentDB();
        ASSERT_TRUE(d);
        ASSERT_TRUE(d->execute(QStringLiteral("BEGIN"), db::dbSQLPassThrough));
        for (int i = 0; i < AreaCount; ++i)
            ASSERT_TRUE(d->execute(QStringLiteral("INSERT INTO MV_BEREICH (BA_RECID, BA_CODE, BA_BEZEICH, BA_TYP, "
                                                  "BA_NOPRINT) VALUES (%1, 'L%1', 'Lauf %1', 1, 0)")
                                       .arg(90000 + i),
                                   db::dbSQLPassThrough));
        ASSERT_TRUE(d->execute(QStringLiteral("COMMIT"), db::dbSQLPassThrough));
    }

    // Opens Stationen wechseln, moves every area to the leaflets and presses
    // OK; `during` runs once while the switch's gauge is shown and its
    // events run.
    void switchAll(const std::function<void(StatWechsel *)> &during, bool *ran)
    {
        trigger(CommandSource::Extras, 5);
        QPointer<StatWechsel> tool = shownForm<StatWechsel>();
        ASSERT_TRUE(tool);
        tool->ALL->click();
        ASSERT_TRUE(tool->BMOK->isEnabled());
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // Well into the run: some areas switched, the gauge shown.
            if (*ran || !GAUGE::GaugeState().active || !framework::RunUnderWay())
                return;
            *ran = true;
            during(tool);
        });
        poll.start(0);
        QTest::mouseClick(tool->BMOK, Qt::LeftButton);
        poll.stop();
    }

    void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    static QStringList told() { return shownTexts(); }

    static void exec(const QString &sql)
    {
        ASSERT_TRUE(DBTOOLS::CurrentDB()->execute(sql, db::dbSQLPassThrough)) << sql.toStdString();
    }
};

// Benutzerrechte and the password form asked for from the main window while
// the switch runs: refused with the reason, none opens, the start database
// stays untouched, and the switch ends whole with its own word.
TEST_F(RunOwnsTheProgramApp, NoFormOfTheMainWindowOpensInsideARunningSwitch)
{
    manyAreas();
    const QByteArray startBefore = fileHash(startDb());
    ASSERT_FALSE(startBefore.isEmpty());
    bool ran = false;
    bool opened = true;
    switchAll(
        [&](StatWechsel *) {
            mainWindow->action(CommandSource::Extras, 31)->trigger();
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && (qobject_cast<UserInst *>(w) || qobject_cast<UserPass *>(w)))
                    return;
            opened = false;
        },
        &ran);
    ASSERT_TRUE(ran);
    EXPECT_FALSE(opened);
    settle();
    EXPECT_EQ(shownForm<UserInst>(), nullptr);
    const QStringList texts = told();
    EXPECT_TRUE(texts.contains(LanguageBas::GetMsgText(MsgRunUnderWay))) << texts.join('|').toStdString();
    for (const QString &t : texts)
        EXPECT_FALSE(t.startsWith(LanguageBas::GetMsgText(MsgSwitchedElsewhere).left(20))) << t.toStdString();
    // The switch's own word at its end: done, or done but for the demo's
    // areas with skin protection plans.
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.last() == QStringLiteral("Die Stationen wurden gewechselt.") ||
                texts.last().startsWith(QStringLiteral("Beim Wechseln der Bereiche traten Fehler auf.")))
        << texts.join('|').toStdString();
    for (const QString &t : texts)
        EXPECT_FALSE(t.startsWith(QStringLiteral("Es trat ein Fehler"))) << t.toStdString();
    EXPECT_EQ(count(QStringLiteral("BA_RECID >= 90000 AND BA_TYP = 0")), AreaCount);
    EXPECT_EQ(fileHash(startDb()), startBefore);
    // The tool takes input again.
    StatWechsel *tool = shownForm<StatWechsel>();
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->isEnabled());
}

// The tool's window or the main window closed while the switch runs: no
// crash, the switch ends whole, and the close follows it.
TEST_F(RunOwnsTheProgramApp, AWindowClosedDuringTheSwitchGoesAfterItWholeRun)
{
    manyAreas();
    struct Case {
        const char *name;
        bool mainWindowClosed;
    };
    const Case cases[] = {{"the tool's window", false}, {"the main window", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::messages().clear();
        testsupport::exitRequests().reset();
        const int target = c.mainWindowClosed ? 1 : 0;
        exec(QStringLiteral("UPDATE MV_BEREICH SET BA_TYP = %1 WHERE BA_RECID >= 90000").arg(1 - target));
        bool ran = false;
        bool shownAfterClose = false;
        QPointer<StatWechsel> tool;
        trigger(CommandSource::Extras, 5);
        tool = shownForm<StatWechsel>();
        ASSERT_TRUE(tool);
        (target == 0 ? tool->ALL : tool->AllBack)->click();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (ran || !GAUGE::GaugeState().active || !framework::RunUnderWay())
                return;
            ran = true;
            QWidget *closed = c.mainWindowClosed ? static_cast<QWidget *>(mainWindow.get()) : tool.data();
            closed->close();
            shownAfterClose = closed->isVisible();
        });
        poll.start(0);
        QTest::mouseClick(tool->BMOK, Qt::LeftButton);
        poll.stop();
        ASSERT_TRUE(ran);
        EXPECT_TRUE(shownAfterClose);
        // The run was whole: every area switched, nothing left half-done.
        EXPECT_EQ(count(QStringLiteral("BA_RECID >= 90000 AND BA_TYP = %1").arg(target)), AreaCount);
        settle();
        if (c.mainWindowClosed) {
            EXPECT_TRUE(testsupport::exitRequests().requested());
        } else {
            EXPECT_TRUE(tool.isNull() || !tool->isVisible());
            EXPECT_FALSE(testsupport::exitRequests().requested());
        }
        closeForms();
        if (!mainWindow->isVisible())
            mainWindow->show();
    }
}

// Answers each box through `answer` and records it.
struct Answering : ui::MessageService {
    std::function<int(const QString &)> answer;
    QStringList shown;
    int show(const QString &text, const QString &, int) override
    {
        shown << text;
        return answer ? answer(text) : ui::AnswerOk;
    }
};

class HeldStartDatabaseApp : public RunOwnsTheProgramApp {
protected:
    testsupport::FileSystemIs share{"network"};

    static QString storedTown(const QString &file)
    {
        auto d = db::engine().workspace(0)->openDatabase(file);
        if (!d)
            return QStringLiteral("<no database>");
        auto rs = d->openRecordset(QStringLiteral("SELECT KL_ORT FROM MV_KLINIKDATEN"), db::dbOpenSnapshot);
        return rs && !rs->eof() ? rs->value(0).toString() : QStringLiteral("<none>");
    }
};

// The clinic address saved while another workstation holds the start
// database; its close arrives as the start database opens after the wait
// (in the open's own events) and is answered "Nein": nothing is stored, and
// the form goes after the save.
TEST_F(HeldStartDatabaseApp, ACloseAnsweredNoAsTheStartDatabaseOpensStoresNothing)
{
    const int busyTimeout = db::sqliteBusyTimeout();
    db::setSqliteBusyTimeout(200);
    const int limit = DataInitialize::OtherWorkstationWaitLimit();
    DataInitialize::SetOtherWorkstationWaitLimit(300);
    const QString before = storedTown(startDb());
    trigger(CommandSource::Kataloge, 1);
    QPointer<Adresse> address = shownForm<Adresse>();
    ASSERT_TRUE(address);
    address->Ort->setText(QStringLiteral("Husum"));
    emit address->Ort->textEdited(address->Ort->text());
    ASSERT_EQ(address->state(), 1);

    auto other = std::make_unique<testsupport::OtherWorkstationWrites>(startDb(), "EXCLUSIVE");
    ASSERT_TRUE(other->held);
    Answering boxes;
    const QString saveQuestion = question(address);
    bool asked = false;
    boxes.answer = [&](const QString &text) {
        if (text == saveQuestion) {
            asked = true;
            return int(ui::AnswerNo);
        }
        if (boxes.shown.size() == 1) {
            // "Wiederholen" once the file is free; the close is delivered at
            // the next events: the start database's open.
            other->letGo();
            QMetaObject::invokeMethod(address.data(), "close", Qt::QueuedConnection);
            return int(ui::AnswerRetry);
        }
        return int(ui::AnswerOk);
    };
    ui::MessageService::install(&boxes);
    QTest::mouseClick(address->BMAccept, Qt::LeftButton);
    settle();
    ui::MessageService::install(&testsupport::messages());
    other.reset();
    DataInitialize::SetOtherWorkstationWaitLimit(limit);
    db::setSqliteBusyTimeout(busyTimeout);

    EXPECT_TRUE(asked) << boxes.shown.join('|').toStdString();
    EXPECT_EQ(storedTown(startDb()), before);
    EXPECT_TRUE(address.isNull() || !address->isVisible());
    EXPECT_FALSE(testsupport::exitRequests().requested());
}

// Only the one wait lets events run inside a handler: any other call of the
// program's code that does (processEvents, sendPostedEvents, a local event
// loop) goes around it.
TEST(OneEventPump, NoCodeOfTheProgramLetsEventsRunButTheOneWait)
{
    const QString root = QStringLiteral(MERAVO_SOURCE_DIR);
    const QRegularExpression pattern(
        QStringLiteral(R"(processEvents *\(|sendPostedEvents *\(|QEventLoop +[A-Za-z_]+ *[;({])"));
    const QStringList notProgram = {"tests", "bench", "resources", "scripts"};
    const QStringList allowed = {"framework/HandlerWait.h", "framework/HandlerWait.cpp", "app/main.cpp"};
    QStringList found;
    int files = 0;
    for (const QString &top : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (notProgram.contains(top) || top.startsWith(QLatin1String("build")) || top.startsWith(QLatin1Char('.')))
            continue;
        QDirIterator it(root + QLatin1Char('/') + top, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString relative = QDir(root).relativeFilePath(file);
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << relative.toStdString();
            ++files;
            const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i)
                if (lines[i].contains(pattern) && !allowed.contains(relative))
                    found << QStringLiteral("%1:%2: %3").arg(relative).arg(i + 1).arg(lines[i].trimmed());
        }
    }
    EXPECT_GT(files, 0) << root.toStdString();
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
