#include "platform/ui/DocumentOpener.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace ui {

namespace {
DocumentOpener *g_opener = nullptr;
}

DocumentOpener::DocumentOpener(QString launcher) : m_launcher(std::move(launcher)) {}

bool DocumentOpener::open(const QString &path, std::function<void()> failed)
{
    // The file goes as a file URL, never as a word the launcher could take
    // for one of its options.
    const QString url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    auto *launcher = new QProcess;
    launcher->setProcessChannelMode(QProcess::ForwardedChannels);
    launcher->setProgram(m_launcher);
    launcher->setArguments({url});
    QObject::connect(launcher, &QProcess::finished, launcher,
                     [launcher, failed, running = m_running](int exitCode, QProcess::ExitStatus status) {
                         --*running;
                         launcher->deleteLater();
                         if ((status != QProcess::NormalExit || exitCode != 0) && failed)
                             failed();
                     });
    launcher->start();
    if (!launcher->waitForStarted()) {
        delete launcher;
        if (failed)
            failed();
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
