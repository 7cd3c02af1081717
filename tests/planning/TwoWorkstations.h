#pragma once

// Workstations saving the same plan line: each is a plan_save_worker process
// that saves through the plan editors' own save.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <vector>

struct WorkstationSave {
    QString loaded;  // the area list the workstation loaded, "101,102"
    QString saved;   // the area list it saves
    int saves = 1;
};

// Starts one worker per save against `file` ("sqlite" file or "server" INI
// file); the processes run at the same time.
inline std::vector<std::unique_ptr<QProcess>> startWorkstations(const QString &kind, const QString &file, int line,
                                                                const QList<WorkstationSave> &saves)
{
    std::vector<std::unique_ptr<QProcess>> running;
    for (const WorkstationSave &s : saves) {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral(PLAN_SAVE_WORKER),
                       {kind, file, QString::number(line), s.loaded, s.saved, QString::number(s.saves)});
        running.push_back(std::move(process));
    }
    return running;
}

// Whether the worker ended and every save of it succeeded.
inline bool finishedWell(QProcess &process)
{
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(120000))
        return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Runs the saves one after the other, each to its end.
inline bool saveInTurn(const QString &kind, const QString &file, int line, const QList<WorkstationSave> &saves)
{
    for (const WorkstationSave &s : saves) {
        auto one = startWorkstations(kind, file, line, {s});
        if (!finishedWell(*one.front()))
            return false;
    }
    return true;
}

// The areas of a stored area list ("0102\0105\") or of a list of relation
// rows' areas, sorted: the two must be equal for a consistent line.
inline QList<int> sortedAreas(const QString &text)
{
    QList<int> areas;
    for (const QString &item : text.split(QRegularExpression(QStringLiteral("[\\\\,]")), Qt::SkipEmptyParts))
        areas << item.trimmed().toInt();
    std::sort(areas.begin(), areas.end());
    return areas;
}

// Reads the line with `read` (its area list and its relation rows' areas)
// until every workstation has ended; the text of the first read whose two
// differ, empty when none did.
template <typename Read>
QString firstReadOutOfStep(const std::vector<std::unique_ptr<QProcess>> &running, Read read)
{
    auto anyRunning = [&running]() {
        return std::any_of(running.begin(), running.end(),
                           [](const auto &p) { return p->state() != QProcess::NotRunning; });
    };
    int reads = 0;
    do {
        const auto [list, relationRows] = read();
        if (list != relationRows) {
            auto text = [](const QList<int> &areas) {
                QStringList items;
                for (int a : areas)
                    items << QString::number(a);
                return items.join(QLatin1Char(','));
            };
            return QStringLiteral("read %1: list {%2}, rows {%3}").arg(reads).arg(text(list), text(relationRows));
        }
        ++reads;
        QCoreApplication::processEvents();
    } while (anyRunning());
    return QString();
}

// Two workstations that loaded {101,102,103} save {101,104} and {102,103,105}
// again and again at the same time: no read ever finds the line out of step,
// and at the end its rows are those of the list it holds.
template <typename Read>
void expectSavesAtOnceStayInStep(const QString &kind, const QString &file, int line, int saves, Read read)
{
    auto running = startWorkstations(kind, file, line,
                                     {{"101,102,103", "101,104", saves}, {"101,102,103", "102,105,103", saves}});
    EXPECT_EQ(firstReadOutOfStep(running, read), QString());
    for (const auto &p : running)
        EXPECT_TRUE(finishedWell(*p));
    const auto [list, relationRows] = read();
    EXPECT_TRUE(list == QList<int>({101, 104}) || list == QList<int>({102, 103, 105}));
    EXPECT_EQ(relationRows, list);
}
