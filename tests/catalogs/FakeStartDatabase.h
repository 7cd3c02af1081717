#pragma once

// A start database for catalogue tests: the current database stands in for
// it, and the calls that open it and return to the data database are
// recorded.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QHash>
#include <QStringList>
#include <QTimer>
#include <functional>

#include "data/DBTOOLS.h"
#include "framework/HandlerWait.h"
#include "framework/StartDatabase.h"

namespace testsupport {

class FakeStart : public framework::StartDatabase {
public:
    QHash<QString, QString> clinic;
    int kind = 1;
    bool startOpens = true;
    QStringList calls;

    QHash<QString, QString> KlinikDaten() const override { return clinic; }
    int KlinikTyp() const override { return kind; }
    void SetKlinikTyp(int k) override { kind = k; }
    QString AktuelleDatenbank() const override { return QStringLiteral("Meravo.mdb"); }
    // When set, the open waits for another workstation's write as the
    // program's wait does (window events run), calling it every pass, until
    // `held` is cleared; a close answered "Nein" ends the wait unopened.
    std::function<void()> whileHeld;
    bool held = false;

    bool OpenStartDatabaseExclusive() override
    {
        calls << "open start";
        if (whileHeld) {
            const framework::HandlerWait hold;
            while (held && !hold.discarded()) {
                whileHeld();
                QEventLoop pause;
                QTimer::singleShot(5, &pause, &QEventLoop::quit);
                pause.exec();
            }
            if (hold.discarded())
                return false;
        }
        return startOpens;
    }
    bool ReopenDataDatabase() override
    {
        calls << "reopen data";
        return true;
    }
    bool CheckStartDB(bool) override
    {
        load();
        return true;
    }
    bool ReadKlinikDaten() override
    {
        load();
        return true;
    }
    void load()
    {
        DBTOOLS::RecordsetPtr rs;
        ASSERT_TRUE(DBTOOLS::OpenRS(rs, "SELECT * FROM MV_KLINIKDATEN", db::dbOpenSnapshot, 0, true) && rs);
        clinic.clear();
        for (int i = 0; i < rs->fieldCount(); ++i)
            clinic.insert(rs->field(i).name.mid(3).toUpper(), DBTOOLS::NoNull(rs->value(i)).toString());
        // As start-up reads it: the code trimmed, and as stored besides.
        clinic.insert(QStringLiteral("CODE_AS_STORED"), clinic.value(QStringLiteral("CODE")));
        clinic.insert(QStringLiteral("CODE"), clinic.value(QStringLiteral("CODE")).trimmed());
    }
};

}  // namespace testsupport
