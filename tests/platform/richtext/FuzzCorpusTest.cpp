/*
 * Runs richtext_fuzz::check() on the bytes of each file in the corpus directory, in name order,
 * and expects an empty string back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "tests/platform/richtext/fuzz/RtfFuzzCheck.h"

// The fuzz target's corpus, replayed on every test run.
TEST(RtfFuzzCorpus, EveryInputPasses)
{
    const QDir corpus(QDir::cleanPath(QStringLiteral(MERAVO_TEST_DATA_DIR "/../fuzz/corpus")));
    const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
    // With a wrong path the list would be empty and the loop would pass without checking anything.
    ASSERT_FALSE(files.isEmpty()) << corpus.path().toStdString();
    for (const QString &name : files) {
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(richtext_fuzz::check(file.readAll()), "") << name.toStdString();
    }
}
