#pragma once

// The registry as a store of our own: one private-profile file in the Windows
// folder ("registry.ini"), one section per key ("HKEY_LOCAL_MACHINE\SOFTWARE\X"),
// one line per value, names compared without regard to case as the registry
// does. Values carry their type ("sz:", "expand:", "dword:"); names and texts
// are escaped so that no value can add lines, sections or keys of its own.
//
// A few values that the system itself answers on Windows (the user's shell
// folders) come from the platform when the store holds none.

#include <QString>
#include <QtGlobal>

namespace win {

enum class RegistryHive { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };

enum class RegistryType { None = 0, String = 1, ExpandString = 2, Dword = 4 };

struct RegistryValue {
    RegistryType type = RegistryType::None;
    QString text;        // String and ExpandString (not expanded)
    quint32 number = 0;  // Dword

    static RegistryValue string(const QString &text) { return {RegistryType::String, text, 0}; }
    static RegistryValue expandString(const QString &text) { return {RegistryType::ExpandString, text, 0}; }
    static RegistryValue dword(quint32 n) { return {RegistryType::Dword, QString(), n}; }
};

class Registry {
public:
    // Key paths are "\"-separated; empty parts ("A\\B", a leading or trailing
    // "\") are ignored, so "SOFTWARE\X\" and "SOFTWARE\X" name the same key.

    // True when the key holds values or has sub keys; a hive's root always exists.
    static bool keyExists(RegistryHive hive, const QString &key);
    // The value; an empty name means the key's default value. False when the
    // key or the value is missing.
    static bool readValue(RegistryHive hive, const QString &key, const QString &name, RegistryValue *value);
    // Creates the key when missing and sets the value. False when the store
    // cannot be written (or the value has no type).
    static bool writeValue(RegistryHive hive, const QString &key, const QString &name, const RegistryValue &value);
    static bool deleteValue(RegistryHive hive, const QString &key, const QString &name);

    // "HKEY_LOCAL_MACHINE" and so on.
    static QString hiveName(RegistryHive hive);
    // The native path of the store file.
    static QString storeFile();
};

}  // namespace win
