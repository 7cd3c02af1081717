#include "platform/ui/DocumentOpener.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>
#include <QUrl>

#include <cstdio>

namespace ui {

namespace {
DocumentOpener *g_opener = nullptr;

// Enough of a launcher's last line for a box.
constexpr qsizetype ReasonLength = 2000;

// The last line the launcher wrote, with how it ended; a viewer that wrote
// pages of warnings before it failed ends with the line that matters. The
// whole output goes to standard error, for whoever looks further.
QString reasonOf(const QString &launcher, QTemporaryFile *output, int exitCode, QProcess::ExitStatus status)
{
    const QString ended = launcher +
                          (status != QProcess::NormalExit ? QStringLiteral(" ended by signal ")
                                                          : QStringLiteral(" ended with exit code ")) +
                          QString::number(exitCode);
    QByteArray said;
    if (output && output->seek(0))
        said = output->readAll();
    QString last;
    const QStringList lines = QString::fromLocal8Bit(said).split(QLatin1Char('\n'));
    for (auto it = lines.crbegin(); it != lines.crend() && last.isEmpty(); ++it)
        last = it->trimmed();
    if (last.isEmpty())
        return ended;
    std::fwrite(said.constData(), 1, size_t(said.size()), stderr);
    if (!said.endsWith('\n'))
        std::fputc('\n', stderr);
    std::fflush(stderr);
    return last.right(ReasonLength) + QStringLiteral(" (") + ended + QLatin1Char(')');
}
}  // namespace

DocumentOpener::DocumentOpener(QString launcher) : m_launcher(std::move(launcher)) {}

bool DocumentOpener::open(const QString &path, Failed failed)
{
    // The file goes as a file URL, never as a word the launcher could take
    // for one of its options.
    const QString url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    auto *launcher = new QProcess;
    // The launcher writes into a file, not a pipe: a viewer it leaves running
    // keeps writing there after the launcher has ended and this end is gone.
    auto output = std::make_shared<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/meravo-opener-XXXXXX"));
    if (output->open()) {
        launcher->setProcessChannelMode(QProcess::MergedChannels);
        launcher->setStandardOutputFile(output->fileName());
    } else {
        output.reset();
        launcher->setProcessChannelMode(QProcess::ForwardedChannels);
    }
    launcher->setProgram(m_launcher);
    launcher->setArguments({url});
    QObject::connect(launcher, &QProcess::finished, launcher,
                     [launcher, failed, output, name = m_launcher, running = m_running](
                         int exitCode, QProcess::ExitStatus status) {
                         --*running;
                         launcher->deleteLater();
                         if ((status != QProcess::NormalExit || exitCode != 0) && failed)
                             failed(reasonOf(name, output.get(), exitCode, status));
                     });
    launcher->start();
    if (!launcher->waitForStarted()) {
        const QString reason = m_launcher + QStringLiteral(": ") + launcher->errorString();
        delete launcher;
        if (failed)
            failed(reason);
        return false;
    }
    ++*m_running;
    return true;
}

DocumentOpener &DocumentOpener::instance()
{
    static DocumentOpener real;
    return g_opener ? *g_opener : real;
}

void DocumentOpener::install(DocumentOpener *opener)
{
    g_opener = opener;
}

}  // namespace ui
