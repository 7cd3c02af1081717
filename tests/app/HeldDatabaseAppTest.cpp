// The demo installation in a shared folder, where another workstation's save
// holds the database file alone while it writes: a save of the clinic
// address then waits as the start-up does, and the session never ends up
// without its database.

#include "tests/app/DemoAppFixture.h"

#include <QLineEdit>
#include <QPushButton>

#include "catalogs/Adresse.h"
#include "catalogs/CatalogueForm.h"
#include "platform/db/SqliteBackend.h"
#include "shell/DataInitializeStart.h"
#include "tests/support/FileSystemKindSeam.h"
#include "tests/support/OtherWorkstationWrites.h"

namespace {

using shell::CommandSource;

// Answers each box through `answer` and records it.
struct Answering : ui::MessageService {
    std::function<int()> answer;
    QStringList shown;
    int show(const QString &text, const QString &, int) override
    {
        shown << text;
        return answer ? answer() : ui::AnswerOk;
    }
};

class HeldDatabaseApp : public DemoAppFixture {
protected:
    // In place before start-up: the database opens in rollback mode.
    testsupport::FileSystemIs share{"network"};

    QString startDb() const { return dbFolder() + QStringLiteral("Meravo.mdb"); }
    QString dataDb() const { return dbFolder() + QStringLiteral("Meravo50.mdb"); }
    bool onDataDb() const
    {
        return DBTOOLS::CurrentDB() &&
               QFileInfo(DBTOOLS::CurrentDB()->name()).absoluteFilePath() == QFileInfo(dataDb()).absoluteFilePath();
    }

    static QString storedValue(const QString &file, const QString &sql)
    {
        auto d = db::engine().workspace(0)->openDatabase(file);
        if (!d)
            return QStringLiteral("<no database>");
        auto rs = d->openRecordset(sql, db::dbOpenSnapshot);
        return rs && !rs->eof() ? rs->value(0).toString() : QStringLiteral("<none>");
    }

    static void type(QLineEdit *box, const QString &text)
    {
        box->setText(text);
        emit box->textEdited(text);
    }
};

// The clinic address saved while another workstation's save holds the file
// past the wait: 9451 asks, "Abbrechen" leaves the address unsaved with the
// reason told and the session on its database, so that a catalogue opens and
// saves afterwards; "Wiederholen" once the file is free saves the address.
TEST_F(HeldDatabaseApp, AClinicAddressSavedDuringAnotherWorkstationsSaveLeavesTheSessionItsDatabase)
{
    ASSERT_TRUE(onDataDb());
    const int busyTimeout = db::sqliteBusyTimeout();
    db::setSqliteBusyTimeout(200);
    const int limit = DataInitialize::OtherWorkstationWaitLimit();
    DataInitialize::SetOtherWorkstationWaitLimit(300);
    struct Case {
        const char *name;
        bool retry;
        const char *town;
        QStringList told;  // after the question
        const char *stored;
    };
    const Case cases[] = {
        {"Abbrechen", false, "Kiel", {LanguageBas::GetMsgTextVar(9452, startDb())}, nullptr},
        {"Wiederholen", true, "Lübeck", {}, "Lübeck"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = storedValue(startDb(), QStringLiteral("SELECT KL_ORT FROM MV_KLINIKDATEN"));
        trigger(CommandSource::Kataloge, 1);
        Adresse *address = shownForm<Adresse>();
        ASSERT_NE(address, nullptr);
        type(address->Ort, QString::fromUtf8(c.town));
        ASSERT_EQ(address->state(), 1);

        auto other = std::make_unique<testsupport::OtherWorkstationWrites>(startDb(), "EXCLUSIVE");
        ASSERT_TRUE(other->held);
        Answering boxes;
        boxes.answer = [&] {
            if (boxes.shown.size() != 1)
                return int(ui::AnswerOk);
            if (c.retry)
                other->letGo();
            return int(c.retry ? ui::AnswerRetry : ui::AnswerCancel);
        };
        ui::MessageService::install(&boxes);
        QTest::mouseClick(address->BMAccept, Qt::LeftButton);
        ui::MessageService::install(&testsupport::messages());
        other.reset();

        ASSERT_FALSE(boxes.shown.isEmpty());
        EXPECT_TRUE(boxes.shown.first().startsWith(LanguageBas::GetMsgTextVar(9451, startDb(), QString()).left(40)))
            << boxes.shown.first().toStdString();
        EXPECT_EQ(boxes.shown.mid(1), c.told);
        EXPECT_FALSE(testsupport::exitRequests().requested());
        EXPECT_TRUE(onDataDb());
        EXPECT_EQ(storedValue(startDb(), QStringLiteral("SELECT KL_ORT FROM MV_KLINIKDATEN")),
                  c.stored ? QString::fromUtf8(c.stored) : before);
        if (!c.retry) {
            EXPECT_EQ(address->state(), 1);
            EXPECT_EQ(address->Ort->text(), QString::fromUtf8(c.town));
            // The close asks about the unsaved address: "Nein" drops it.
            testsupport::messages().answerNext(ui::AnswerNo);
        }
        closeForms();
        testsupport::messages().clear();

        // The next action works: a frequency is stored.
        trigger(CommandSource::Kataloge, 20);
        auto *frequencies = shownForm<CatalogueForm>();
        ASSERT_NE(frequencies, nullptr);
        QTest::mouseClick(frequencies->BMAccept, Qt::LeftButton);
        const QString name = QStringLiteral("Nach %1").arg(QLatin1String(c.name));
        type(frequencies->Bezeich, name);
        QTest::mouseClick(frequencies->BMAccept, Qt::LeftButton);
        EXPECT_TRUE(testsupport::messages().shown().isEmpty())
            << testsupport::messages().shown().first().text.toStdString();
        EXPECT_EQ(storedValue(dataDb(),
                              QStringLiteral("SELECT COUNT(*) FROM MV_HAEUFIGKEIT WHERE HAE_BEZEICH = '%1'").arg(name)),
                  QStringLiteral("1"));
        closeForms();
        testsupport::messages().clear();
    }
    DataInitialize::SetOtherWorkstationWaitLimit(limit);
    db::setSqliteBusyTimeout(busyTimeout);
}

}  // namespace
