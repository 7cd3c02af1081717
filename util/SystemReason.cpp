#include "util/SystemReason.h"

#include <cerrno>
#include <cstring>

namespace util {

QString SystemReason(int code)
{
    switch (code) {
    case 0:
        return QString();
    case EACCES:
        return QStringLiteral("Zugriff verweigert (keine Berechtigung)");
    case EPERM:
        return QStringLiteral("Vorgang nicht zulässig");
    case EROFS:
        return QStringLiteral("Das Dateisystem ist nur lesbar eingehängt");
    case ENOSPC:
        return QStringLiteral("Auf dem Datenträger ist kein Speicherplatz mehr frei");
    case EDQUOT:
        return QStringLiteral("Das Speicherkontingent (Quota) ist erschöpft");
    case EFBIG:
        return QStringLiteral("Die Datei ist zu groß");
    case ENOTCONN:
        return QStringLiteral("Die Verbindung zum Dateisystem besteht nicht mehr (der Dienst der Freigabe läuft "
                              "nicht)");
    case ESTALE:
        return QStringLiteral("Der Verweis auf die Datei der Freigabe ist veraltet");
    case EIO:
        return QStringLiteral("Ein-/Ausgabefehler");
    case ETIMEDOUT:
        return QStringLiteral("Zeitüberschreitung der Verbindung");
    case EHOSTDOWN:
    case EHOSTUNREACH:
        return QStringLiteral("Der Server ist nicht erreichbar");
    case ENETDOWN:
    case ENETUNREACH:
        return QStringLiteral("Das Netzwerk ist nicht erreichbar");
    case ENOENT:
        return QStringLiteral("Datei oder Ordner nicht vorhanden");
    case ENOTDIR:
        return QStringLiteral("Ein Teil des Pfades ist kein Ordner");
    case EISDIR:
        return QStringLiteral("Ist ein Ordner, keine Datei");
    case ELOOP:
        return QStringLiteral("Zu viele Ebenen symbolischer Verknüpfungen");
    case ENAMETOOLONG:
        return QStringLiteral("Der Dateiname ist zu lang");
    case EEXIST:
        return QStringLiteral("Die Datei ist bereits vorhanden");
    case EBUSY:
        return QStringLiteral("Gerät oder Ressource belegt");
    case EAGAIN:
        return QStringLiteral("Die Ressource ist vorübergehend nicht verfügbar");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Zu viele geöffnete Dateien");
    case ENOMEM:
        return QStringLiteral("Nicht genügend Hauptspeicher");
    case ENODEV:
    case ENXIO:
        return QStringLiteral("Kein solches Gerät");
    case ENOLCK:
        return QStringLiteral("Keine Sperren verfügbar");
    default:
        return QStringLiteral("%1 (Systemfehler %2)").arg(QString::fromLocal8Bit(std::strerror(code))).arg(code);
    }
}

}  // namespace util
