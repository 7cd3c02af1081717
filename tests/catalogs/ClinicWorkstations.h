#pragma once

// Two workstations on one clinic record. Workstation B is this process: its
// address form over the current database, its clinic record read at start-up
// by the fake start database. Workstation A saves through a connection of its
// own. A's saves stay unless B changed the same field after reading it; then
// nothing of B's is written, B is told so and sees the stored record.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTest>

#include "catalogs/Adresse.h"
#include "platform/db/Engine.h"
#include "tests/catalogs/FakeStartDatabase.h"
#include "tests/support/TestSupport.h"

namespace testsupport {

struct ClinicCase {
    const char *what;
    const char *savedBeforeOpen;  // A's save before B opens the form
    const char *savedAfterOpen;   // A's save while B's form is open
    QMap<QString, QString> typed; // B's fields by name
    bool refused;
    QMap<QString, QString> stored;  // columns afterwards
    bool tabThroughCode = false;    // B leaves Kürzel with Tab after typing
};

inline const QList<ClinicCase> &clinicCases()
{
    static const QList<ClinicCase> cases{
        {"A saved before B opened; B changes another field", "KL_STRASSE = 'Neuer Weg 2', KL_TEL = '040 222'", "",
         {{"Fax", "040 999"}}, false,
         {{"KL_STRASSE", "Neuer Weg 2"}, {"KL_TEL", "040 222"}, {"KL_FAX", "040 999"}}},
        {"A saved another field while B's form was open", "", "KL_TEL = '040 222'", {{"Fax", "040 999"}}, false,
         {{"KL_STRASSE", "Alter Weg 1"}, {"KL_TEL", "040 222"}, {"KL_FAX", "040 999"}}},
        {"A saved the field B changes while B's form was open", "", "KL_STRASSE = 'Neuer Weg 2'",
         {{"Strasse", "Dritter Weg 3"}, {"Fax", "040 999"}}, true,
         {{"KL_STRASSE", "Neuer Weg 2"}, {"KL_TEL", "040 000"}, {"KL_FAX", "040 001"}}},
        {"a field stored empty, filled by B alone", "", "", {{"HFK", "Frau B"}}, false,
         {{"KL_HFK", "Frau B"}, {"KL_STRASSE", "Alter Weg 1"}}},
        {"a field stored empty, filled by A while B's form was open and then by B", "", "KL_HFK = 'Herr A'",
         {{"HFK", "Frau B"}}, true, {{"KL_HFK", "Herr A"}, {"KL_STRASSE", "Alter Weg 1"}}},
        {"A emptied the field B changes while B's form was open", "", "KL_FAX = NULL", {{"Fax", "040 999"}}, true,
         {{"KL_FAX", ""}, {"KL_TEL", "040 000"}}},
        // Start-up reads the code trimmed; the save compares with it as stored.
        {"a code stored with a blank at its end, changed by B", "KL_CODE = '4711 '", "", {{"Code", "4712"}}, false,
         {{"KL_CODE", "4712"}}},
        // The text box shows line ends as LF: that is no change of B's.
        {"INFO stored with CR LF, left as it is while B changes the fax", "KL_INFO = 'Zeile 1\r\nZeile 2'", "",
         {{"Fax", "040 999"}}, false, {{"KL_INFO", "Zeile 1\r\nZeile 2"}, {"KL_FAX", "040 999"}}},
        {"INFO stored with CR LF, changed by A while B's form was open and B changes the fax",
         "KL_INFO = 'Zeile 1\r\nZeile 2'", "KL_INFO = 'Zeile 1\r\nZeile 3'", {{"Fax", "040 999"}}, false,
         {{"KL_INFO", "Zeile 1\r\nZeile 3"}, {"KL_FAX", "040 999"}}},
        // A code stored in lower case is B's change only beyond letter case,
        // also when leaving Kürzel has shown it upper-cased.
        {"a code stored in lower case, left as it is while B changes the fax", "KL_CODE = 'abc'", "",
         {{"Fax", "040 999"}}, false, {{"KL_CODE", "abc"}, {"KL_FAX", "040 999"}}},
        {"a code stored in lower case, B tabs through Kürzel and changes the fax", "KL_CODE = 'abc'", "",
         {{"Fax", "040 999"}}, false, {{"KL_CODE", "abc"}, {"KL_FAX", "040 999"}}, true},
        {"a code stored in lower case, changed by A while B's form was open and B tabs through Kürzel",
         "KL_CODE = 'abc'", "KL_CODE = 'abd'", {{"Fax", "040 999"}}, false, {{"KL_CODE", "abd"}, {"KL_FAX", "040 999"}},
         true},
        {"a code stored in lower case, changed by B", "KL_CODE = 'abc'", "", {{"Code", "abd"}}, false,
         {{"KL_CODE", "ABD"}}},
    };
    return cases;
}

inline QString storedValue(db::Database &other, const QString &column)
{
    auto rs = other.openRecordset(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM MV_KLINIKDATEN"),
                                  db::dbOpenSnapshot);
    if (!rs || rs->eof())
        return QStringLiteral("<none>");
    return rs->value(0).isNull() ? QString() : rs->value(0).toString();
}

// Runs every case; `other` is workstation A's own connection.
inline void runClinicCases(db::Database &other, FakeStart &start)
{
    for (const ClinicCase &c : clinicCases()) {
        SCOPED_TRACE(c.what);
        messages().clear();
        ASSERT_TRUE(other.execute(QStringLiteral("UPDATE MV_KLINIKDATEN SET KL_CODE = 'K1', KL_BEZEICH = 'Klinik', "
                                                 "KL_STRASSE = 'Alter Weg 1', KL_TEL = '040 000', "
                                                 "KL_FAX = '040 001', KL_HFK = NULL, KL_INFO = NULL")));
        // B started before any of A's saves.
        start.load();
        auto save = [&other](const char *set) {
            if (*set)
                ASSERT_TRUE(other.execute(QStringLiteral("UPDATE MV_KLINIKDATEN SET ") + QLatin1String(set)));
        };
        save(c.savedBeforeOpen);
        auto *form = CatalogueForm::make<Adresse>(nullptr);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->Strasse->text(), storedValue(other, QStringLiteral("KL_STRASSE")));
        save(c.savedAfterOpen);
        for (auto it = c.typed.cbegin(); it != c.typed.cend(); ++it) {
            auto *box = form->findChild<QLineEdit *>(it.key());
            ASSERT_NE(box, nullptr) << it.key().toStdString();
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, it.value());
        }
        if (c.tabThroughCode) {
            form->show();
            QApplication::setActiveWindow(form);
            const QString shown = form->Code->text();
            form->Code->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(form->Code, Qt::Key_Tab);
            ASSERT_FALSE(form->Code->hasFocus());
            // Leaving Kürzel shows the code upper-cased.
            ASSERT_NE(shown, shown.toUpper());
            EXPECT_EQ(form->Code->text(), shown.toUpper());
        }
        ASSERT_EQ(form->state(), 1);
        QTest::mouseClick(form->BMAccept, Qt::LeftButton);
        for (auto it = c.stored.cbegin(); it != c.stored.cend(); ++it)
            EXPECT_EQ(storedValue(other, it.key()), it.value()) << it.key().toStdString();
        EXPECT_EQ(form->state(), 0);
        if (c.refused) {
            ASSERT_EQ(messages().shown().size(), 1);
            EXPECT_TRUE(messages().shown().first().text.startsWith(QLatin1String("MSG8002")))
                << messages().shown().first().text.toStdString();
            // The form shows the stored record.
            EXPECT_EQ(form->Strasse->text(), storedValue(other, QStringLiteral("KL_STRASSE")));
            EXPECT_EQ(form->Fax->text(), storedValue(other, QStringLiteral("KL_FAX")));
            EXPECT_EQ(form->HFK->text(), storedValue(other, QStringLiteral("KL_HFK")));
        } else {
            EXPECT_TRUE(messages().shown().isEmpty());
        }
        delete form;
    }
}

}  // namespace testsupport
