/*
 * Checks the functions that move values between a form's tagged controls and a database record,
 * and those that clear, restyle, index and key-handle single controls. A control's Tag names its
 * field without the prefix, so CODE with GRP_ reaches GRP_CODE. The record tests load a row into a
 * card, change controls, write the card back through an SQL update or an open recordset, and then
 * read the row through a fresh query. The remaining tests need no table and work on bare controls.
 * Project defaults, the key state and the form styler are shared settings, so a test that relies
 * on one sets it before the call it checks.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "data/SQLDefinition.h"
#include "framework/ComboBoxCls.h"
#include "framework/OCXTools.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/ui/EntryControls.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/ListItemData.h"
#include "platform/ui/SystemColors.h"
#include "platform/vb/Dates.h"
#include "tests/framework/FrameworkFixture.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/VBToolsForms.h"

namespace {

constexpr qint16 Groups = 10;  // MV_GRUPPEN, prefix GRP_

// A catalogue card with one control of every kind the binding serves.
class Card : public QWidget {
public:
    // Builds the controls as children of the card, so Qt deletes them with it. Tag selects the
    // field; Index tells controls that share a Tag apart.
    Card()
    {
        Code = add<QLineEdit>("Code", "CODE");
        Bezeich = add<QLineEdit>("Bezeich", "BEZEICH");
        // The three boxes share one field, and Index is the bit number. A stored 5 is 1 + 4, which
        // checks boxes 0 and 2.
        for (int i = 0; i < 3; ++i) {
            ObjChk[i] = add<QCheckBox>("ObjChk", "OBJEKT");
            ObjChk[i]->setProperty("Index", i);
        }
        Rtf = add<richtext::RichTextBox>("Rtf", "RTF");
        // The option buttons are children of this frame and not of the card, so they exclude each
        // other as one group and the binding has to reach nested controls to fill them.
        auto *frame = add<QGroupBox>("ArtFrame", "");
        // Here Index is the stored value itself and not a bit: GRP_ART = 2 checks ArtOpt[2].
        for (int i = 0; i < 3; ++i) {
            ArtOpt[i] = new QRadioButton(frame);
            ArtOpt[i]->setObjectName(QStringLiteral("ArtOpt"));
            ArtOpt[i]->setProperty("Tag", QStringLiteral("ART"));
            ArtOpt[i]->setProperty("Index", i);
        }
        Wahl = add<QComboBox>("Wahl", "WAHL");
        // The combo is bound by item data, not by row: a stored 20 selects row 1, and choosing row
        // 2 saves 30.
        for (int data : {10, 20, 30}) {
            Wahl->addItem(QStringLiteral("Eintrag %1").arg(data));
            Wahl->setItemData(Wahl->count() - 1, data, ui::ItemDataRole);
        }
        // The selected items are stored as their data in six digits, each followed by a bar: items
        // 1 and 3 give '000001|000003|'. Multiple selection must be on, or selecting the second
        // item would drop the first.
        Liste = add<QListWidget>("Liste", "LISTE");
        Liste->setSelectionMode(QAbstractItemView::MultiSelection);
        for (int data : {1, 2, 3})
            ui::setItemData(new QListWidgetItem(QStringLiteral("L%1").arg(data), Liste), data);
        Anzahl = add<ui::IntegerEntry>("Anzahl", "ANZAHL");
        Wert = add<ui::DecimalEntry>("Wert", "WERT");
        Datum = add<ui::DateTimeEntry>("Datum", "DATUM");
        Zeit = add<ui::DateTimeEntry>("Zeit", "ZEIT");
        // The hour and minute pattern makes this entry show 08:30 for the stored time. Datum keeps
        // its initial format and shows a date.
        Zeit->setDateTimeFormat(ui::DateTimeEntry::UserDefined);
        Zeit->setUserDefinedFormat(QStringLiteral("HH:NN"));
        Flag = add<ui::BooleanEntry>("Flag", "FLAG");
        // Index 1 makes this entry stand for bit 2^1 of its field, so the stored 2 reads as 1.
        Flag->setProperty("Index", 1);
        // Shares its Tag with the Code text box, so an empty label after loading shows that the
        // kind of control, not a missing field, keeps it from being filled.
        Info = add<QLabel>("Info", "CODE");
        // Frei carries the marker Tag that exempts a control from binding and restyling; Ohne has
        // no Tag at all. The two look alike to the binding but differ for SetNewStyle.
        Frei = add<QLineEdit>("Frei", "NOSTYLE");
        Ohne = add<QLineEdit>("Ohne", "");
        Notiz = add<QPlainTextEdit>("Notiz", "");
    }

    // Creates a control owned by the card. Tests also call it to add controls beyond the standard
    // set.
    template <typename T>
    T *add(const char *name, const char *tag)
    {
        auto *w = new T(this);
        w->setObjectName(QLatin1String(name));
        // An empty tag leaves the property unset instead of storing an empty string.
        if (*tag)
            w->setProperty("Tag", QString::fromLatin1(tag));
        return w;
    }

    // These pointers do not own their controls; they are valid as long as the card lives.
    QLineEdit *Code, *Bezeich, *Frei, *Ohne;
    QCheckBox *ObjChk[3];
    richtext::RichTextBox *Rtf;
    QRadioButton *ArtOpt[3];
    QComboBox *Wahl;
    QListWidget *Liste;
    ui::IntegerEntry *Anzahl;
    ui::DecimalEntry *Wert;
    ui::DateTimeEntry *Datum, *Zeit;
    ui::BooleanEntry *Flag;
    QLabel *Info;
    QPlainTextEdit *Notiz;
};

// Gives the data of the selected items in row order, whatever the order of selection, so that
// results can be compared as plain lists.
QStringList selectedData(const QListWidget *list)
{
    QStringList data;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->isSelected())
            data.append(QString::number(ui::itemData(list->item(i))));
    }
    return data;
}

// Gives each test a fresh card and a table with two rows: row 1 has a value for every control kind
// except rich text, row 2 has only its key and so is Null in every other field.
class Binding : public FrameworkFixture {
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        // Row 1 is chosen to show conversions: the padded text must come back trimmed, 5 sets bits
        // 0 and 2, and the flag 2 sets bit 1 only.
        useDatabase({QStringLiteral("CREATE TABLE MV_GRUPPEN (GRP_RECID INTEGER PRIMARY KEY, GRP_CODE VARCHAR(20), "
                                    "GRP_BEZEICH VARCHAR(80), GRP_OBJEKT INTEGER, GRP_RTF MEMO, GRP_ART INTEGER, "
                                    "GRP_WAHL INTEGER, GRP_LISTE VARCHAR(255), GRP_ANZAHL INTEGER, GRP_WERT DOUBLE, "
                                    "GRP_DATUM DATETIME, GRP_ZEIT DATETIME, GRP_FLAG INTEGER)"),
                     QStringLiteral("INSERT INTO MV_GRUPPEN VALUES (1, 'A1', '  Waschbecken  ', 5, NULL, 2, 20, "
                                    "'000001|000003|', 42, 2.5, #03/05/2024#, #08:30:00#, 2)"),
                     QStringLiteral("INSERT INTO MV_GRUPPEN (GRP_RECID) VALUES (2)")});
        // A fatal failure inside a called helper only returns from that helper, so it is checked
        // here. GoogleTest skips the test body after a fatal failure in SetUp.
        ASSERT_FALSE(HasFatalFailure());
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; after a
    // failure the caller may therefore hold a null pointer. An id without a row gives an open
    // recordset with no current record.
    DBTOOLS::RecordsetPtr open(int recid)
    {
        DBTOOLS::RecordsetPtr rs;
        EXPECT_TRUE(DBTOOLS::OpenRS(rs, QStringLiteral("SELECT * FROM MV_GRUPPEN WHERE GRP_RECID = %1").arg(recid)));
        return rs;
    }

    // Saves the card into row `recid` as the catalogue engine does.
    void save(int recid)
    {
        // The order matters: the mode and table come first, CardToSQL then adds the assignments
        // for the card's controls, and the condition limits the update to one row. A failing
        // ASSERT here leaves only this helper, and the calling test goes on.
        SQLDefinition statement;
        statement.SQLRecordMode(DBTOOLS::PassThroughMode());
        statement.SQLUpdate(vb::Variant(Groups));
        OCXTools::CardToSQL(&card, statement);
        statement.SQLWhere(QStringLiteral("GRP_RECID = %1").arg(recid));
        ASSERT_TRUE(DBTOOLS::ExecSQL(statement.SQL())) << statement.SQL().toStdString();
    }

    // Queries the row again on each call, so it reports what the database holds and not what the
    // card or an earlier recordset still shows. Without a recordset it gives a default Variant.
    vb::Variant stored(int recid, const QString &field)
    {
        DBTOOLS::RecordsetPtr rs = open(recid);
        return rs ? rs->value(field) : vb::Variant();
    }

    // GoogleTest builds a new fixture object for each test, so no control value carries over from
    // one test to the next.
    Card card;
};

// Loads the full row and checks one conversion per control kind. Frei and Ohne get a text
// beforehand, so that being left alone can be told from being cleared.
TEST_F(Binding, RecordToCardFillsEveryKind)
{
    card.Frei->setText(QStringLiteral("bleibt"));
    card.Ohne->setText(QStringLiteral("bleibt auch"));
    DBTOOLS::RecordsetPtr rs = open(1);
    ASSERT_TRUE(rs);
    // The index filter of -1 restricts nothing: controls with an Index and controls without one
    // are both filled.
    EXPECT_TRUE(OCXTools::RecordToCard(&card, *rs, QStringLiteral("GRP_"), -1)) << OCXTools::LastBindingError().toStdString();

    EXPECT_EQ(card.Code->text(), QStringLiteral("A1"));
    EXPECT_EQ(card.Bezeich->text(), QStringLiteral("Waschbecken"));
    EXPECT_TRUE(card.ObjChk[0]->isChecked());
    EXPECT_FALSE(card.ObjChk[1]->isChecked());
    EXPECT_TRUE(card.ObjChk[2]->isChecked());
    EXPECT_FALSE(card.ArtOpt[0]->isChecked());
    EXPECT_TRUE(card.ArtOpt[2]->isChecked());
    EXPECT_EQ(card.Wahl->currentData(ui::ItemDataRole).toInt(), 20);
    EXPECT_EQ(selectedData(card.Liste), (QStringList{"1", "3"}));
    EXPECT_EQ(card.Anzahl->text(), QStringLiteral("42"));
    // Numbers are shown with a decimal comma, so the stored 2.5 appears as 2,5.
    EXPECT_EQ(card.Wert->text(), QStringLiteral("2,5"));
    EXPECT_EQ(card.Datum->text(), QStringLiteral("05.03.2024"));
    EXPECT_EQ(card.Zeit->text(), QStringLiteral("08:30"));
    EXPECT_EQ(card.Flag->value(), 1);  // bit 2^1 of 2
    EXPECT_EQ(card.Info->text(), QString()) << "a label is not filled";
    EXPECT_EQ(card.Frei->text(), QStringLiteral("bleibt"));
    EXPECT_EQ(card.Ohne->text(), QStringLiteral("bleibt auch"));
}

// Row 1 is loaded first so that the controls hold values which the Null row must remove. Text,
// dates and selections become empty, while the number entries show 0.
TEST_F(Binding, NullFieldsClearTheirControls)
{
    DBTOOLS::RecordsetPtr rs = open(1);
    OCXTools::RecordToCard(&card, *rs, QStringLiteral("GRP_"));
    // Set by hand so that a reset by the second load would show.
    card.Flag->setValue(1);
    rs = open(2);
    EXPECT_TRUE(OCXTools::RecordToCard(&card, *rs, QStringLiteral("GRP_")));

    EXPECT_EQ(card.Code->text(), QString());
    EXPECT_EQ(card.Bezeich->text(), QString());
    for (QCheckBox *box : card.ObjChk)
        EXPECT_FALSE(box->isChecked());
    for (QRadioButton *option : card.ArtOpt)
        EXPECT_FALSE(option->isChecked());
    EXPECT_EQ(card.Wahl->currentIndex(), -1);
    EXPECT_TRUE(selectedData(card.Liste).isEmpty());
    EXPECT_EQ(card.Anzahl->text(), QStringLiteral("0"));
    EXPECT_EQ(card.Wert->text(), QStringLiteral("0"));
    EXPECT_EQ(card.Datum->text(), QString());
    EXPECT_EQ(card.Zeit->text(), QString());
    EXPECT_EQ(card.Flag->value(), 1) << "a Null field leaves a Boolean entry alone";
}

// Changes nearly every control after a load and checks the form in which each value reaches the
// table.
TEST_F(Binding, CardToSQLRoundTrip)
{
    DBTOOLS::RecordsetPtr rs = open(1);
    OCXTools::RecordToCard(&card, *rs, QStringLiteral("GRP_"));
    // Releases the recordset before the same row is updated.
    rs.reset();
    card.Code->setText(QStringLiteral("   "));
    card.Bezeich->setText(QStringLiteral("  Becken innen "));
    // Checking this button unchecks ArtOpt[2], since both are in the same frame; the saved value
    // goes from 2 to 1.
    card.ArtOpt[1]->setChecked(true);
    card.Wahl->setCurrentIndex(2);
    // The loaded selection is 1 and 3. Dropping row 0 and adding row 1 leaves the data 2 and 3.
    card.Liste->item(0)->setSelected(false);
    card.Liste->item(1)->setSelected(true);
    card.Anzahl->setText(QStringLiteral("-7"));
    // The point groups thousands and the comma starts the decimals, so this is saved as 1234.75.
    card.Wert->setText(QStringLiteral("1.234,75"));
    card.Datum->setText(QStringLiteral("24.12.2025"));
    card.Zeit->setText(QStringLiteral("17:45"));
    card.Flag->setValue(0);
    card.Frei->setText(QStringLiteral("nie gespeichert"));
    save(1);

    EXPECT_TRUE(stored(1, "GRP_CODE").isNull()) << "a blank text box saves Null";
    EXPECT_EQ(stored(1, "GRP_BEZEICH").toString(), QStringLiteral("Becken innen"));
    EXPECT_EQ(stored(1, "GRP_ART").toLong(), 1);
    EXPECT_EQ(stored(1, "GRP_WAHL").toLong(), 30);
    EXPECT_EQ(stored(1, "GRP_LISTE").toString(), QStringLiteral("000002|000003|"));
    EXPECT_EQ(stored(1, "GRP_ANZAHL").toLong(), -7);
    EXPECT_DOUBLE_EQ(stored(1, "GRP_WERT").toDouble(), 1234.75);
    EXPECT_EQ(stored(1, "GRP_DATUM").toDate(), vb::DateSerial(2025, 12, 24));
    // A time is a fraction of a day: 17:45 is 1065 of 1440 minutes, about 0.73958. That is not
    // exact in binary, so the check allows a small difference.
    EXPECT_NEAR(stored(1, "GRP_ZEIT").toDate(), vb::TimeSerial(17, 45, 0), 1e-9);
    EXPECT_EQ(stored(1, "GRP_FLAG").toLong(), 2) << "a Boolean entry is never saved";
}

// Row 1 starts with values in all four fields, so the results can only come from the save. A date
// or time entry without a usable value saves Null, whereas an unselected combo and an empty
// integer entry save 0.
TEST_F(Binding, BlankDateAndUnknownComboSaveNullAndZero)
{
    card.Datum->setText(QStringLiteral("  "));
    card.Zeit->setText(QStringLiteral("kein"));
    card.Wahl->setCurrentIndex(-1);
    card.Anzahl->setText(QString());
    save(1);
    EXPECT_TRUE(stored(1, "GRP_DATUM").isNull());
    EXPECT_TRUE(stored(1, "GRP_ZEIT").isNull());
    EXPECT_EQ(stored(1, "GRP_WAHL").toLong(), 0);
    EXPECT_EQ(stored(1, "GRP_ANZAHL").toLong(), 0);
}

TEST_F(Binding, ComboWithoutThatItemDataShowsNoItem)
{
    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("UPDATE MV_GRUPPEN SET GRP_WAHL = 99 WHERE GRP_RECID = 1")));
    // Selects an item first, so that the -1 below shows that the load removed the selection and
    // did not merely leave it empty.
    card.Wahl->setCurrentIndex(0);
    DBTOOLS::RecordsetPtr rs = open(1);
    OCXTools::RecordToCard(&card, *rs, QStringLiteral("GRP_"));
    EXPECT_EQ(card.Wahl->currentIndex(), -1);
}

// Saving replaces each apostrophe of the rich text source with a marker, and loading turns the
// markers back. Both the apostrophe in the text and any in RTF character escapes are affected.
TEST_F(Binding, RichTextApostrophesAreStoredAsMarkers)
{
    card.Rtf->setText(QStringLiteral("Hände waschen, Arzt's Anweisung"));
    save(1);
    const QString rtf = stored(1, "GRP_RTF").toString();
    EXPECT_TRUE(rtf.startsWith(QLatin1String("{\\rtf"))) << rtf.toStdString();
    EXPECT_FALSE(rtf.contains(QLatin1Char('\''))) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains(QLatin1String("~~~"))) << rtf.toStdString();

    // Empties the box so that the text checked below can only come from the stored value.
    card.Rtf->clear();
    DBTOOLS::RecordsetPtr rs = open(1);
    OCXTools::RecordToCard(&card, *rs, QStringLiteral("GRP_"));
    EXPECT_EQ(card.Rtf->text(), QStringLiteral("Hände waschen, Arzt's Anweisung"));
}

// A stored value without an RTF header is shown as plain text. A box that holds only spaces saves
// Null, like a blank text box.
TEST_F(Binding, RichTextFromPlainValueAndBlankSavesNull)
{
    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("UPDATE MV_GRUPPEN SET GRP_RTF = 'nur Text' WHERE GRP_RECID = 1")));
    DBTOOLS::RecordsetPtr rs = open(1);
    OCXTools::RecordToCard(&card, *rs, QStringLiteral("GRP_"));
    rs.reset();
    EXPECT_EQ(card.Rtf->text(), QStringLiteral("nur Text"));

    card.Rtf->setText(QStringLiteral("   "));
    save(1);
    EXPECT_TRUE(stored(1, "GRP_RTF").isNull());
}

// CardToSQL receives only the card and the statement, so bits without a box can survive only if
// the load remembered the field's value. In the last case 73 is loaded, box 0 is cleared and box 1
// set: 73 - 1 + 2 = 74.
TEST_F(Binding, CheckBoxBitField)
{
    struct Case {
        const char *name;
        qint32 stored;
        QList<bool> shown;        // boxes 0..2 after loading
        QList<bool> changedTo;    // boxes 0..2 before saving
        qint32 saved;
    };
    const Case cases[] = {
        {"unchanged", 5, {true, false, true}, {true, false, true}, 5},
        {"all off", 5, {true, false, true}, {false, false, false}, 0},
        {"one more", 5, {true, false, true}, {true, true, true}, 7},
        // Bits without a box on the form (8, 64) stay as loaded.
        {"hidden bits kept", 8 + 64 + 1, {true, false, false}, {false, true, false}, 8 + 64 + 2},
    };
    // All cases use the same card, so each load must also replace the bits remembered from the
    // case before.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("UPDATE MV_GRUPPEN SET GRP_OBJEKT = %1 WHERE GRP_RECID = 1").arg(c.stored)));
        DBTOOLS::RecordsetPtr rs = open(1);
        OCXTools::RecordToCard(&card, *rs, QStringLiteral("GRP_"));
        rs.reset();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(card.ObjChk[i]->isChecked(), c.shown[i]) << i;
            card.ObjChk[i]->setChecked(c.changedTo[i]);
        }
        save(1);
        EXPECT_EQ(stored(1, "GRP_OBJEKT").toLong(), c.saved);
    }
}

// Row 1 holds 72, which is 64 + 8, two bits without a box. ClearCard must forget them: saving box
// 1 into row 2 gives 2, while remembered bits would make it 74 and carry one record's bits into
// another.
TEST_F(Binding, ClearedCardStartsBitFieldFromZero)
{
    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("UPDATE MV_GRUPPEN SET GRP_OBJEKT = 72 WHERE GRP_RECID = 1")));
    DBTOOLS::RecordsetPtr rs = open(1);
    OCXTools::RecordToCard(&card, *rs, QStringLiteral("GRP_"));
    rs.reset();
    OCXTools::ClearCard(&card);
    card.ObjChk[1]->setChecked(true);
    save(2);
    EXPECT_EQ(stored(2, "GRP_OBJEKT").toLong(), 2);
}

// Writes into an open recordset. The card was not loaded here, so the bits without a box must come
// from the record itself: 12 is 8 + 4, box 2 clears the 4, box 0 adds 1, and 9 remains.
TEST_F(Binding, CardToRecordKeepsBitsAndWritesNullForBlanks)
{
    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("UPDATE MV_GRUPPEN SET GRP_OBJEKT = 12 WHERE GRP_RECID = 1")));
    card.ObjChk[0]->setChecked(true);
    card.ObjChk[2]->setChecked(false);
    card.Bezeich->setText(QStringLiteral("  "));
    // Only the leading digits count, so this is saved as 12.
    card.Anzahl->setText(QStringLiteral("12abc"));
    card.Liste->clearSelection();
    card.Flag->setValue(0);
    {
        // The inner block releases the recordset before the row is read back.
        DBTOOLS::RecordsetPtr rs;
        ASSERT_TRUE(DBTOOLS::OpenRS(rs, QStringLiteral("SELECT * FROM MV_GRUPPEN WHERE GRP_RECID = 1")));
        // CardToRecord only fills the fields; the caller opens the edit before it and writes the
        // row with update() after it.
        ASSERT_TRUE(rs->edit());
        EXPECT_TRUE(OCXTools::CardToRecord(&card, *rs, QStringLiteral("GRP_"))) << OCXTools::LastBindingError().toStdString();
        ASSERT_TRUE(rs->update());
    }
    EXPECT_EQ(stored(1, "GRP_OBJEKT").toLong(), 8 + 1) << "bit 8 has no box; bit 4 was cleared, bit 1 set";
    EXPECT_TRUE(stored(1, "GRP_BEZEICH").isNull());
    EXPECT_TRUE(stored(1, "GRP_LISTE").isNull());
    EXPECT_EQ(stored(1, "GRP_ANZAHL").toLong(), 12);
    EXPECT_EQ(stored(1, "GRP_FLAG").toLong(), 2);
}

// The form has this one control only. A Tag without a matching field makes RecordToCard return
// false, so the true result shows that the marker is recognised before any lookup.
TEST_F(Binding, NoStyleControlIsNeitherFilledSavedNorCleared)
{
    // GRP_NOSTYLE is no field: the control is not even looked up.
    QWidget form;
    auto *plain = new QLineEdit(&form);
    plain->setProperty("Tag", QStringLiteral("NOSTYLE"));
    plain->setText(QStringLiteral("bleibt"));
    DBTOOLS::RecordsetPtr rs = open(1);
    EXPECT_TRUE(OCXTools::RecordToCard(&form, *rs, QStringLiteral("GRP_")));
    EXPECT_EQ(plain->text(), QStringLiteral("bleibt"));

    SQLDefinition statement;
    statement.SQLUpdate(vb::Variant(Groups));
    OCXTools::CardToSQL(&form, statement);
    // The only control was skipped, so no assignment was collected.
    EXPECT_EQ(statement.SQLSet(QString()), QString());

    OCXTools::ClearCard(&form);
    EXPECT_EQ(plain->text(), QStringLiteral("bleibt"));
}

// Clearing is not the same as loading Nulls: the label, which a load does not fill, is emptied
// here, and the Boolean entry, which a Null leaves alone, goes to 0.
TEST_F(Binding, ClearCardClearsBoundControlsOnly)
{
    DBTOOLS::RecordsetPtr rs = open(1);
    OCXTools::RecordToCard(&card, *rs, QStringLiteral("GRP_"));
    card.Info->setText(QStringLiteral("Hinweis"));
    card.Frei->setText(QStringLiteral("bleibt"));
    card.Ohne->setText(QStringLiteral("bleibt auch"));
    card.Flag->setValue(1);
    OCXTools::ClearCard(&card);

    EXPECT_EQ(card.Code->text(), QString());
    EXPECT_FALSE(card.ObjChk[0]->isChecked());
    EXPECT_FALSE(card.ArtOpt[2]->isChecked());
    EXPECT_EQ(card.Wahl->currentIndex(), -1);
    EXPECT_TRUE(selectedData(card.Liste).isEmpty());
    EXPECT_EQ(card.Anzahl->text(), QStringLiteral("0"));
    EXPECT_EQ(card.Wert->text(), QStringLiteral("0"));
    EXPECT_EQ(card.Datum->text(), QString());
    EXPECT_EQ(card.Flag->value(), 0);
    EXPECT_EQ(card.Info->text(), QString());
    EXPECT_EQ(card.Frei->text(), QStringLiteral("bleibt"));
    EXPECT_EQ(card.Ohne->text(), QStringLiteral("bleibt auch"));
}

// One unknown field makes the whole call return false in both modes, with the control's name
// leading the error text. Normally the controls after it are still filled; in developer mode the
// binding stops there.
TEST_F(Binding, FailingControlIsSkippedOutsideDeveloperMode)
{
    // Controls in creation order: the failing one comes before Bezeich.
    QWidget form;
    auto *first = new QLineEdit(&form);
    first->setObjectName(QStringLiteral("First"));
    first->setProperty("Tag", QStringLiteral("CODE"));
    auto *missing = new QLineEdit(&form);
    missing->setObjectName(QStringLiteral("Missing"));
    missing->setProperty("Tag", QStringLiteral("GIBTESNICHT"));
    auto *last = new QLineEdit(&form);
    last->setObjectName(QStringLiteral("Last"));
    last->setProperty("Tag", QStringLiteral("BEZEICH"));

    for (bool developer : {false, true}) {
        SCOPED_TRACE(developer ? "developer mode" : "normal");
        shell.developer = developer;
        // Removes the texts of the previous round, so that an empty last box in developer mode
        // really means it was not reached.
        first->clear();
        last->clear();
        DBTOOLS::RecordsetPtr rs = open(1);
        EXPECT_FALSE(OCXTools::RecordToCard(&form, *rs, QStringLiteral("GRP_")));
        EXPECT_TRUE(OCXTools::LastBindingError().startsWith(QLatin1String("Missing:")));
        EXPECT_EQ(first->text(), QStringLiteral("A1"));
        EXPECT_EQ(last->text(), developer ? QString() : QStringLiteral("Waschbecken"));
    }
}

// Only controls whose Index is 2 are filled. Box 0 stays unchecked although the stored 5 has its
// bit set, and the text box without an Index stays empty.
TEST_F(Binding, IndexFilterFillsOnlyThatIndex)
{
    DBTOOLS::RecordsetPtr rs = open(1);
    EXPECT_TRUE(OCXTools::RecordToCard(&card, *rs, QStringLiteral("GRP_"), 2));
    EXPECT_FALSE(card.ObjChk[0]->isChecked());
    EXPECT_TRUE(card.ObjChk[2]->isChecked());
    EXPECT_TRUE(card.ArtOpt[2]->isChecked());
    EXPECT_EQ(card.Code->text(), QString());
}

// The query matches no row, so the recordset is open but has no current record. The load reports
// failure and leaves the controls untouched.
TEST_F(Binding, NoCurrentRecordFillsNothing)
{
    DBTOOLS::RecordsetPtr rs;
    ASSERT_TRUE(DBTOOLS::OpenRS(rs, QStringLiteral("SELECT * FROM MV_GRUPPEN WHERE GRP_RECID = 99")));
    card.Code->setText(QStringLiteral("bleibt"));
    EXPECT_FALSE(OCXTools::RecordToCard(&card, *rs, QStringLiteral("GRP_")));
    EXPECT_EQ(card.Code->text(), QStringLiteral("bleibt"));
}

// ---- Controls without a record ----

class Controls : public FrameworkFixture {};

// Here the caller's list decides and the Tag does not matter, so the NOSTYLE box that ClearCard
// leaves alone is emptied too. The button keeps its caption, and a null entry in the list is
// tolerated.
TEST_F(Controls, ClearControlsClearsBoundAndUnbound)
{
    Card card;
    card.Frei->setText(QStringLiteral("x"));
    card.Ohne->setText(QStringLiteral("y"));
    card.Info->setText(QStringLiteral("z"));
    card.Wahl->setCurrentIndex(1);
    card.ArtOpt[1]->setChecked(true);
    card.ObjChk[0]->setChecked(true);
    card.Flag->setValue(1);
    card.Anzahl->setText(QStringLiteral("5"));
    card.Datum->setText(QStringLiteral("01.01.2020"));
    auto *button = card.add<QPushButton>("Knopf", "");
    button->setText(QStringLiteral("OK"));
    // This combo is drawn on a grid and is no QComboBox, so it needs its own path to lose the
    // selection. Init must connect it to its grid before items are added.
    auto *gridCombo = new ComboBoxCls(&card);
    gridCombo->Init(&card, card.add<grid::SpreadGrid>("ComboTab", ""));
    gridCombo->AddItem(QStringLiteral("eins"));
    gridCombo->AddItem(QStringLiteral("zwei"));
    gridCombo->setListIndex(1);
    OCXTools::ClearControls({card.Frei, card.Ohne, card.Info, card.Wahl, card.ArtOpt[1], card.ObjChk[0], card.Flag,
                             card.Anzahl, card.Datum, button, gridCombo, nullptr});
    EXPECT_EQ(gridCombo->ListIndex(), -1);
    EXPECT_EQ(card.Frei->text(), QString());
    EXPECT_EQ(card.Ohne->text(), QString());
    EXPECT_EQ(card.Info->text(), QString());
    EXPECT_EQ(card.Wahl->currentIndex(), -1);
    EXPECT_FALSE(card.ArtOpt[1]->isChecked());
    EXPECT_FALSE(card.ObjChk[0]->isChecked());
    EXPECT_EQ(card.Flag->value(), 0);
    EXPECT_EQ(card.Anzahl->text(), QStringLiteral("0"));
    EXPECT_EQ(card.Datum->text(), QString());
    EXPECT_EQ(button->text(), QStringLiteral("OK"));
}

// Qt property names are case-sensitive, so both spellings have to be looked up. A missing
// property, a text that is no number and a null control all give -1.
TEST_F(Controls, GetControlIndex)
{
    QObject upper, lower, none, text;
    upper.setProperty("Index", 3);
    lower.setProperty("index", 2);
    text.setProperty("Index", QStringLiteral("abc"));
    EXPECT_EQ(OCXTools::GetControlIndex(&upper), 3);
    EXPECT_EQ(OCXTools::GetControlIndex(&lower), 2);
    EXPECT_EQ(OCXTools::GetControlIndex(&none), -1);
    EXPECT_EQ(OCXTools::GetControlIndex(&text), -1);
    EXPECT_EQ(OCXTools::GetControlIndex(nullptr), -1);
}

// Yields Null where there is nothing to use: a text without a leading number, an integer entry of
// 0, or an unchecked box or option. A checked option gives True, a checked box 1.
TEST_F(Controls, GetControlValue)
{
    Card card;
    card.Ohne->setText(QStringLiteral("12 Stück"));
    EXPECT_EQ(OCXTools::GetControlValue(card.Ohne), vb::Variant(12.0));
    card.Ohne->setText(QStringLiteral("keine"));
    EXPECT_TRUE(OCXTools::GetControlValue(card.Ohne).isNull());
    card.Wert->setText(QStringLiteral("2,5"));
    EXPECT_EQ(OCXTools::GetControlValue(card.Wert), vb::Variant(2.5));
    card.Anzahl->setText(QStringLiteral("0"));
    EXPECT_TRUE(OCXTools::GetControlValue(card.Anzahl).isNull());
    card.ArtOpt[0]->setChecked(true);
    EXPECT_EQ(OCXTools::GetControlValue(card.ArtOpt[0]), vb::Variant(true));
    EXPECT_TRUE(OCXTools::GetControlValue(card.ArtOpt[1]).isNull());
    card.ObjChk[0]->setChecked(true);
    EXPECT_EQ(OCXTools::GetControlValue(card.ObjChk[0]), vb::Variant(1));
    EXPECT_TRUE(OCXTools::GetControlValue(card.ObjChk[1]).isNull());
    // Makes sure that the single message expected below comes from the label and not from one of
    // the calls above.
    EXPECT_TRUE(testsupport::messages().shown().isEmpty());

    // A label is not a supported kind: the result is Empty instead of Null, and the user is told.
    EXPECT_TRUE(OCXTools::GetControlValue(card.Info).isEmpty());
    expectOneMessage(2392, ui::Exclamation);
}

// ---- The flat look ----

class Look : public FrameworkFixture {
protected:
    // SetNewStyle changes nothing while NewStyle is off, so the tests of this group start with it
    // on.
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        GLOBAL::ProjektDefaults().NewStyle = true;
    }

    static bool bold(const QWidget *w) { return w->font().bold(); }
    // Bold serves as a marker: restyling replaces the font, so a control that is still bold was
    // not touched.
    static QFont boldFont()
    {
        QFont f;
        f.setBold(true);
        return f;
    }
};

TEST_F(Look, RestylesAllButNoStyle)
{
    Card card;
    // The casts give the braced list one common element type, which the loop needs for controls of
    // different classes.
    for (QWidget *w : {static_cast<QWidget *>(card.Frei), static_cast<QWidget *>(card.Ohne),
                       static_cast<QWidget *>(card.Code), static_cast<QWidget *>(card.ObjChk[0])})
        w->setFont(boldFont());
    OCXTools::SetNewStyle(&card);
    EXPECT_TRUE(bold(card.Frei)) << "NOSTYLE keeps its look";
    EXPECT_TRUE(card.Frei->hasFrame());
    EXPECT_FALSE(bold(card.Ohne)) << "an empty Tag is restyled";
    EXPECT_FALSE(card.Ohne->hasFrame());
    EXPECT_FALSE(bold(card.Code));
    EXPECT_FALSE(bold(card.ObjChk[0]));
}

// Covers the parts of the look that depend on the control: single-line entries get the common
// height, and label colours depend on the current text colour and the frame.
TEST_F(Look, HeightsAndLabelColours)
{
    Card card;
    card.Notiz->setFixedHeight(200);
    QPalette blue = card.Info->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    card.Info->setPalette(blue);
    auto *plainLabel = card.add<QLabel>("Plain", "");
    QPalette red = plainLabel->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    plainLabel->setPalette(red);
    auto *boxed = card.add<QLabel>("Boxed", "");
    boxed->setFrameShape(QFrame::Box);

    OCXTools::SetNewStyle(&card);
    const int controlHeight = GLOBAL::ProjektDefaults().ControlHeight;
    // ControlHeight is in twips, 1440 to the inch. A height of 300 at 96 pixels per inch, for
    // example, gives 20 pixels.
    const int pixels = qRound(controlHeight * VBTools::GetScreenPixelsPerInch() / 1440.0);
    EXPECT_EQ(card.Code->height(), pixels);
    EXPECT_EQ(card.Datum->height(), pixels);
    EXPECT_EQ(card.Notiz->height(), 200) << "a multi-line box keeps its height";
    EXPECT_EQ(card.Info->palette().color(QPalette::WindowText), QColor(0, 0, 255)) << "a blue label keeps its colour";
    // The red text gives way to a system colour, unlike the blue one above. The background differs
    // between the plain and the framed label.
    EXPECT_EQ(plainLabel->palette().color(QPalette::WindowText), ui::fromColorRef(ui::SystemColorFlag | 8));
    EXPECT_EQ(plainLabel->palette().color(QPalette::Window), ui::fromColorRef(ui::SystemColorFlag | 15));
    EXPECT_EQ(boxed->palette().color(QPalette::Window), ui::fromColorRef(ui::SystemColorFlag | 5));
}

// With NewStyle off the call must leave the bold font alone; the same call with it on removes it.
// When SecondTimeAplication is set as well, the form itself gets its own background colour.
TEST_F(Look, OnlyWithNewStyleAndSecondCopyColour)
{
    Card card;
    card.Code->setFont(boldFont());
    GLOBAL::ProjektDefaults().NewStyle = false;
    OCXTools::SetNewStyle(&card);
    EXPECT_TRUE(bold(card.Code));

    GLOBAL::ProjektDefaults().NewStyle = true;
    GLOBAL::ProjektDefaults().SecondTimeAplication = true;
    OCXTools::SetNewStyle(&card);
    EXPECT_FALSE(bold(card.Code));
    EXPECT_EQ(card.palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xFF));
}

// The styler is registered once and then runs whenever VBTools restores a form's position, so the
// form is restyled without a direct call to SetNewStyle.
TEST_F(Look, InstalledStylerRunsOnRestoredForms)
{
    Card card;
    card.Code->setFont(boldFont());
    OCXTools::InstallFormStyler();
    shell.iniFile = path("config/Meravo.INI");
    VBTools::RestoreFormPosition(&card, false);
    // The registration outlives the card, so an empty styler is set to keep it from acting on
    // forms restored later.
    VBTools::SetFormStyler({});
    EXPECT_FALSE(bold(card.Code));
}

// ---- Trees ----

TEST_F(Controls, TreeExpandAllAndNodeKeys)
{
    // Three levels, so that expanding and the key search must go below the top level. The
    // innermost node has no key and gives the middle one something to expand.
    QTreeWidget tree;
    auto *root = new QTreeWidgetItem(&tree, {QStringLiteral("Bereich")});
    root->setData(0, OCXTools::TreeKeyRole, QStringLiteral("B1"));
    auto *child = new QTreeWidgetItem(root, {QStringLiteral("Objekt")});
    child->setData(0, OCXTools::TreeKeyRole, QStringLiteral("O7"));
    new QTreeWidgetItem(child, {QStringLiteral("Anweisung")});

    OCXTools::TreeExpandAll(&tree, true);
    EXPECT_TRUE(root->isExpanded());
    EXPECT_TRUE(child->isExpanded());
    // Checks that screen updates are on after the call; a tree left with them off would stop
    // repainting.
    EXPECT_TRUE(tree.updatesEnabled());
    OCXTools::TreeExpandAll(&tree, false);
    EXPECT_FALSE(child->isExpanded());

    // The key is found on a nested node, its case matters, and a null tree simply has no nodes.
    EXPECT_TRUE(OCXTools::TreeNodeExists(&tree, QStringLiteral("O7")));
    EXPECT_FALSE(OCXTools::TreeNodeExists(&tree, QStringLiteral("o7")));
    EXPECT_FALSE(OCXTools::TreeNodeExists(nullptr, QStringLiteral("B1")));
}

// ---- Date and time entries ----

class DateEntries : public FrameworkFixture {
protected:
    // Replaces the keyboard state with a fake one, so that a test decides whether Shift is held.
    // The date pattern is set because the key handling applies to user-defined formats only.
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        ui::KeyState::install(&keys);
        date.setDateTimeFormat(ui::DateTimeEntry::UserDefined);
        date.setUserDefinedFormat(QStringLiteral("DD.MM.YYYY"));
    }
    // The fake belongs to this fixture object and is destroyed with it, so it is uninstalled first
    // and no pointer to it is left behind.
    void TearDown() override
    {
        ui::KeyState::install(nullptr);
        FrameworkFixture::TearDown();
    }

    ui::FakeKeyState keys;
    ui::DateTimeEntry date;
};

// The selection or cursor tells which part is meant. Left and Right select the neighbouring part,
// Up and Down change the part by one and select it again. A handled key is set to 0 through the
// reference, and an unhandled one keeps its code.
TEST_F(DateEntries, KeysMoveBetweenAndChangeParts)
{
    struct Case {
        const char *text;
        int start, length, key;
        const char *result;
        int resultStart, resultLength;
        bool swallowed;
    };
    // Changes follow the calendar: a day after 31.01. is 01.02., a month after 31.01.2024 is
    // 29.02.2024, and a year before that is 28.02.2023, as 2023 has no 29 February.
    const Case cases[] = {
        {"31.01.2024", 0, 2, 39, "31.01.2024", 3, 2, true},    // Right: day -> month
        {"31.01.2024", 3, 2, 39, "31.01.2024", 6, 4, true},    // Right: month -> year
        {"31.01.2024", 6, 4, 37, "31.01.2024", 3, 2, true},    // Left: year -> month
        {"31.01.2024", 4, 0, 37, "31.01.2024", 0, 2, true},    // Left: month -> day
        {"31.01.2024", 0, 2, 38, "01.02.2024", 0, 2, true},    // Up: next day
        {"31.01.2024", 3, 2, 38, "29.02.2024", 3, 2, true},    // Up: next month, end of month kept
        {"29.02.2024", 6, 4, 40, "28.02.2023", 6, 4, true},    // Down: previous year
        {"31.01.2024", 3, 1, 38, "31.01.2024", 3, 1, false},   // one character: not handled
        {"1.1.2024", 0, 1, 39, "1.1.2024", 0, 1, false},       // too short
        {"31.13.2024", 0, 2, 38, "31.13.2024", 0, 2, true},    // no date: text kept
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " key " + std::to_string(c.key));
        date.setText(QString::fromLatin1(c.text));
        date.setSelection(c.start, c.length);
        // Places the bare cursor explicitly. At position 4 it stands inside the month, so Left
        // goes to the day at 0.
        if (c.length == 0)
            date.setCursorPosition(c.start);
        // A copy, because the handler overwrites it and the table is constant.
        int key = c.key;
        OCXTools::DateEntryKeyDown(&date, key);
        EXPECT_EQ(date.text(), QString::fromLatin1(c.result));
        EXPECT_EQ(key, c.swallowed ? 0 : c.key);
        if (c.swallowed) {
            EXPECT_EQ(date.selectionStart(), c.resultStart);
            EXPECT_EQ(date.selectedText().size(), c.resultLength);
        }
    }
}

// With Shift held, or with a format that is not user-defined, the key passes through unchanged.
// The same variable can therefore be used for the second call.
TEST_F(DateEntries, ShiftAndOtherFormatsAreLeftAlone)
{
    date.setText(QStringLiteral("31.01.2024"));
    date.setSelection(0, 2);
    keys.held.insert(Qt::Key_Shift);
    int key = 38;
    OCXTools::DateEntryKeyDown(&date, key);
    EXPECT_EQ(key, 38);
    keys.held.clear();
    date.setDateTimeFormat(ui::DateTimeEntry::DefaultDate);
    OCXTools::DateEntryKeyDown(&date, key);
    EXPECT_EQ(key, 38);
    EXPECT_EQ(date.text(), QStringLiteral("31.01.2024"));
}

// Up and Down calculate with the whole time: 08:00 less a minute is 07:59, 08:00:59 plus a second
// is 08:01:00, and 23:59 plus an hour wraps to 00:59. Right on the last part stays there, but the
// key is still swallowed.
TEST_F(DateEntries, TimeKeys)
{
    ui::DateTimeEntry time;
    time.setDateTimeFormat(ui::DateTimeEntry::UserDefined);
    struct Case {
        const char *pattern, *text;
        int start, length, key;
        const char *result;
        int resultStart;
    };
    const Case cases[] = {
        {"HH:NN", "23:59", 0, 2, 38, "00:59", 0},
        {"HH:NN", "08:00", 3, 2, 40, "07:59", 3},
        {"HH:NN", "08:00", 0, 2, 39, "08:00", 3},
        {"HH:NN", "08:00", 3, 2, 39, "08:00", 3},
        {"HH:NN:SS", "08:00:59", 6, 2, 38, "08:01:00", 6},
        {"HH:NN:SS", "08:00:59", 3, 2, 39, "08:00:59", 6},
        {"HH:NN:SS", "08:00:59", 6, 2, 37, "08:00:59", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " key " + std::to_string(c.key));
        time.setUserDefinedFormat(QString::fromLatin1(c.pattern));
        time.setText(QString::fromLatin1(c.text));
        time.setSelection(c.start, c.length);
        int key = c.key;
        OCXTools::TimeEntryKeyDown(&time, key);
        EXPECT_EQ(key, 0);
        EXPECT_EQ(time.text(), QString::fromLatin1(c.result));
        EXPECT_EQ(time.selectionStart(), c.resultStart);
    }
}

// Without separators the last digits are the minutes, or the seconds in the longer pattern, and
// excess carries over: 0875 is 8 hours and 75 minutes, so 09:15. One or two digits alone mean
// minutes, or hours when TimeCalcOff is set. 2460 would be 25 hours, past the day, and stays as
// typed.
TEST_F(DateEntries, CompleteTypedTime)
{
    ui::DateTimeEntry time;
    time.setDateTimeFormat(ui::DateTimeEntry::UserDefined);
    struct Case {
        const char *pattern;
        bool timeCalcOff;
        const char *typed, *completed;
    };
    const Case cases[] = {
        {"HH:NN", false, "5", "00:05"},          {"HH:NN", false, "45", "00:45"},
        {"HH:NN", false, "90", "01:30"},         // minutes above 59 carry into the hour
        {"HH:NN", false, "830", "08:30"},        {"HH:NN", false, "0875", "09:15"},
        {"HH:NN", false, "8:5", "08:05"},        {"HH:NN", false, "8:", "08:00"},
        {"HH:NN", false, "7:90", "08:30"},       {"HH:NN", false, "8:05:30", "08:05"},
        {"HH:NN", true, "8", "08:00"},           {"HH:NN", true, "12", "12:00"},
        {"HH:NN", true, "830", "08:30"},
        {"HH:NN:SS", false, "83015", "08:30:15"}, {"HH:NN:SS", false, "0830", "08:30:00"},
        {"HH:NN:SS", false, "8:5", "08:05:00"},  {"HH:NN:SS", true, "7", "07:00:00"},
        {"HH:NN:SS", false, "1:2:75", "01:03:15"},
        // Left as typed: no time form, past the day, another pattern's text.
        {"HH:NN", false, "2460", "2460"},        {"HH:NN", false, "1234567", "1234567"},
        {"HH:NN", false, "8h", "8h"},            {"HH:NN", false, "", ""},
        {"DD.MM.YYYY", false, "830", "830"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + c.typed + (c.timeCalcOff ? " TimeCalcOff" : ""));
        GLOBAL::ProjektDefaults().TimeCalcOff = c.timeCalcOff;
        time.setUserDefinedFormat(QString::fromLatin1(c.pattern));
        time.setText(QString::fromLatin1(c.typed));
        OCXTools::CompleteTimeEntry(&time);
        EXPECT_EQ(time.text(), QString::fromLatin1(c.completed));
    }
    // The setting is global, so it is put back for code that runs after this test.
    GLOBAL::ProjektDefaults().TimeCalcOff = false;
}

// The number of digits decides the split: 12 is day 1 and month 2, 123 is day 12 and month 3, and
// four digits give two each. A missing year is the current one, a single year digit 5 gives 2025,
// and input that fits no form empties the entry.
TEST_F(DateEntries, CompleteTypedDate)
{
    // The fake clock stands at 15.01.2026.
    struct Case {
        const char *typed, *completed;
    };
    const Case cases[] = {
        {"12", "01.02.2026"},       {"123", "12.03.2026"},     {"1203", "12.03.2026"},
        {"12035", "12.03.2025"},    {"120324", "12.03.2024"},  {"12.03.24", "12.03.2024"},
        {"12031999", "12.03.1999"}, {"12.03.1999", "12.03.1999"},
        {"12031750", "12.03.2026"},  // a year outside the range takes the current one
        {"1", ""},                   // no form: emptied
        {"1203199", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        date.setText(QString::fromLatin1(c.typed));
        OCXTools::CompleteDateEntry(&date);
        EXPECT_EQ(date.text(), QString::fromLatin1(c.completed));
    }
}

// A date too far ahead is taken to be a century earlier. With today at 15.01.2026, 01.03.2026 is
// 45 days ahead, more than the 30 allowed, and becomes 1926.
TEST_F(DateEntries, CompleteMovesFarFutureBackACentury)
{
    GLOBAL::ProjektDefaults().MaxFutureDays = 30;
    date.setText(QStringLiteral("01032026"));
    OCXTools::CompleteDateEntry(&date);
    EXPECT_EQ(date.text(), QStringLiteral("01.03.1926"));

    date.setText(QStringLiteral("17012026"));
    // Two days ahead is within the 30 days but over the one-day limit that the third argument
    // sets, so this date moves back too.
    OCXTools::CompleteDateEntry(&date, false, true);
    EXPECT_EQ(date.text(), QStringLiteral("17.01.1926")) << "one-day limit";

    date.setText(QStringLiteral("01032026"));
    OCXTools::CompleteDateEntry(&date, false, false, true);
    EXPECT_EQ(date.text(), QStringLiteral("01.03.2026")) << "future check skipped";

    date.setText(QStringLiteral("x"));
    // The text fits no date form and would normally just be emptied; the second argument makes the
    // call carry on from the empty entry and put in today's date.
    OCXTools::CompleteDateEntry(&date, true);
    EXPECT_EQ(date.text(), QStringLiteral("15.01.2026")) << "going on after clearing completes to today";
}

}  // namespace
