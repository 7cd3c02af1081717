#include "shell/NetworkTools.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include "platform/win/Environment.h"

namespace NetworkTools {

namespace {
struct State {
    bool started = false;
    QString error;
};
State &state()
{
    static State s;
    return s;
}
void ensureStarted()
{
    if (!state().started)
        StartWinsock();
}
}  // namespace

// Sockets need no start-up here (WSAStartup and WSACleanup have no
// counterpart); the calls only keep the module's state and error text.
void StartWinsock()
{
    state().error.clear();
    state().started = true;
}

void CleanupWinsock()
{
    state().started = false;
}

void CloseWinsock()
{
    CleanupWinsock();
}

// gethostname through the environment layer.
QString GetHostName()
{
    ensureStarted();
    const QString name = win::Environment::instance().hostName();
    if (name.isEmpty()) {
        state().error += QStringLiteral("Windows Sockets Error: 0\r\n");
        return QString();
    }
    return name;
}

QString GetIPFromHostName(const QString &hostName)
{
    ensureStarted();
    // getaddrinfo, as gethostbyname is obsolete; the first IPv4 address.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo *found = nullptr;
    if (!hostName.isEmpty() && getaddrinfo(hostName.toLocal8Bit().constData(), nullptr, &hints, &found) == 0 &&
        found) {
        char text[INET_ADDRSTRLEN] = {};
        const auto *address = reinterpret_cast<const sockaddr_in *>(found->ai_addr);
        const bool ok = inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
        freeaddrinfo(found);
        if (ok)
            return QString::fromLatin1(text);
    }
    state().error += hostName + QStringLiteral(" konnte keine IP-Adresse ermittelt werden\r\n");
    return QString();
}

QString GetIPAdresse()
{
    return GetIPFromHostName(GetHostName());
}

QString GetLastNetError()
{
    return state().error;
}

// The login name from the environment (GetUserNameA has no counterpart).
QString GetLoginUserName()
{
    const win::Environment &env = win::Environment::instance();
    const QString user = env.variable(QStringLiteral("USER"));
    return user.isEmpty() ? env.variable(QStringLiteral("LOGNAME")) : user;
}

// The host name (GetComputerNameA has no counterpart).
QString GetLocalComputerName()
{
    return win::Environment::instance().hostName();
}

bool IsStarted()
{
    return state().started;
}

}  // namespace NetworkTools
