/*
 * Turns typed passwords into salted hash strings and checks them, and converts a user table that
 * still holds clear text. User passwords pass through Normalize on both the hashing and the
 * verifying path, while secrets go to the same two byte helpers unchanged. HashClearPasswords
 * first widens the column, then reads and hashes the rows, and only then opens a transaction for
 * the updates. Rows already holding a hash or the lock value are skipped, so a repeated run leaves
 * them alone.
 */
#include "shell/Passwords.h"

#include <sodium.h>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "platform/vb/Strings.h"
#include "util/VBToolsIni.h"

namespace Passwords {

namespace {

const qint16 UserTable = 54;
const int PasswordColumnSize = 255;

bool sodiumReady()
{
    // sodium_init returns 1 when the library was already initialised, so only a negative result is
    // a failure. The static keeps the first result for the life of the process.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QString hashBytes(const QByteArray &bytes)
{
    if (bytes.isEmpty() || !sodiumReady())
        return QString();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), quint64(bytes.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return QString();
    return QString::fromLatin1(out);
}

bool verifyBytes(const QByteArray &bytes, const QString &stored)
{
    // The prefix test keeps clear text and the lock value from ever being compared as a password.
    if (bytes.isEmpty() || !IsHash(stored) || !sodiumReady())
        return false;
    const QByteArray hash = stored.toLatin1();
    // Salt and cost limits are read from the hash string itself, so hashes made with other limits
    // still verify.
    return crypto_pwhash_str_verify(hash.constData(), bytes.constData(), quint64(bytes.size())) == 0;
}

int passwordColumnSize()
{
    db::Database *d = DBTOOLS::CurrentDB();
    if (!d)
        return 0;
    for (const db::FieldInfo &f : d->tableFields(DBTOOLS::GetTabName(UserTable))) {
        if (f.name.compare(QLatin1String("USR_PASSWORD"), Qt::CaseInsensitive) == 0)
            return f.size;
    }
    // 0 stands for no database as well as for a column not found; the caller then skips the
    // widening.
    return 0;
}

}  // namespace

QString Normalize(const QString &typed)
{
    // " abc " becomes "ABC". Changing this rule would make existing hashes of affected passwords
    // fail to verify.
    return vb::UCase(typed.trimmed());
}

QString Hash(const QString &typed)
{
    return hashBytes(Normalize(typed).toUtf8());
}

bool Verify(const QString &typed, const QString &stored)
{
    return verifyBytes(Normalize(typed).toUtf8(), stored);
}

QString LockValue()
{
    // Changing this text would make rows that hold the old one count as clear text, and the next
    // conversion would hash them into a usable password.
    return QStringLiteral("*GESPERRT*KEINE-ANMELDUNG-MOEGLICH*");
}

bool IsLockValue(const QString &stored)
{
    return stored == LockValue();
}

bool IsHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2id$"));
}

bool HashClearPasswords(bool silent, QString *cause)
{
    // The database's reasons as it gave them; the statements are left out,
    // for they carry password hashes.
    auto failed = [cause](const QString &fallback) {
        QStringList reasons;
        for (const db::DbError &e : db::engine().errors().items())
            reasons.append(QStringLiteral("%1 (%2)").arg(e.description).arg(e.number));
        if (cause)
            *cause = reasons.isEmpty() ? fallback : reasons.join(QLatin1Char('\n'));
        return false;
    };
    const int size = passwordColumnSize();
    if (size > 0 && size < PasswordColumnSize &&
        !DBTOOLS::ChangeFieldLength(vb::Variant(UserTable), QStringLiteral("USR_PASSWORD"), PasswordColumnSize,
                                    silent))
        return failed(QStringLiteral("Die Spalte USR_PASSWORD kann nicht verbreitert werden."));

    SQLDefinition q;
    q.SQLRecordMode(DBTOOLS::PassThroughMode());
    q.SQLSelect(QStringLiteral("USR_RECID, USR_PASSWORD"));
    q.SQLFrom(vb::Variant(UserTable));
    DBTOOLS::RecordsetPtr rs;
    if (!DBTOOLS::OpenRS(rs, q.SQL(), db::dbOpenSnapshot, DBTOOLS::PassThroughMode(), silent))
        return failed(QStringLiteral("Die Benutzertabelle kann nicht gelesen werden."));
    QList<QPair<qint32, QString>> replace;
    for (; rs && !rs->eof(); rs->moveNext()) {
        const QString stored = rs->value(1).isNull() ? QString() : rs->value(1).toString();
        if (IsHash(stored) || IsLockValue(stored))
            continue;
        // An older database keeps the password upper-cased in clear text.
        const QString hash = Normalize(stored).isEmpty() ? LockValue() : Hash(stored);
        // Blank values got the lock value above, so an empty result here means hashing failed. No
        // row has been updated yet.
        if (hash.isEmpty()) {
            if (cause)
                *cause = QStringLiteral("Ein Passwort kann nicht in einen Prüfwert umgewandelt werden.");
            return false;
        }
        replace.append({rs->value(0).toLong(), hash});
    }
    rs.reset();
    if (replace.isEmpty())
        return true;

    DBTOOLS::Transaction transaction(DBTOOLS::PassThroughMode(), silent);
    if (!transaction.started())
        return failed(QStringLiteral("Die Transaktion kann nicht begonnen werden."));
    for (const auto &[recid, hash] : replace) {
        SQLDefinition u;
        u.SQLRecordMode(DBTOOLS::PassThroughMode());
        u.SQLUpdate(vb::Variant(UserTable));
        u.SQLSet(QStringLiteral("PASSWORD"), vb::Variant(hash));
        u.SQLWhere(QStringLiteral("USR_RECID = %1").arg(recid));
        if (!DBTOOLS::ExecSQL(u.SQL(), DBTOOLS::PassThroughMode(), false, silent))
            return failed(QStringLiteral("Ein Passwort kann nicht gespeichert werden."));
    }
    // The error list is read while the transaction object still exists, since the return value is
    // evaluated before its destructor runs.
    return transaction.commit() || failed(QStringLiteral("Die Transaktion kann nicht abgeschlossen werden."));
}

QString HashSecret(const QString &secret)
{
    return hashBytes(secret.toUtf8());
}

bool VerifySecret(const QString &typed, const QString &stored)
{
    return verifyBytes(typed.toUtf8(), stored);
}

QString MaintenanceSecretHash()
{
    // A missing entry yields "", which VerifySecret rejects for whatever is typed.
    return VBTools::ReadIni(QLatin1String(SecretSection), QLatin1String(SecretKey), vb::Variant(QString()))
        .toString()
        .trimmed();
}

}  // namespace Passwords
