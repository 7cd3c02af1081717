#pragma once

// Host name and address of this computer, for the workstation record. Errors
// are collected in one text instead of being shown.

#include <QString>

namespace NetworkTools {

// Marks the module started and clears the error text.
void StartWinsock();
// Marks the module stopped.
void CleanupWinsock();
void CloseWinsock();
// The host name; "" with the reason appended to the error text on failure.
QString GetHostName();
// The first IPv4 address of the name as dotted decimal text; "" with
// "<name> konnte keine IP-Adresse ermittelt werden" appended on failure.
QString GetIPFromHostName(const QString &hostName);
QString GetIPAdresse();
QString GetLastNetError();
// The login name of the user and the computer's name.
QString GetLoginUserName();
QString GetLocalComputerName();
bool IsStarted();

}  // namespace NetworkTools
