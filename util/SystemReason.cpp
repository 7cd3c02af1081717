/*
 * Turns a failure code into a German phrase through one switch, without state and without asking
 * the C library. Two sets of numbers share the int: errno values and the db::reason kinds. A kind
 * must differ from every errno listed here, because equal case labels do not compile. The phrases
 * carry no closing full stop, so a caller can set them inside a longer message.
 */
#include "util/SystemReason.h"

#include <cerrno>

#include "platform/db/ReasonKinds.h"

namespace util {

// The code comes in as a parameter and errno itself is not read, so a caller must save errno
// before another call overwrites it.
QString SystemReason(int code)
{
    switch (code) {
    case 0:
        // A null QString, for which isEmpty() is true, so a caller can test for "no reason".
        return QString();
    case db::reason::UnfinishedSave:
        // The adjacent literals join into one text, so the blank ending each of the first two
        // pieces is needed to keep the words apart.
        return QStringLiteral("In der Datei ist ein Speichern unvollendet geblieben (daneben liegt ihre Datei "
                              "„-journal“), das hier nicht zurückgenommen werden kann; das tut ein Programm, das "
                              "die Datei schreiben darf, wenn es sie das nächste Mal öffnet");
    case db::reason::ShareNotConnected:
        return QStringLiteral("Die Freigabe ist nicht verbunden: Ihr Ordner, in den sie eingehängt wird, ist leer");
    case db::reason::EmptyFile:
        return QStringLiteral("Die Datei ist leer, sie enthält keine Datenbank");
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
    // EWOULDBLOCK has the same number on Linux and so lands here too; a label of its own would not
    // compile there.
    case EAGAIN:
        return QStringLiteral("Die Ressource ist vorübergehend nicht verfügbar");
    // EMFILE is the limit of this process, ENFILE that of the whole system; the shared text does
    // not tell which was reached.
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
    case EINVAL:
        return QStringLiteral("Ungültiges Argument");
    case EXDEV:
        return QStringLiteral("Die Datei kann nicht zwischen zwei Dateisystemen verschoben werden");
    case ENOTEMPTY:
        return QStringLiteral("Der Ordner ist nicht leer");
    case ETXTBSY:
        return QStringLiteral("Die Datei wird gerade ausgeführt");
    case EOVERFLOW:
        return QStringLiteral("Der Wert ist für diesen Datentyp zu groß");
    case ECONNREFUSED:
        return QStringLiteral("Die Verbindung wurde abgelehnt");
    case ECONNRESET:
        return QStringLiteral("Die Verbindung wurde vom Gegenüber zurückgesetzt");
    // On Linux ENOTSUP has the same value and gets this text as well.
    case EOPNOTSUPP:
        return QStringLiteral("Der Vorgang wird auf diesem Dateisystem nicht unterstützt");
    case ENOSYS:
        return QStringLiteral("Die Funktion ist nicht verfügbar");
    case EINTR:
        return QStringLiteral("Der Aufruf wurde unterbrochen");
    case EBADF:
        return QStringLiteral("Ungültiger Dateideskriptor");
    // The number keeps an unlisted code traceable: ECHILD, 10 on Linux, has no case and gives
    // "Systemfehler Nummer 10".
    default:
        // Never the C library's text, which follows the user's locale.
        return QStringLiteral("Systemfehler Nummer %1").arg(code);
    }
}

}  // namespace util
