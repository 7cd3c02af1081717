#pragma once

// Passwords are stored only as Argon2id hashes (libsodium crypto_pwhash_str,
// interactive limits) and checked by verifying the hash. A user password is
// hashed as typed, trimmed and upper-cased the program's way ("ß" stays), so
// a login does not depend on the letters' case. An empty password never
// verifies, and neither does the lock value, which marks an account that no
// password opens.
//
// The maintenance secret is a setting of the installation, kept as a hash in
// the INI file; it is checked exactly as typed.

#include <QString>

namespace Passwords {

// The text that is hashed for a typed password.
QString Normalize(const QString &typed);
// The hash of a typed password; "" for a password that is empty after trimming
// (or when hashing fails).
QString Hash(const QString &typed);
// Whether the typed password matches the stored hash.
bool Verify(const QString &typed, const QString &stored);

// The stored value that no password opens.
QString LockValue();
bool IsLockValue(const QString &stored);
// Whether the stored value is an Argon2id hash string.
bool IsHash(const QString &stored);

// On the start database (opened exclusively by start-up): widens a narrower
// USR_PASSWORD to 255 characters and replaces every stored value that is
// neither a hash nor the lock value by its hash (an empty one by the lock
// value), in one transaction. True when every user is left with a hash; on
// failure `cause` gets the database's reason (never a statement).
bool HashClearPasswords(bool silent = false, QString *cause = nullptr);

// ---- Maintenance secret ----

// Hash of a secret exactly as given (no trimming, no case change).
QString HashSecret(const QString &secret);
bool VerifySecret(const QString &typed, const QString &stored);
// The secret's hash from the INI file (section "Options", key
// "Wartungsgeheimnis"); "" when none is set: no maintenance mode.
QString MaintenanceSecretHash();
inline constexpr const char *SecretSection = "Options";
inline constexpr const char *SecretKey = "Wartungsgeheimnis";

}  // namespace Passwords
