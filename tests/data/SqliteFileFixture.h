#pragma once

// Builder tests on a fresh SQLite database file as the current Jet database,
// with the Jet rewriter of the backend in place.

#include "platform/db/JetRewriter.h"
#include "platform/db/SqliteBackend.h"
#include "tests/data/BuilderFixture.h"

class SqliteFileFixture : public BuilderFixture {
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        previousRewriter = db::statementRewriter();
        db::setStatementRewriter(db::rewriteJetStatement);
        auto database = db::engine().workspace(0)->createDatabase(path("db/Meravo.mdb"));
        ASSERT_TRUE(database) << db::engine().errors().description().toStdString();
        DBTOOLS::SetCurrentDB(std::move(database));
        useServer(Jet);
    }

    void TearDown() override
    {
        db::setStatementRewriter(previousRewriter);
        BuilderFixture::TearDown();
    }

private:
    db::StatementRewriter previousRewriter;
};
