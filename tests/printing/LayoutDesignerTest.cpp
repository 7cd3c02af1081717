// The layout designer as a user works with it: the shipped layouts through
// its controls, every property kind through the panel, the mouse and the
// keys on the page, undo and redo, the questions before work is lost, and
// the engine printing what the designer shows (margins, edits).

#include "tests/printing/PrintFixture.h"

#include "platform/report/Designer.h"
#include "platform/report/DesignerPage.h"
#include "printing/HygienePrinting.h"
#include "printing/PRNForm.h"
#include "tests/framework/ModalDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontInfo>
#include <QLocale>
#include <QImage>
#include <QLineEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QWheelEvent>
#include <QTest>
#include <QTreeWidget>

namespace {

using report::Designer;

// Splits at CRLF, the line end of the layout files. A file that ends with CRLF gives an empty last
// entry, which does no harm in a diff as both sides have it. An unreadable file gives an empty
// list.
QStringList fileLines(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
}

// The raw bytes, for comparisons where line ends and encoding count as well. An unreadable file
// gives the same empty array as an empty one.
QByteArray fileBytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The lines taken out of `a` and put into `b` (longest common subsequence).
struct LineDiff {
    QStringList removed, added;
};

// Compares two files line by line, so that a test can state exactly which lines an edit may touch.
// A changed line shows up as one removed and one added line; both lists keep the order of their
// file, which lets callers pair them by index.
LineDiff diffLines(const QStringList &a, const QStringList &b)
{
    const int n = int(a.size()), m = int(b.size());
    // lcs[i][j] is the length of the longest common subsequence of a from i on and b from j on.
    // The extra row and column stay 0 and stand for a used-up list, so the loops need no border
    // case; they run backwards because each cell needs its later neighbours.
    std::vector<std::vector<int>> lcs(n + 1, std::vector<int>(m + 1, 0));
    for (int i = n - 1; i >= 0; --i)
        for (int j = m - 1; j >= 0; --j)
            lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    LineDiff d;
    int i = 0, j = 0;
    // Walks from the start and follows the longer rest. For {x, Rect=1, y} against {x, Rect=2, y}:
    // x matches, then both ways leave a rest of 1, the tie goes to the removal of Rect=1, then
    // Rect=2 is added and y matches.
    while (i < n && j < m) {
        if (a[i] == b[j]) {
            ++i;
            ++j;
        } else if (lcs[i + 1][j] >= lcs[i][j + 1]) {
            d.removed << a[i++];
        } else {
            d.added << b[j++];
        }
    }
    // At most one of the two lists still has lines here; they have no partner left.
    while (i < n)
        d.removed << a[i++];
    while (j < m)
        d.added << b[j++];
    return d;
}

// The layout kinds of the shipped layouts by their short code.
qint16 kindOf(const QString &file)
{
    // Built once and kept. The key is the upper-case short code, so the case of the file name
    // doesn't matter.
    static const QHash<QString, qint16> kinds = {
        {"GRUP", 10},  {"HAEU", 14},  {"KONZ", 16},  {"PERS", 379}, {"STAT", 15},  {"TEXT", 19},  {"SYMB", 200},
        {"OBJE", 201}, {"DESI", 202}, {"HYGP", 211}, {"PROP", 212}, {"DESP", 213}, {"AUSP", 214}, {"PLAN", 215},
        {"ANWE", 221}, {"PSTD", 231}, {"AUFB", 233}, {"HAUT", 218}, {"PLHA", 220}, {"DESC", 228}, {"MQCO", 234}};
    // Looks at the first four characters alone: "grup0000.lst" gives GRUP and 10, and a test's own
    // HYGP0009.lst gets 211 like the shipped HYGP0000.lst. An unknown code gives 0.
    return kinds.value(file.left(4).toUpper(), 0);
}

// The font string of Arial 9 bold, which the "columnFont" case expects after picking that font:
// 700 is the bold weight and -12 is 9 * 96 / 72.
const char *Bold9 = "{(0,0,0),9,-12,0,0,0,700,0,0,0,0,3,2,1,34,Arial}";

// Fixture for tests that work the designer through its own controls. Each test gets fresh copies
// of the shipped layouts, opens one with open(), selects with pick() or the mouse, and then
// compares the saved file, the layout in memory or a printed PDF.
class LayoutDesigner : public PrintFixture {
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        HygienePrinting::InstallDefaultLayouts(path("layouts/"), QStringLiteral(MERAVO_LAYOUT_DIR "/"));
    }

    // The designer is shown, not run as a modal dialog, so the test keeps control and can send
    // keys and clicks to it. It has no parent; the returned pointer owns it, and tests that read
    // the file afterwards often let it go first.
    std::unique_ptr<Designer> open(const QString &name)
    {
        auto d = std::make_unique<Designer>(nullptr, QStringLiteral("Meravo"), path("layouts/") + name,
                                            QList<report::Definition>(), QList<report::Definition>());
        d->show();
        return d;
    }

    // Picks what the panel shows the way a user does: in the object tree.
    static void pick(Designer &d, int object, int line = -1, int column = -1)
    {
        // Walks down the tree by index: object, then line, then column. A column needs a line as
        // well; without one the column index would be taken for a line. A failed ASSERT leaves
        // this function only, not the calling test.
        QTreeWidgetItem *item = d.Objekte->topLevelItem(object);
        ASSERT_TRUE(item);
        if (line >= 0)
            item = item->child(line);
        if (column >= 0)
            item = item->child(column);
        ASSERT_TRUE(item);
        d.Objekte->setCurrentItem(item);
        // The tree selection must arrive as the designer's focus, since the panel controls act on
        // that. The extra parentheses keep the commas in the braces from splitting the macro's
        // arguments.
        ASSERT_EQ(d.focus(), (report::DesignerFocus{object, line, column}));
    }

    // Turns a place in the layout, in 1/1000 mm, into a pixel of the page widget, so the mouse
    // tests can use the numbers from the file whatever the zoom is.
    static QPoint at(Designer &d, double x, double y) { return d.Seite->toPixels(QPointF(x, y)); }

    // The shipped landscape hygiene plan layout with a note "Randnotiz" at
    // `rect`, saved as HYGP0009.lst; empty when it can't be read or saved.
    report::Layout withNote(const QRect &rect)
    {
        report::Layout layout;
        if (!layout.load(path("layouts/HYGP0000.lst")))
            return {};
        // The note's text is an expression too, hence the quotes inside the string. It is appended
        // last and so becomes object 6, behind the six shipped ones.
        report::LayoutObject note;
        note.name = QStringLiteral("Notiz");
        note.rect = rect;
        note.text = QStringLiteral("\"Randnotiz\"");
        layout.objects.append(note);
        // Returns the layout as it was saved, which the tests use as the expected starting state.
        // A failed save gives an empty layout, and the callers notice it by the number of objects.
        return layout.save(path("layouts/HYGP0009.lst")) ? layout : report::Layout();
    }

    // The shipped data sheet layout (DESC0000.lst, A4 upright: 0 Titel,
    // 1 Mandant, 2 Datum, 3 Linie, 4 Kopf, 5 Fuss, 6 Liste) changed by
    // `edit` and saved under `name`; false when it can't be read or saved.
    bool dataSheet(const QString &name, const std::function<void(report::Layout &)> &edit)
    {
        // The count is checked before `edit` runs, because the edits address objects by index,
        // such as objects[5] for the footer.
        report::Layout layout;
        if (!layout.load(path("layouts/DESC0000.lst")) || layout.objects.size() != 7)
            return false;
        edit(layout);
        return layout.save(path("layouts/") + name);
    }

    // Prints the layout once (one table line) to a PDF in the sandbox.
    QString printOnce(const QString &name, const QString &pdfName, const std::function<void()> &fields = {})
    {
        // The order matters: PDF target, layout name and schema have to be set before PrintStart
        // uses them. An empty result means that the print did not start.
        const QString pdf = exportToPdf(pdfName);
        PRNTOOLS::SetFormularName(name);
        HygienePrinting::DefineSchemaForDBID(kindOf(name));
        bool box = false, quiet = true;
        qint16 config = 0;
        if (!PRNTOOLS::PrintStart(nullptr, box, true, quiet, config))
            return QString();
        PRNTOOLS::Print();
        // The field values are set after Print and before PrintLine, so they are in place when the
        // single table line is printed.
        if (fields)
            fields();
        PRNTOOLS::PrintLine();
        PRNTOOLS::PrintEnd(nullptr);
        return pdf;
    }
};

// Moves each object of each shipped layout by 1 mm, saves, and expects nothing but the Rect lines
// to differ. The edited file must then still print, and no message may appear on the way.
TEST_F(LayoutDesigner, EveryShippedLayoutRoundTripsThroughTheControlsAndStillPrints)
{
    const QStringList names = QDir(QStringLiteral(MERAVO_LAYOUT_DIR)).entryList({QStringLiteral("*.lst")}, QDir::Files);
    // As many as the entries of kindOf(). A new shipped layout needs its short code there as well
    // as a new count here, or it would be printed with kind 0.
    ASSERT_EQ(names.size(), 21);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString file = path("layouts/") + name;
        // Read before the designer opens, because saving writes over this file.
        const QStringList before = fileLines(file);
        int objects = 0;
        {
            auto d = open(name);
            objects = int(d->layout().objects.size());
            ASSERT_GT(objects, 0);
            for (int i = 0; i < objects; ++i) {
                pick(*d, i);
                // Half through the position control, half with the arrow keys.
                if (i % 2 == 0) {
                    // Even objects move 1 mm to the right through the position field, odd ones 1
                    // mm down through the page's key handling, so both ways are used on each
                    // layout with at least two objects.
                    d->PosX->setValue(d->PosX->value() + 1);
                } else {
                    d->Seite->setFocus();
                    QTest::keyClick(d->Seite, Qt::Key_Down);
                }
            }
            ASSERT_TRUE(d->save());
        }
        const LineDiff diff = diffLines(before, fileLines(file));
        // One Rect line per object, no more and no fewer. A larger number would mean that saving
        // rewrote lines nobody had touched.
        EXPECT_EQ(diff.removed.size(), objects);
        EXPECT_EQ(diff.added.size(), objects);
        for (const QString &l : diff.removed + diff.added)
            EXPECT_TRUE(l.startsWith(QLatin1String("Rect="))) << l.toStdString();
        // Each rectangle moved by exactly 1 mm, to the right or down.
        for (int i = 0; i < diff.removed.size() && i < diff.added.size(); ++i) {
            // mid(5) cuts off "Rect=" and leaves left, top, right, bottom. The index pairs the old
            // and the new rectangle, as both lists follow the file.
            const QStringList a = diff.removed[i].mid(5).split(QLatin1Char(',')), b = diff.added[i].mid(5).split(QLatin1Char(','));
            ASSERT_EQ(a.size(), 4);
            ASSERT_EQ(b.size(), 4);
            const int dx = b[0].toInt() - a[0].toInt(), dy = b[1].toInt() - a[1].toInt();
            // One of the two is 1000 and the other 0, depending on the control used. The right and
            // bottom edges must shift by the same amounts, so the size is unchanged.
            EXPECT_EQ(dx + dy, 1000) << diff.added[i].toStdString();
            EXPECT_EQ(b[2].toInt() - a[2].toInt(), dx);
            EXPECT_EQ(b[3].toInt() - a[3].toInt(), dy);
        }
        const QString pdf = printOnce(name, name + QStringLiteral(".pdf"));
        ASSERT_FALSE(pdf.isEmpty()) << "print start failed";
        EXPECT_GE(pdfPages(pdf), 1);
    }
    EXPECT_TRUE(boxes().isEmpty());
}

// One edit and its expected effect on the file: `act` works the controls, `removed` and `added`
// are the whole line difference after saving. An empty `removed` means that the property had no
// line before, an empty `added` that its line disappears.
struct PropertyCase {
    const char *name;
    std::function<void(LayoutDesigner &, Designer &)> act;
    QStringList removed, added;
    const char *layout = "HYGP0000.lst";
};

// Runs each case on an untouched copy of its layout and compares the complete difference, so a
// side effect on any other line fails the case.
TEST_F(LayoutDesigner, EachPropertyKindChangesOnlyItsOwnLine)
{
    // HYGP0000.lst: 0 Titel, 1 Mandant, 2 Datum, 3 Linie, 4 Fuss, 5 Liste
    // (lines: 0 header, 1 data, 2 contents data, 3 footer).
    const auto font = [](const char *family, int size, bool bold) {
        // Builds the font that a queued dialog answer hands over.
        QFont f(QString::fromLatin1(family));
        f.setPointSize(size);
        f.setBold(bold);
        return f;
    };
    // The title's line as shipped, used by three cases: 14 points, -19 from 14 * 96 / 72 = 18.7,
    // weight 700 for bold.
    const QString titleFont = QStringLiteral("Font={(0,0,0),14,-19,0,0,0,700,0,0,0,0,3,2,1,34,Arial}");
    const QList<PropertyCase> cases = {
        {"objectFont",
         [&](LayoutDesigner &t, Designer &d) {
             // The answer is queued before the click, because the click opens the dialog, which
             // takes the waiting answer. Family, size and weight change, while the colour in front
             // stays (0,0,0).
             t.pick(d, 0);
             testsupport::dialogs().answerNext(ui::DialogAnswer::chosenFont(font("Times New Roman", 16, false)));
             d.Schrift->click();
         },
         {titleFont},
         {"Font={(0,0,0),16,-21,0,0,0,400,0,0,0,0,3,2,1,34,Times New Roman}"}},
        {"objectColour",
         [](LayoutDesigner &t, Designer &d) {
             // Colour and font share one line in the file. The new colour may replace only the
             // first triple; size, weight and family have to stay as they were.
             t.pick(d, 0);
             testsupport::dialogs().answerNext(ui::DialogAnswer::chosenColor(QColor(200, 0, 0)));
             d.Farbe->click();
         },
         {titleFont},
         {"Font={(200,0,0),14,-19,0,0,0,700,0,0,0,0,3,2,1,34,Arial}"}},
        {"objectFontStandard", [](LayoutDesigner &t, Designer &d) { t.pick(d, 0); d.SchriftStandard->click(); }, {titleFont}, {}},
        {"alignment", [](LayoutDesigner &t, Designer &d) { t.pick(d, 1); d.Textausrichtung->setCurrentIndex(1); }, {"Align=Right"}, {"Align=Center"}},
        {"frame", [](LayoutDesigner &t, Designer &d) { t.pick(d, 0); d.Rahmen->click(); }, {}, {"Frame=1"}},
        {"penWidth", [](LayoutDesigner &t, Designer &d) { t.pick(d, 3); d.Linienstaerke->setValue(0.5); }, {}, {"PenWidth=500"}},
        {"layer", [](LayoutDesigner &t, Designer &d) { t.pick(d, 3); d.Ebene->setValue(2); }, {}, {"Layer=2"}},
        {"name",
         [](LayoutDesigner &t, Designer &d) {
             // Selecting first lets the typed characters replace the old name; otherwise they
             // would be added to "Fuss".
             t.pick(d, 4);
             d.ObjektName->selectAll();
             QTest::keyClicks(d.ObjektName, QStringLiteral("Seitenzahl"));
         },
         {"Name=Fuss"},
         {"Name=Seitenzahl"}},
        {"condition",
         [](LayoutDesigner &t, Designer &d) {
             // Nothing is selected here, because the date has no condition yet. The file therefore
             // gains a line and loses none.
             t.pick(d, 2);
             QTest::keyClicks(d.Bedingung, QStringLiteral("Seite = 1"));
         },
         {},
         {"Condition=Seite = 1"}},
        {"expression",
         [](LayoutDesigner &t, Designer &d) {
             // The expression is typed key by key, so the field is worked as a user would. The
             // single changed line shows that the intermediate states left nothing behind.
             t.pick(d, 1);
             d.Ausdruck->selectAll();
             QTest::keyClicks(d.Ausdruck, QStringLiteral("MandantName2"));
         },
         {"Text=MandantName1"},
         {"Text=MandantName2"}},
        {"size", [](LayoutDesigner &t, Designer &d) { t.pick(d, 4); d.Hoehe->setValue(8); }, {"Rect=237000,198000,282000,203000"}, {"Rect=237000,198000,282000,206000"}},
        {"lineCondition",
         [](LayoutDesigner &t, Designer &d) {
             // Picks the table's first line, not the table itself. The line has its own condition
             // field in the panel, and the Condition line that changes must be the one of that
             // line.
             t.pick(d, 5, 0);
             d.ZeileBedingung->selectAll();
             QTest::keyClicks(d.ZeileBedingung, QStringLiteral("Seite = 1"));
         },
         {"Condition=ContPrinting <> 1"},
         {"Condition=Seite = 1"}},
        {"lineFont",
         [&](LayoutDesigner &t, Designer &d) {
             // The data line had no font of its own, so the file gains one line and the columns
             // below it keep theirs.
             t.pick(d, 5, 1);
             testsupport::dialogs().answerNext(ui::DialogAnswer::chosenFont(font("Arial", 10, false)));
             d.ZeileSchrift->click();
         },
         {},
         {"Font={(0,0,0),10,-13,0,0,0,400,0,0,0,0,3,2,1,34,Arial}"}},
        {"columnWidth", [](LayoutDesigner &t, Designer &d) { t.pick(d, 5, 1, 0); d.SpalteBreite->setValue(60); }, {"Width=40000"}, {"Width=60000"}},
        {"columnFont",
         [&](LayoutDesigner &t, Designer &d) {
             // Column 3 of the data line, again without a font before. The font goes to that
             // column and not to its line or its table.
             t.pick(d, 5, 1, 3);
             testsupport::dialogs().answerNext(ui::DialogAnswer::chosenFont(font("Arial", 9, true)));
             d.SpalteSchrift->click();
         },
         {},
         {QString::fromLatin1("Font=") + QLatin1String(Bold9)}},
        {"columnAlignment", [](LayoutDesigner &t, Designer &d) { t.pick(d, 5, 1, 3); d.SpalteAusrichtung->setCurrentIndex(2); }, {}, {"Align=Right"}},
        {"columnFrame", [](LayoutDesigner &t, Designer &d) { t.pick(d, 5, 1, 3); d.SpalteRahmen->click(); }, {"Frame=1"}, {}},
        {"columnExpression",
         [](LayoutDesigner &t, Designer &d) {
             // The same steps as for an object's expression, but with the column's field, so the
             // Text line in the column's section is the one that changes.
             t.pick(d, 5, 1, 3);
             d.SpalteAusdruck->selectAll();
             QTest::keyClicks(d.SpalteAusdruck, QStringLiteral("Wann + Wo"));
         },
         {"Text=Wann"},
         {"Text=Wann + Wo"}},
        {"bottomMargin", [](LayoutDesigner &, Designer &d) { d.RandUnten->setValue(20); }, {"MarginBottom=12000"}, {"MarginBottom=20000"}},
        // The data sheet's head alone fits the page either way.
        {"orientation", [](LayoutDesigner &, Designer &d) { d.Ausrichtung->setCurrentIndex(1); }, {"Orientation=1"}, {"Orientation=2"},
         "DESC0009.lst"},
        {"paper", [](LayoutDesigner &, Designer &d) { d.Papier->setCurrentIndex(1); }, {"xSize=210000", "ySize=297000"}, {"xSize=297000", "ySize=420000"}},
        {"description",
         [](LayoutDesigner &, Designer &d) {
             // Without a selected object the page's own fields are still there; this one ends up
             // as the Text line of the description.
             d.Beschreibung->selectAll();
             QTest::keyClicks(d.Beschreibung, QStringLiteral("Hygieneplan Station"));
         },
         {"Text=Hygieneplan (Standard)"},
         {"Text=Hygieneplan Station"}},
    };
    // Keeps the first five objects and drops footer and list. The footer ends at 290 mm, which a
    // page turned to 210 mm height couldn't hold, so the orientation case would be refused with
    // it.
    ASSERT_TRUE(dataSheet(QStringLiteral("DESC0009.lst"), [](report::Layout &l) { l.objects = l.objects.mid(0, 5); }));
    // The untouched bytes of each layout used, read before the first case saves. DESC0009.lst must
    // already have been written at this point.
    QHash<QString, QByteArray> originals;
    for (const PropertyCase &c : cases)
        originals.insert(QLatin1String(c.layout), fileBytes(path("layouts/") + QLatin1String(c.layout)));
    for (const PropertyCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path("layouts/") + QLatin1String(c.layout);
        const QByteArray original = originals.value(QLatin1String(c.layout));
        {
            // Puts the original back, since the case before may have saved over it. The block
            // closes the file before the designer reads it.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(original);
        }
        auto d = open(QLatin1String(c.layout));
        c.act(*this, *d);
        // An answer still waiting would mean that the expected dialog did not open, and the next
        // case would be given the wrong answer.
        EXPECT_EQ(testsupport::dialogs().pendingAnswers(), 0);
        ASSERT_TRUE(d->save());
        // The original bytes are split in the same way as fileLines() does it, so both sides of
        // the diff have the same form.
        const LineDiff diff = diffLines(QString::fromUtf8(original).split(QStringLiteral("\r\n")), fileLines(file));
        EXPECT_EQ(diff.removed, c.removed);
        EXPECT_EQ(diff.added, c.added);
    }
    EXPECT_TRUE(boxes().isEmpty());
}

// Plain arrows move by KeyStep, with Ctrl by FineKeyStep, and with Shift they change the size
// instead of the place. All three act on the footer, one after the other.
TEST_F(LayoutDesigner, KeysMoveInMillimetresAndFineStepsWithCtrl)
{
    auto d = open(QStringLiteral("HYGP0000.lst"));
    pick(*d, 4);
    const QRect start = d->layout().objects[4].rect;
    d->Seite->setFocus();
    QTest::keyClick(d->Seite, Qt::Key_Right);
    QTest::keyClick(d->Seite, Qt::Key_Up, Qt::ControlModifier);
    // One step right and one fine step up add up in one rectangle; its size must not have changed.
    EXPECT_EQ(d->layout().objects[4].rect, start.translated(report::KeyStep, -report::FineKeyStep));
    QTest::keyClick(d->Seite, Qt::Key_Right, Qt::ShiftModifier);
    // Shift+Right makes the footer wider by one step. The position field below must still show the
    // left edge from the first key, in millimetres instead of 1/1000 mm.
    EXPECT_EQ(d->layout().objects[4].rect.size(), start.size() + QSize(report::KeyStep, 0));
    EXPECT_EQ(d->PosX->value(), (start.left() + report::KeyStep) / 1000.0);
}

// Works the page with the mouse alone, in stages that build on each other: selecting, rubber band,
// moving, sizing, column border and cell. The selection left by one stage is the start of the
// next, so their order matters.
TEST_F(LayoutDesigner, MouseSelectsMovesResizesAndWidensColumns)
{
    auto d = open(QStringLiteral("HYGP0000.lst"));
    report::DesignerPage *page = d->Seite;
    // What a drag over so many pixels gives in the layout: converted by the scale and rounded to
    // the 500 grid. At 0.0038 pixels per unit, 30 pixels are 7895 units or 15.8 grid steps, which
    // gives 8000.
    const auto snap = [page](int pixels) { return qRound(pixels / page->scale() / 500) * 500; };

    // A click selects the object under the pointer; Ctrl+click adds another.
    QTest::mouseClick(page, Qt::LeftButton, {}, at(*d, 260000, 200500));  // Fuss
    // The panel must follow the click, so the name field is checked together with the selection.
    EXPECT_EQ(d->selection(), QList<int>{4});
    EXPECT_EQ(d->ObjektName->text(), QStringLiteral("Fuss"));
    QTest::mouseClick(page, Qt::LeftButton, Qt::ControlModifier, at(*d, 100000, 17000));  // Titel
    EXPECT_EQ(d->selection(), (QList<int>{4, 0}));

    // A rubber band over the page head takes Titel, Mandant, Datum and Linie.
    QTest::mousePress(page, Qt::LeftButton, {}, at(*d, 5000, 5000));
    // The band covers 5 to 26 mm from the top. The four head objects lie between 12 and 24 mm; the
    // table starts at 30 mm and the footer at 198 mm, so they stay out.
    QTest::mouseMove(page, at(*d, 290000, 26000));
    QTest::mouseRelease(page, Qt::LeftButton, {}, at(*d, 290000, 26000));
    // Sorted in a copy, because selection() keeps the order of picking, as {4, 0} above shows, and
    // the order within a band is not the point here.
    QList<int> band = d->selection();
    std::sort(band.begin(), band.end());
    EXPECT_EQ(band, (QList<int>{0, 1, 2, 3}));

    // Dragging moves the whole selection as one step.
    const QRect titel = d->layout().objects[0].rect, linie = d->layout().objects[3].rect;
    // The press lands on the title, which belongs to the selection, so the drag moves the four
    // objects instead of selecting the title alone.
    QTest::mousePress(page, Qt::LeftButton, {}, at(*d, 100000, 17000));
    QTest::mouseMove(page, at(*d, 100000, 17000) + QPoint(30, 10));
    QTest::mouseRelease(page, Qt::LeftButton, {}, at(*d, 100000, 17000) + QPoint(30, 10));
    EXPECT_EQ(d->layout().objects[0].rect, titel.translated(snap(30), snap(10)));
    EXPECT_EQ(d->layout().objects[3].rect, linie.translated(snap(30), snap(10)));
    // A single undo has to bring back both rectangles; one step per object would leave one of them
    // moved.
    d->undo();
    EXPECT_EQ(d->layout().objects[0].rect, titel);
    EXPECT_EQ(d->layout().objects[3].rect, linie);

    // The bottom right handle of the current object sizes it.
    QTest::mouseClick(page, Qt::LeftButton, {}, at(*d, 260000, 200500));
    const QRect fuss = d->layout().objects[4].rect;
    // Left plus width, because QRect::right() is one unit less for integer rectangles. The handle
    // sits at the true corner.
    const QPoint corner = at(*d, fuss.left() + fuss.width(), fuss.top() + fuss.height());
    QTest::mousePress(page, Qt::LeftButton, {}, corner);
    QTest::mouseMove(page, corner + QPoint(-20, 12));
    QTest::mouseRelease(page, Qt::LeftButton, {}, corner + QPoint(-20, 12));
    // 20 pixels to the left make the footer narrower and 12 down make it higher; the top left
    // corner must not move.
    EXPECT_EQ(d->layout().objects[4].rect, QRect(fuss.topLeft(), fuss.size() + QSize(snap(-20), snap(12))));

    // The border after "Was" (55 mm) widens that column in the header and the
    // data line together; the contents line has no border there and stays.
    const auto widths = [&](int line) {
        // The column widths of one table line in 1/1000 mm, read anew at each call, so it can be
        // used before and after the drag.
        QList<qint32> w;
        for (const report::LayoutColumn &c : d->layout().objects[5].lines[line].columns)
            w << c.width;
        return w;
    };
    const QList<qint32> contents = widths(2);
    // 55000 is the table's left edge at 15000 plus the first column's 40000. Half a sketch line
    // below the table's top at 30000 is the middle of the header line.
    const QPoint border = at(*d, 55000, 30000 + report::SketchLineHeight / 2);
    QTest::mousePress(page, Qt::LeftButton, {}, border);
    QTest::mouseMove(page, border + QPoint(40, 0));
    QTest::mouseRelease(page, Qt::LeftButton, {}, border + QPoint(40, 0));
    // The other five columns keep their widths and move along. The six widths summed up to 267000,
    // the width of the table, so the line now reaches beyond it, while the table's rectangle is
    // left alone.
    EXPECT_EQ(widths(0), (QList<qint32>{40000 + snap(40), 50000, 70000, 30000, 45000, 32000}));
    EXPECT_EQ(widths(1), widths(0));
    EXPECT_EQ(widths(2), contents);
    EXPECT_EQ(d->layout().objects[5].rect, QRect(15000, 30000, 267000, 158000)) << "the table itself stays";

    // A click into a table cell shows that column in the panel.
    QTest::mouseClick(page, Qt::LeftButton, {}, at(*d, 160000, 30000 + report::SketchLineHeight * 1.5));
    // One and a half sketch lines down is the data line, index 1. Its third column starts at
    // 105000 plus the widening and is 70000 wide, so 160000 falls into it, index 2.
    EXPECT_EQ(d->focus(), (report::DesignerFocus{5, 1, 2}));
    EXPECT_EQ(d->SpalteAusdruck->text(), QStringLiteral("WieRTF"));
}

// Makes one edit of many kinds, then checks undo by key, redo by key and undo by button against
// the file's exact bytes. Undoing must restore lines that were dropped as well as values that were
// changed.
TEST_F(LayoutDesigner, UndoBackToTheOpenedStateGivesTheOriginalFile)
{
    const QString file = path("layouts/HYGP0000.lst");
    const QByteArray original = fileBytes(file);
    auto d = open(QStringLiteral("HYGP0000.lst"));
    EXPECT_FALSE(d->canUndo());
    pick(*d, 0);
    d->Seite->setFocus();
    QTest::keyClick(d->Seite, Qt::Key_Left);
    // The answer waits for the click on the next line; the font chosen counts as one undo step,
    // like the key press before it.
    testsupport::dialogs().answerNext(ui::DialogAnswer::chosenFont(QFont(QStringLiteral("Arial"), 20)));
    d->Schrift->click();
    pick(*d, 5, 0, 1);
    d->SpalteBreite->setValue(80);
    d->SpalteRahmen->click();
    pick(*d, 5, 0);
    d->NeueSpalte->click();
    d->addObject(QStringLiteral("Rectangle"));
    // Selects the rule, so that the deletion removes a shipped object and undo has to put it back
    // at its old place among the others.
    d->select(3);
    d->deleteSelected();
    d->RandLinks->setValue(5);
    ASSERT_TRUE(d->changed());
    // The fully edited state, kept as the target for the redo below.
    const QString edited = d->layout().toText();

    int steps = 0;
    d->Seite->setFocus();
    // The limit of 50 ends the loop if an undo did not use up its step; the count below would then
    // fail instead of the test hanging.
    while (d->canUndo() && steps < 50) {
        QTest::keyClick(d->Seite, Qt::Key_Z, Qt::ControlModifier);
        ++steps;
    }
    // Key move, font, column width, column frame, new column, new object, deletion and left margin
    // make 8. Picking and selecting add no step, and the margin counts once although it moves
    // several objects.
    EXPECT_EQ(steps, 8);
    EXPECT_FALSE(d->changed());
    EXPECT_EQ(d->layout().toText().toUtf8(), original);
    while (d->canRedo())
        QTest::keyClick(d->Seite, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(d->layout().toText(), edited);
    // Undoes once more through the button, so that the file saved next must equal the original
    // byte for byte.
    while (d->canUndo())
        d->Rueckgaengig->click();
    ASSERT_TRUE(d->save());
    EXPECT_EQ(fileBytes(file), original);
}

// A layout with extra keys in its sections and extra sections at the end. Editing one column width
// and saving has to keep them with their values, their order and the blank lines between.
TEST_F(LayoutDesigner, UnknownKeysAndSectionsStayAsTheyStand)
{
    const QString file = path("layouts/grupEXTRA.lst");
    const QString text = QStringLiteral(
        "[Description]\r\nFileVersion=3\r\nText=Mit Zusätzen\r\nAutor=Hygiene\r\n\r\n"
        "[Layout]\r\nxSize=210000\r\nySize=297000\r\nOrientation=1\r\nMarginLeft=15000\r\nMarginTop=15000\r\n"
        "MarginRight=15000\r\nMarginBottom=15000\r\nRaster=500\r\n\r\n"
        "[Object]\r\nKind=Table\r\nName=Liste\r\nRect=15000,30000,195000,200000\r\nSchatten=1\r\n\r\n"
        "[Line]\r\nKind=Data\r\nAbstand=2\r\n\r\n"
        "[Column]\r\nWidth=40000\r\nText=Code\r\nUmbruch=0\r\n\r\n"
        "[Eigenes]\r\nA=1\r\n\r\n[USERVARIABLES]\r\nX=1\r\n");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }
    auto d = open(QStringLiteral("grupEXTRA.lst"));
    // The only column of the only line of the only object, which is the one place where the text
    // holds a Width.
    pick(*d, 0, 0, 0);
    d->SpalteBreite->setValue(50);
    ASSERT_TRUE(d->save());
    QString expected = text;
    // The expected file is the input with that one value replaced, so any other difference, even a
    // moved line, fails the comparison.
    expected.replace(QStringLiteral("Width=40000"), QStringLiteral("Width=50000"));
    EXPECT_EQ(QString::fromUtf8(fileBytes(file)), expected);
}

// Goes through the ways to leave: unchanged without a question, Cancel, No and Yes. The close
// button and close() must ask the same question.
TEST_F(LayoutDesigner, ClosingWithChangesAsksToSaveDiscardOrCancel)
{
    const QString file = path("layouts/HAEU0000.lst");
    const QByteArray original = fileBytes(file);
    {
        auto d = open(QStringLiteral("HAEU0000.lst"));
        d->Schliessen->click();  // nothing changed: no question
        EXPECT_FALSE(d->isVisible());
        EXPECT_TRUE(boxes().isEmpty());
    }
    // The smallest change that makes the designer ask: the first object 2 mm lower.
    auto edit = [&](Designer &d) {
        pick(d, 0);
        d.PosY->setValue(d.PosY->value() + 2);
    };
    {
        auto d = open(QStringLiteral("HAEU0000.lst"));
        edit(*d);
        // Answers are queued before the click that raises the question. Cancel is tried twice, by
        // the button and by close(), which reports the refusal by returning false.
        testsupport::messages().answerNext(ui::AnswerCancel);
        d->Schliessen->click();
        EXPECT_TRUE(d->isVisible()) << "cancel keeps the designer open";
        testsupport::messages().answerNext(ui::AnswerCancel);
        EXPECT_FALSE(d->close()) << "so does the close box";
        EXPECT_TRUE(d->isVisible());
        testsupport::messages().answerNext(ui::AnswerNo);
        d->Schliessen->click();
        EXPECT_FALSE(d->isVisible());
    }
    // Neither Cancel nor No may write. The bytes are compared, because a rewritten file with the
    // same content would be acceptable but a changed one not.
    EXPECT_EQ(fileBytes(file), original) << "discarded";
    // Two times Cancel and one time No. The boxes are not cleared afterwards, so the Yes below
    // brings the count to 4.
    ASSERT_EQ(boxes().size(), 3);
    for (const auto &b : boxes())
        EXPECT_EQ(b.style, ui::YesNoCancel | ui::Question);
    {
        auto d = open(QStringLiteral("HAEU0000.lst"));
        edit(*d);
        testsupport::messages().answerNext(ui::AnswerYes);
        EXPECT_TRUE(d->close());
        EXPECT_FALSE(d->isVisible());
    }
    EXPECT_NE(fileBytes(file), original) << "saved on closing";
    EXPECT_EQ(boxes().size(), 4);
}

// Takes one designer through four saves: overwriting refused, overwriting allowed, a new name, and
// a folder outside the layouts. The counts of boxes and dialogs run on from one to the next.
TEST_F(LayoutDesigner, SaveAsAsksForTheNameThroughTheDialogAndBeforeOverwriting)
{
    const QString other = path("layouts/HAEU0001.lst");
    // The existing target is filled with a layout of another kind, so its bytes must differ from
    // what the designer writes.
    QFile::copy(path("layouts/grup0000.lst"), other);
    const QByteArray otherBefore = fileBytes(other);
    auto d = open(QStringLiteral("HAEU0000.lst"));
    pick(*d, 0);
    d->PosX->setValue(d->PosX->value() + 3);

    // No: the other layout stays.
    testsupport::dialogs().answerNext(ui::DialogAnswer::file(other));
    testsupport::messages().answerNext(ui::AnswerNo);
    d->SpeichernUnter->click();
    EXPECT_EQ(fileBytes(other), otherBefore);
    ASSERT_EQ(testsupport::dialogs().shown().size(), 1);
    // The dialog must propose the folder and name of the open layout. The reference is used only
    // before the next dialog is shown, as the list it points into may then grow.
    const ui::DialogRequest &r = testsupport::dialogs().shown().first();
    EXPECT_EQ(r.kind, ui::DialogKind::Save);
    // Compared as QDir, so that a trailing slash makes no difference.
    EXPECT_EQ(QDir(r.folder), QDir(path("layouts/")));
    EXPECT_EQ(r.fileName, QStringLiteral("HAEU0000.lst"));
    ASSERT_EQ(boxes().size(), 1);
    // No is the preselected button, so a hasty Enter doesn't overwrite the other layout.
    EXPECT_EQ(boxes().first().style, ui::YesNo | ui::Question | ui::DefaultButton2);
    // After No the designer still belongs to the old file; a later plain save must go there.
    EXPECT_EQ(d->path(), path("layouts/HAEU0000.lst"));

    // Yes: written over, and the designer goes on with the new file.
    testsupport::dialogs().answerNext(ui::DialogAnswer::file(other));
    testsupport::messages().answerNext(ui::AnswerYes);
    d->SpeichernUnter->click();
    EXPECT_NE(fileBytes(other), otherBefore);
    EXPECT_EQ(QFileInfo(d->path()).fileName(), QStringLiteral("HAEU0001.lst"));
    // Saving under another name also counts as saved, so closing now would not ask.
    EXPECT_FALSE(d->changed());

    // A new name asks nothing; another folder is refused.
    testsupport::dialogs().answerNext(ui::DialogAnswer::file(path("layouts/HAEU0002.lst")));
    d->SpeichernUnter->click();
    EXPECT_TRUE(QFileInfo::exists(path("layouts/HAEU0002.lst")));
    // Still the two overwriting questions; the new name added none.
    EXPECT_EQ(boxes().size(), 2);
    testsupport::dialogs().answerNext(ui::DialogAnswer::file(path("out/HAEU0003.lst")));
    d->SpeichernUnter->click();
    EXPECT_FALSE(QFileInfo::exists(path("out/HAEU0003.lst")));
    EXPECT_EQ(boxes().size(), 3);
    EXPECT_EQ(boxes().last().style, ui::Exclamation);
}

// The widget passed to DesignLayoutsWithRight must become the designer's parent, even though the
// chooser is shown in between.
TEST_F(LayoutDesigner, TheDesignLoopOpensTheDesignerOwnedByTheCaller)
{
    VBTools::SetGlobalValue(VBTools::GVLayout, vb::Variant(true));
    QWidget editor;
    QWidget *owner = nullptr;
    int choosers = 0;
    std::function<void()> next;
    // The first chooser opens the designer, the second is cancelled and ends the loop. Each
    // handler is registered before the step that opens its window, and next() is called again
    // before the designer closes.
    next = [&] {
        whenModal<PRNForm>([&](PRNForm &form) {
            if (++choosers > 1) {
                form.BMEnd->click();
                return;
            }
            whenModal<Designer>([&](Designer &designer) {
                // Read while the designer is alive; the pointer itself is compared after the loop.
                owner = designer.parentWidget();
                next();
                designer.reject();
            });
            form.BMOk[0]->click();
        });
    };
    next();
    HygienePrinting::DesignLayoutsWithRight(&editor);
    EXPECT_EQ(choosers, 2);
    EXPECT_EQ(owner, &editor);
}

TEST_F(LayoutDesigner, TableLinesStayWithinTheMarginsOnEveryPage)
{
    // Two layouts that must print alike: a table reaching over the margins,
    // and one whose rectangle is the printable area it is held to.
    report::Layout over, within, ignored;
    // Three variants of one list. `over` has margins and a table reaching across them, `within`
    // the same margins and a table that fits them exactly, `ignored` the large table without
    // margins.
    ASSERT_TRUE(over.load(path("layouts/TESTLIST.lst")));
    over.marginTop = 20000;
    over.marginBottom = 30000;
    // Copied after the margins are set and before the table is changed, so the two layouts differ
    // in the table's rectangle alone.
    within = over;
    report::LayoutObject *table = nullptr;
    for (report::LayoutObject &o : over.objects)
        if (o.kind == QLatin1String("Table"))
            table = &o;
    ASSERT_TRUE(table);
    // From 5 mm to 292 mm, which crosses the top margin of 20 mm and the bottom one at 267 mm.
    table->rect = QRect(table->rect.left(), 5000, table->rect.width(), 292000 - 5000);
    // The same table cut to the margins: from 20 mm on, 297 - 30 - 20 = 247 mm high.
    for (report::LayoutObject &o : within.objects)
        if (o.kind == QLatin1String("Table"))
            o.rect = QRect(o.rect.left(), 20000, o.rect.width(), 297000 - 30000 - 20000);
    // The large table again, but with nothing to hold it back, so its full 287 mm are available.
    ignored = over;
    ignored.marginTop = ignored.marginBottom = 0;
    ASSERT_TRUE(over.save(path("layouts/TESTOVER.lst")));
    ASSERT_TRUE(within.save(path("layouts/TESTWITHIN.lst")));
    ASSERT_TRUE(ignored.save(path("layouts/TESTIGNORED.lst")));
    QStringList texts;
    QList<int> pages;
    for (const char *name : {"TESTOVER.lst", "TESTWITHIN.lst", "TESTIGNORED.lst"}) {
        const QString pdf = exportToPdf(QLatin1String(name) + QStringLiteral(".pdf"));
        ASSERT_TRUE(startList(QLatin1String(name), false));
        // Enough rows to fill more than one page, so the margins are tested on the following pages
        // as well.
        printRows(200);
        PRNTOOLS::PrintEnd(nullptr);
        texts << pdfText(pdf);
        pages << pdfPages(pdf);
    }
    EXPECT_GT(pages[0], 1);
    // The same number of pages and the same text, page breaks included, mean that the engine cut
    // the large table to the margins on its own.
    EXPECT_EQ(pages[0], pages[1]);
    EXPECT_EQ(texts[0], texts[1]);
    // Without margins the rows use the whole rectangle: more of them on a page.
    const auto rowsOnPageOne = [](const QString &text) { return text.section(QLatin1Char('\f'), 0, 0).count(QStringLiteral("Zeile ")); };
    // 287 mm against 247 mm of height must show as more rows. The check below makes sure that rows
    // were found at all and two empty pages aren't compared.
    EXPECT_GT(rowsOnPageOne(texts[2]), rowsOnPageOne(texts[0]));
    EXPECT_GT(rowsOnPageOne(texts[0]), 10);
}

// Dark pixels of a PDF page's region (1/1000 mm), at 100 dpi.
int inkIn(const QString &pdf, const QRect &region)
{
    // Draws page 1 as an image next to the PDF and counts in there. With -singlefile the name is
    // the base plus .png, without a page number.
    QProcess p;
    const QString base = pdf + QStringLiteral("-page");
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-f"), QStringLiteral("1"),
                                         QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), pdf, base});
    p.waitForFinished(30000);
    const QImage image(base + QStringLiteral(".png"));
    // 100 pixels per inch and 25400 units per inch. A region from 202000 to 282000 becomes the
    // pixel columns 795 to 1109.
    const double perUnit = 100.0 / 25400.0;
    int ink = 0;
    // Also bounded by the image, so a region over the edge is cut off. An image that could not be
    // loaded has no height and gives 0.
    for (int y = int(region.top() * perUnit); y < int((region.top() + region.height()) * perUnit) && y < image.height(); ++y)
        for (int x = int(region.left() * perUnit); x < int((region.left() + region.width()) * perUnit) && x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return ink;
}

// Left edge (points) of the first word of page 1 that reads `word`; -1 when none.
double wordLeft(const QString &pdf, const QString &word)
{
    // pdftotext with -bbox writes each word with its box in points. The words are compared as they
    // stand in that markup, so one with an ampersand would not be found.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                          QStringLiteral("1"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpression re(QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // The whole word has to match, so "Was" doesn't hit a longer word that begins with it. The
        // first hit wins, in the order of the output.
        if (m.captured(2) == word)
            return m.captured(1).toDouble();
    }
    return -1;
}

// Prints a layout, edits it by mouse and dialog, prints again and measures the difference on
// paper: the column border must have moved by the width set and the date must have become darker.
TEST_F(LayoutDesigner, AnEditedHygienePlanLayoutPrintsTheChangeWhereItWasMade)
{
    const QString name = QStringLiteral("HYGP0000.lst");
    // Both prints get the same field values, so whatever differs between them comes from the
    // layout.
    const auto fields = [] {
        PRNTOOLS::DefineField(QStringLiteral("Was"), QStringLiteral("Hände"));
        PRNTOOLS::DefineField(QStringLiteral("Wann"), QStringLiteral("täglich"));
    };
    const QString before = pdfText(printOnce(name, QStringLiteral("vorher.pdf"), fields));
    // The rectangle of the date, object 2, as the shipped layout has it. The edit changes its font
    // and not its place, so the same region serves both prints.
    const QRect datum = QRect(202000, 18000, 80000, 5000);
    const int inkBefore = inkIn(path("out/vorher.pdf"), datum);
    qint32 widened = 0;
    {
        auto d = open(name);
        // The "Was" column a good deal wider, by its border on the page.
        const QPoint border = at(*d, 55000, 30000 + report::SketchLineHeight / 2);
        QTest::mousePress(d->Seite, Qt::LeftButton, {}, border);
        QTest::mouseMove(d->Seite, border + QPoint(90, 0));
        QTest::mouseRelease(d->Seite, Qt::LeftButton, {}, border + QPoint(90, 0));
        // Taken from the layout instead of being worked out from the 90 pixels, because the scale
        // and the grid decide the exact width.
        widened = d->layout().objects[5].lines[0].columns[0].width;
        ASSERT_GT(widened, 70000);
        // The page head's date in bold.
        pick(*d, 2);
        QFont bold(QStringLiteral("Arial"), 8);
        bold.setBold(true);
        testsupport::dialogs().answerNext(ui::DialogAnswer::chosenFont(bold));
        d->Schrift->click();
        // The print reads the file, so the edits must be saved before the second print; the block
        // then closes the designer.
        ASSERT_TRUE(d->save());
    }
    const QString after = pdfText(printOnce(name, QStringLiteral("nachher.pdf"), fields));
    const int inkAfter = inkIn(path("out/nachher.pdf"), datum);
    // The header word after the widened column moves right by the widening;
    // the first column stays where it was.
    const double warumBefore = wordLeft(path("out/vorher.pdf"), QStringLiteral("Warum"));
    const double warumAfter = wordLeft(path("out/nachher.pdf"), QStringLiteral("Warum"));
    ASSERT_GT(warumBefore, 0) << before.toStdString();
    // Converts the widening to PDF points. A column widened from 40000 to 70000 would give 30000 /
    // 25400 * 72 = 85 points.
    const double widenedPt = (widened - 40000) / 25400.0 * 72.0;
    // The second header word must move by just that, with one point of tolerance. The word of the
    // first column, checked next, may not move at all.
    EXPECT_NEAR(warumAfter - warumBefore, widenedPt, 1.0);
    EXPECT_NEAR(wordLeft(path("out/nachher.pdf"), QStringLiteral("Was")), wordLeft(path("out/vorher.pdf"), QStringLiteral("Was")), 0.1);
    EXPECT_TRUE(after.contains(QStringLiteral("Hände")));
    // Bold print needs more ink; at least a tenth more is asked for, so that small drawing
    // differences don't pass as bold.
    EXPECT_GT(inkAfter, inkBefore * 11 / 10) << inkBefore << " " << inkAfter;
}

// Typed into a number field as a user does: the text, then Enter.
void typeInto(QDoubleSpinBox *spin, const QString &text)
{
    // Selecting first makes the typed text replace the value, and Return completes the entry,
    // after which the tests expect the new value in the layout or a refusal.
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, text);
    QTest::keyClick(spin, Qt::Key_Return);
}

// The left margin carries what stood on or beyond it, the right one narrows
// the table and the rule that reached it (columns in proportion) and carries
// the texts there; each change is one step, and the print shows it.
TEST_F(LayoutDesigner, MarginsCarryWhatStoodAtThemAsOneStepAndReachThePrint)
{
    const QString name = QStringLiteral("HYGP0009.lst");
    // The note lies from 3 to 13 mm, wholly in the left margin of 15 mm, and must stay there.
    const report::Layout layout = withNote(QRect(3000, 100000, 10000, 5000));
    ASSERT_EQ(layout.objects.size(), 7);
    const report::LayoutObject &note = layout.objects[6];
    // Values for one table line, the same in both prints.
    const auto fields = [] {
        PRNTOOLS::DefineField(QStringLiteral("Was"), QStringLiteral("Hände"));
        PRNTOOLS::DefineField(QStringLiteral("Wann"), QStringLiteral("täglich"));
    };
    const QString before = printOnce(name, QStringLiteral("vorher.pdf"), fields);
    const report::LayoutObject &table = layout.objects[5];
    ASSERT_EQ(table.kind, QStringLiteral("Table"));
    // The width left between margins of 25 mm on a page 297 mm wide: 247 mm. Against the shipped
    // 267 mm that is a factor of 0.925.
    const qint32 narrowed = 297000 - 25000 - 25000;
    const double factor = double(narrowed) / table.rect.width();
    {
        auto d = open(name);
        // Left first, then right. The order matters for the expected widths and for what the first
        // undo takes back.
        typeInto(d->RandLinks, QStringLiteral("25"));
        typeInto(d->RandRechts, QStringLiteral("25"));
        const report::Layout &now = d->layout();
        EXPECT_EQ(now.marginLeft, 25000);
        EXPECT_EQ(now.marginRight, 25000);
        // The title moved with the left margin; the texts at the right
        // margin followed it in; the rule and the table end at it.
        EXPECT_EQ(now.objects[0].rect, layout.objects[0].rect.translated(10000, 0));
        for (int i : {1, 2, 4})
            EXPECT_EQ(now.objects[i].rect, layout.objects[i].rect.translated(-10000, 0)) << i;
        // Rule and table reach from margin to margin, so they start at the new left one and lose
        // width, while the height is untouched.
        EXPECT_EQ(now.objects[3].rect, QRect(25000, 24000, narrowed, 0));
        EXPECT_EQ(now.objects[5].rect, QRect(25000, table.rect.top(), narrowed, table.rect.height()));
        // Narrowed twice, once for each margin.
        const double first = double(narrowed + 10000) / table.rect.width(), second = double(narrowed) / (narrowed + 10000);
        // Rounded after each margin, as the designer does. A column of 40000 becomes 40000 * 257 /
        // 267 = 38502 and then 38502 * 247 / 257 = 37004. Rounding once at the end could be off by
        // one unit for other widths.
        for (int l = 0; l < table.lines.size(); ++l)
            for (int c = 0; c < table.lines[l].columns.size(); ++c)
                EXPECT_EQ(now.objects[5].lines[l].columns[c].width, qRound(qRound(table.lines[l].columns[c].width * first) * second));
        EXPECT_EQ(now.objects[6].rect, note.rect) << "left of the margin: stays";
        // Each margin change is one step.
        d->Rueckgaengig->click();
        // The first undo takes back the right margin alone: the table is 257 mm wide again and
        // still starts at 25 mm. The field has to show the old value too.
        EXPECT_EQ(d->layout().marginRight, 15000);
        EXPECT_EQ(d->layout().objects[5].rect, QRect(25000, table.rect.top(), narrowed + 10000, table.rect.height()));
        EXPECT_EQ(d->RandRechts->value(), 15.0);
        d->Rueckgaengig->click();
        // After the second undo the complete text is compared, so widths and positions must return
        // exactly and not by calculating backwards.
        EXPECT_EQ(d->layout().toText(), layout.toText());
        d->Wiederholen->click();
        d->Wiederholen->click();
        EXPECT_EQ(d->layout().objects[5].rect.width(), narrowed);
        // Saved with both margins redone, as the second print below reads the file.
        ASSERT_TRUE(d->save());
    }
    const QString after = printOnce(name, QStringLiteral("nachher.pdf"), fields);
    // 10 mm in PDF points, about 28.3. The title and the first column must move by this much on
    // paper.
    const double mm10 = 10000 / 25400.0 * 72.0;
    const double wasBefore = wordLeft(before, QStringLiteral("Was")), wasAfter = wordLeft(after, QStringLiteral("Was"));
    const double warumBefore = wordLeft(before, QStringLiteral("Warum")), warumAfter = wordLeft(after, QStringLiteral("Warum"));
    ASSERT_GT(wasBefore, 0);
    ASSERT_GT(warumBefore, 0);
    EXPECT_NEAR(wasAfter - wasBefore, mm10, 0.5);
    // The first column's width shrinks by the factor, and so does the distance between the first
    // two header words. The shift of the table itself cancels out in the difference.
    EXPECT_NEAR(warumAfter - wasAfter, (warumBefore - wasBefore) * factor, 1.0);
    EXPECT_NEAR(wordLeft(after, QStringLiteral("Hygieneplan")) - wordLeft(before, QStringLiteral("Hygieneplan")), mm10, 0.5);
    EXPECT_NEAR(wordLeft(after, QStringLiteral("Randnotiz")), wordLeft(before, QStringLiteral("Randnotiz")), 0.1);
    EXPECT_TRUE(boxes().isEmpty());
}

// How a user enters a page value: typed, or in steps of 1 mm with the
// Up/Down keys, the spin box's arrows or the mouse wheel.
enum class Entry { Keys, Arrows, Wheel };

// The sign of `steps` gives the direction and its size the number of single steps; 0 does nothing.
// Each step is a separate event, as the designer has to join them itself.
void step(QDoubleSpinBox *spin, Entry how, int steps)
{
    spin->setFocus();
    for (int i = 0; i < std::abs(steps); ++i) {
        const bool up = steps > 0;
        if (how == Entry::Keys) {
            QTest::keyClick(spin, up ? Qt::Key_Up : Qt::Key_Down);
        } else if (how == Entry::Arrows) {
            // The arrows are no widgets of their own, so their place has to be asked from the
            // style. The option must describe this spin box, its buttons and frame included, or
            // the rectangle would not match what is drawn.
            QStyleOptionSpinBox option;
            option.initFrom(spin);
            option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField;
            option.buttonSymbols = spin->buttonSymbols();
            option.frame = spin->hasFrame();
            option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
            const QRect arrow = spin->style()->subControlRect(QStyle::CC_SpinBox, &option,
                                                              up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown, spin);
            QTest::mouseClick(spin, Qt::LeftButton, {}, arrow.center());
        } else {
            const QPointF at = spin->rect().center();
            // 120 is the angle of one wheel notch and makes one step; the sign gives the
            // direction. The event is sent directly, so it is handled before the loop goes on.
            QWheelEvent wheel(at, spin->mapToGlobal(at), QPoint(), QPoint(0, up ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(spin, &wheel);
        }
    }
}

// Stepping to a margin gives the layout that typing the value gives: every
// step starts from the layout before the first one. A note stands between
// the old and the new left margin, which a step must not carry.
TEST_F(LayoutDesigner, AMarginSteppedGivesTheLayoutOfTheValueTyped)
{
    const QString name = QStringLiteral("HYGP0009.lst");
    // The note begins at 8 mm. On the way from 15 to 5 mm the margin reaches it, and a step that
    // started from the step before would carry it along from 8 to 7 mm.
    const report::Layout layout = withNote(QRect(8000, 100000, 5000, 5000));
    ASSERT_EQ(layout.orientation, 2);
    ASSERT_EQ(layout.objects.size(), 7);
    // `field` is a pointer to a member, so one loop can work different margin fields. `steps`
    // lists the runs of steps, {10, -5} being ten up and then five down, and `typed` is the value
    // they end at.
    const struct {
        const char *what;
        QDoubleSpinBox *Designer::*field;
        QList<int> steps;
        const char *typed;
    } cases[] = {
        {"Rand rechts 15 -> 25", &Designer::RandRechts, {10}, "25"},
        {"Rand rechts 15 -> 5", &Designer::RandRechts, {-10}, "5"},
        {"Rand rechts 15 -> 25 -> 20", &Designer::RandRechts, {10, -5}, "20"},
        {"Rand links 15 -> 25", &Designer::RandLinks, {10}, "25"},
        {"Rand links 15 -> 5, past the note", &Designer::RandLinks, {-10}, "5"},
        {"Rand links 15 -> 25 -> 20", &Designer::RandLinks, {10, -5}, "20"},
    };
    for (const auto &c : cases) {
        QString typed;
        {
            // The reference comes from a designer of its own: the value typed once into the
            // freshly opened layout. Nothing is saved, so the file stays the same for the runs
            // that follow.
            auto d = open(name);
            typeInto(d.get()->*c.field, QString::fromLatin1(c.typed));
            typed = d->layout().toText();
        }
        // Each case runs once per way of entry, with a new designer each time, so that no undo
        // step is left over from the run before.
        for (const auto &[how, word] : {std::pair{Entry::Keys, "keys"}, std::pair{Entry::Arrows, "arrows"}, std::pair{Entry::Wheel, "wheel"}}) {
            SCOPED_TRACE(std::string(c.what) + " by " + word);
            auto d = open(name);
            const QString opened = d->layout().toText();
            for (int n : c.steps)
                step(d.get()->*c.field, how, n);
            EXPECT_EQ((d.get()->*c.field)->value(), QString::fromLatin1(c.typed).toDouble());
            // Comparing the whole text also covers the column widths, which would drift if they
            // were rounded anew at each step.
            EXPECT_EQ(d->layout().toText(), typed);
            // All steps are one undo step.
            d->Rueckgaengig->click();
            // One undo must lead back to the opened state, however many steps were made, and leave
            // nothing more to undo.
            EXPECT_EQ(d->layout().toText(), opened);
            EXPECT_FALSE(d->canUndo());
        }
    }
    EXPECT_TRUE(boxes().isEmpty());
}

// What a margin change moves, and what ended at the right margin, ends on or
// inside the right margin: tables and the rule narrowed or widened to it
// (columns in proportion), texts moved. A shipped landscape layout.
TEST_F(LayoutDesigner, MarginChangesKeepTheContentInsideTheRightMargin)
{
    // HYGP0000.lst, 297 mm wide: 0 Titel, 1 Mandant, 2 Datum, 3 Linie, 4 Fuss,
    // 5 Liste, all from 15 mm to the right margin at 282 mm (the title to 237).
    report::Layout layout;
    // Loaded apart from the designer, as the unchanged reference for the rectangles, the columns
    // and the undo.
    ASSERT_TRUE(layout.load(path("layouts/HYGP0000.lst")));
    ASSERT_EQ(layout.pageSize().width(), 297000);
    const QList<QRect> shipped = {QRect(15000, 12000, 222000, 10000), QRect(202000, 12000, 80000, 6000),
                                  QRect(202000, 18000, 80000, 5000),  QRect(15000, 24000, 267000, 0),
                                  QRect(237000, 198000, 45000, 5000), QRect(15000, 30000, 267000, 158000)};
    // Makes sure that the shipped file still has the geometry the cases are worked out from. If
    // the layout is changed, this fails first and not the margin checks.
    for (int i = 0; i < shipped.size(); ++i)
        ASSERT_EQ(layout.objects[i].rect, shipped[i]) << i;
    // One margin change per case and the rectangles of the six objects afterwards, in the order of
    // `shipped`. Moving the left margin inwards narrows rule and table to 257 mm, moving it
    // outwards shifts everything and keeps the widths.
    const struct {
        const char *what;
        QDoubleSpinBox *Designer::*field;
        const char *typed;
        QList<QRect> rects;
    } cases[] = {
        {"Rand links 15 -> 25: the title moves, the right-hand texts stay, rule and table end at the margin",
         &Designer::RandLinks,
         "25",
         {shipped[0].translated(10000, 0), shipped[1], shipped[2], QRect(25000, 24000, 257000, 0), shipped[4],
          QRect(25000, 30000, 257000, 158000)}},
        {"Rand links 15 -> 5: all moves with it",
         &Designer::RandLinks,
         "5",
         {shipped[0].translated(-10000, 0), shipped[1].translated(-10000, 0), shipped[2].translated(-10000, 0),
          shipped[3].translated(-10000, 0), shipped[4].translated(-10000, 0), shipped[5].translated(-10000, 0)}},
        {"Rand rechts 15 -> 25: rule and table narrowed, texts at the margin moved",
         &Designer::RandRechts,
         "25",
         {shipped[0], shipped[1].translated(-10000, 0), shipped[2].translated(-10000, 0), QRect(15000, 24000, 257000, 0),
          shipped[4].translated(-10000, 0), QRect(15000, 30000, 257000, 158000)}},
        {"Rand rechts 15 -> 5: rule and table widened, texts at the margin moved",
         &Designer::RandRechts,
         "5",
         {shipped[0], shipped[1].translated(10000, 0), shipped[2].translated(10000, 0), QRect(15000, 24000, 277000, 0),
          shipped[4].translated(10000, 0), QRect(15000, 30000, 277000, 158000)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto d = open(QStringLiteral("HYGP0000.lst"));
        typeInto(d.get()->*c.field, QString::fromLatin1(c.typed));
        const report::Layout &now = d->layout();
        ASSERT_EQ(now.objects.size(), shipped.size());
        // The right margin measured from the left edge of the page: 282000 for the left margin
        // cases, 272000 and 292000 for the other two.
        const qint32 edge = 297000 - now.marginRight;
        for (int i = 0; i < shipped.size(); ++i) {
            EXPECT_EQ(now.objects[i].rect, c.rects[i]) << i;
            // Left plus width is the true right edge, as QRect::right() would be one unit less.
            // Ending exactly on the margin is allowed.
            EXPECT_LE(now.objects[i].rect.left() + now.objects[i].rect.width(), edge) << i;
        }
        // The factor from the table's new width: 257 / 267, 277 / 267, or 1 where the table is
        // only moved. With one margin changed there is one rounding, so 40000 becomes 41498 for
        // 277 mm.
        const double factor = double(c.rects[5].width()) / shipped[5].width();
        const report::LayoutObject &table = layout.objects[5];
        for (int l = 0; l < table.lines.size(); ++l)
            for (int col = 0; col < table.lines[l].columns.size(); ++col)
                EXPECT_EQ(now.objects[5].lines[l].columns[col].width, qRound(table.lines[l].columns[col].width * factor));
        // One undo is enough, though margin, positions and column widths changed together.
        d->Rueckgaengig->click();
        EXPECT_EQ(d->layout().toText(), layout.toText());
    }
    EXPECT_TRUE(boxes().isEmpty());
}

// A margin that leaves a moved text no room, a table's columns less than
// 2 mm, moves content into the bottom margin or off the page, or cuts into
// the content is refused with a message; so is a page size, paper or
// orientation that puts content into the right or bottom margin or off the
// page. The control and the layout stay as they were. In an older file with
// content beyond its page, what stands there already may stay, but no change
// carries it further out.
TEST_F(LayoutDesigner, AMarginThatLeavesNoRoomForTheContentIsRefused)
{
    // A table alone, with a column of 2.5 mm.
    report::Layout narrow;
    // Without title and footer, nothing but the table can cause a refusal, so the 2 mm limit for
    // columns can be tested alone.
    ASSERT_TRUE(narrow.load(path("layouts/HYGP0000.lst")));
    narrow.objects = {narrow.objects[5]};
    // Only lines of six columns have the index 5; the contents line is built differently and is
    // passed over. A table narrowed from 267 to 212 mm leaves 2500 * 212 / 267 = 1985, below 2 mm;
    // 222 mm leaves 2079.
    for (report::LayoutLine &line : narrow.objects[0].lines)
        if (line.columns.size() == 6)
            line.columns[5].width = 2500;
    ASSERT_TRUE(narrow.save(path("layouts/HYGP0008.lst")));
    // The data sheet without its footer: the list ends at the bottom margin.
    ASSERT_TRUE(dataSheet(QStringLiteral("DESC0008.lst"), [](report::Layout &l) { l.objects.removeAt(5); }));
    // An older data sheet only 150 mm high: the list reaches 137 mm into the
    // bottom margin, the footer stands 140 mm beyond the page.
    ASSERT_TRUE(dataSheet(QStringLiteral("DESC0007.lst"), [](report::Layout &l) { l.ySize = 150000; }));
    // The cases come mostly in pairs around a limit. The title is 222 mm wide: a right margin of
    // 62 leaves 297 - 15 - 62 = 220 mm and is refused, 60 leaves exactly 222. The list ends at 188
    // mm on a page 210 mm high: a bottom margin of 23 would cut it at 187, 22 just touches it.
    const struct {
        const char *what;
        const char *layout;
        // Null in the cases that use a combo box; then `choice` is set, and each case has exactly
        // one of the two.
        QDoubleSpinBox *Designer::*field;
        const char *typed;
        bool refused;
        // A part of the message that must appear: the object's name, in some cases with the
        // distance. The footer ends at 290 mm, so on a page of 150 mm it is named as 140 mm beyond
        // it.
        const char *named;
        QComboBox *Designer::*choice = nullptr;  // with a choice, `typed` is the item picked
    } cases[] = {
        {"Rand links 255: the title moved is wider than the room", "HYGP0000.lst", &Designer::RandLinks, "255", true, "Titel"},
        {"Rand links 60: the title still fits", "HYGP0000.lst", &Designer::RandLinks, "60", false, ""},
        {"Rand rechts 62: the title, moved back to end at the margin, is wider than the room", "HYGP0000.lst",
         &Designer::RandRechts, "62", true, "Titel"},
        {"Rand rechts 60: the title still ends at the margin", "HYGP0000.lst", &Designer::RandRechts, "60", false, ""},
        {"Rand rechts 70: a 2.5 mm column would get narrower than 2 mm", "HYGP0008.lst", &Designer::RandRechts, "70", true, "Liste"},
        {"Rand rechts 60: it keeps 2 mm", "HYGP0008.lst", &Designer::RandRechts, "60", false, ""},
        {"Rand links 80: narrowed by the left margin below 2 mm", "HYGP0008.lst", &Designer::RandLinks, "80", true, "Liste"},
        {"Rand oben 23: the list moved down would reach into the bottom margin", "HYGP0008.lst", &Designer::RandOben,
         "23", true, "Liste"},
        {"Rand oben 22: the list still ends at the bottom margin", "HYGP0008.lst", &Designer::RandOben, "22", false, ""},
        {"Rand oben 21: the footer standing in the bottom margin would leave the page", "HYGP0000.lst",
         &Designer::RandOben, "21", true, "Fuss"},
        {"Rand oben 19: the footer stays on the page", "HYGP0000.lst", &Designer::RandOben, "19", false, ""},
        {"Rand unten 23: the margin would cut into the list", "HYGP0000.lst", &Designer::RandUnten, "23", true, "Liste"},
        {"Rand unten 22: the list ends at the margin", "HYGP0000.lst", &Designer::RandUnten, "22", false, ""},
        {"Höhe 297 -> 150: the footer and the list would leave the page", "DESC0000.lst", &Designer::SeitenHoehe, "150",
         true, "„Fuss“ reicht 140 mm über die Seite hinaus"},
        {"Höhe 289: the footer would leave the page by 1 mm", "DESC0000.lst", &Designer::SeitenHoehe, "289", true, "Fuss"},
        {"Höhe 290: the footer ends at the page's edge", "DESC0000.lst", &Designer::SeitenHoehe, "290", false, ""},
        {"Höhe 286: the list would reach into the bottom margin", "DESC0008.lst", &Designer::SeitenHoehe, "286", true,
         "„Liste“ reicht 1 mm in den Rand unten"},
        {"Höhe 287: the list ends at the bottom margin", "DESC0008.lst", &Designer::SeitenHoehe, "287", false, ""},
        {"Breite 209: the texts at the right would reach into the right margin", "DESC0000.lst", &Designer::SeitenBreite,
         "209", true, "„Mandant“ reicht 1 mm in den Rand rechts"},
        {"Breite 140: the title would leave the page", "DESC0000.lst", &Designer::SeitenBreite, "140", true,
         "„Titel“ reicht 10 mm über die Seite hinaus"},
        {"Breite 230: a wider page", "DESC0000.lst", &Designer::SeitenBreite, "230", false, ""},
        {"Papier A5: the title would leave the page", "DESC0000.lst", nullptr, "A5", true,
         "„Titel“ reicht 2 mm über die Seite hinaus", &Designer::Papier},
        {"Papier Letter: the footer would leave the page", "DESC0000.lst", nullptr, "Letter", true, "Fuss", &Designer::Papier},
        {"Papier A3: a larger page", "DESC0000.lst", nullptr, "A3", false, "", &Designer::Papier},
        {"Papier A5 on a landscape plan: the title would leave the page", "HYGP0000.lst", nullptr, "A5", true, "Titel",
         &Designer::Papier},
        {"Lage Querformat: the footer would leave the page", "DESC0000.lst", nullptr, "Querformat", true, "Fuss",
         &Designer::Ausrichtung},
        {"Lage Hochformat: the plan's title would leave the page", "HYGP0000.lst", nullptr, "Hochformat", true,
         "„Titel“ reicht 27 mm über die Seite hinaus", &Designer::Ausrichtung},
        {"Lage Querformat: the head alone fits", "DESC0009.lst", nullptr, "Querformat", false, "", &Designer::Ausrichtung},
        {"older file, Rand unten 12 -> 100: the list already in the margin is cut further", "DESC0007.lst",
         &Designer::RandUnten, "100", true, "Liste"},
        {"older file, Rand unten 12 -> 10: the margin gives way", "DESC0007.lst", &Designer::RandUnten, "10", false, ""},
        {"older file, Rand oben 12 -> 13: the footer moves further off the page", "DESC0007.lst", &Designer::RandOben,
         "13", true, "„Fuss“ reicht 141 mm über die Seite hinaus"},
        {"older file, Rand oben 12 -> 11: all moves up", "DESC0007.lst", &Designer::RandOben, "11", false, ""},
        {"older file, Höhe 150 -> 140: the footer further off the page", "DESC0007.lst", &Designer::SeitenHoehe, "140",
         true, "„Fuss“ reicht 150 mm über die Seite hinaus"},
        {"older file, Höhe 150 -> 160: nothing goes further out", "DESC0007.lst", &Designer::SeitenHoehe, "160", false, ""},
    };
    // The layout for the case in which turning the page is allowed: title, texts, rule and head,
    // without footer and list. It must exist before the loop opens it.
    ASSERT_TRUE(dataSheet(QStringLiteral("DESC0009.lst"), [](report::Layout &l) { l.objects = l.objects.mid(0, 5); }));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto d = open(QString::fromLatin1(c.layout));
        testsupport::messages().clear();  // an older file says what stands outside on opening
        QDoubleSpinBox *spin = c.field ? d.get()->*c.field : nullptr;
        QComboBox *combo = c.choice ? d.get()->*c.choice : nullptr;
        // Reads what the control displays, whichever kind it is. A refusal has to put back the
        // display and not only the layout.
        const auto shown = [&] { return spin ? spin->text() : combo->currentText(); };
        // State before the attempt, taken after opening, so that it includes whatever the older
        // file brings along.
        const QString text = d->layout().toText();
        const QString before = shown();
        const QString typed = QString::fromUtf8(c.typed);
        if (spin) {
            typeInto(spin, typed);
        } else {
            // Guards against a case that tests nothing: the item must exist, and it must not be
            // the current one, as picking it again would change nothing.
            ASSERT_GE(combo->findText(typed), 0);
            ASSERT_NE(combo->currentText(), typed);
            combo->setCurrentIndex(combo->findText(typed));
        }
        // An accepted change shows no message, keeps the new value in the control and can be
        // undone.
        if (!c.refused) {
            EXPECT_TRUE(boxes().isEmpty());
            if (spin)
                EXPECT_EQ(spin->value(), typed.toDouble());
            else
                EXPECT_EQ(combo->currentText(), typed);
            EXPECT_TRUE(d->canUndo());
            continue;
        }
        // Exactly one message: a refusal must not be reported again while the control is set back.
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_EQ(ui::symbolOf(boxes().first().style), ui::Exclamation);
        EXPECT_TRUE(boxes().first().text.contains(QString::fromUtf8(c.named))) << boxes().first().text.toStdString();
        EXPECT_EQ(shown(), before);
        EXPECT_EQ(d->layout().toText(), text);
        // The refused change may not leave a step, otherwise an undo would seem to do nothing.
        EXPECT_FALSE(d->canUndo());
    }
}

// A layout that already holds content beyond its page (an older file) opens
// as it is, and the designer says once which objects stand outside.
TEST_F(LayoutDesigner, AnOlderLayoutWithContentBeyondThePageOpensAndNamesIt)
{
    // Each case distorts the data sheet in one way and lists what the message must name and what
    // it may not. Footer and list end at 290 and 275 mm, so a page of 150 mm leaves 140 and 125 mm
    // outside; texts and list end at 195 mm across, 15 mm beyond a width of 180.
    const struct {
        const char *what;
        std::function<void(report::Layout &)> edit;
        QStringList named, notNamed;
    } cases[] = {
        {"as shipped", [](report::Layout &) {}, {}, {}},
        {"150 mm high", [](report::Layout &l) { l.ySize = 150000; }, {"„Fuss“ reicht 140 mm", "„Liste“ reicht 125 mm"},
         {"Titel", "Kopf"}},
        {"180 mm wide", [](report::Layout &l) { l.xSize = 180000; }, {"„Mandant“ reicht 15 mm", "„Liste“ reicht 15 mm"},
         {"Titel"}},
        {"the footer moved below the page", [](report::Layout &l) { l.objects[5].rect.translate(0, 10000); },
         {"„Fuss“ reicht 3 mm"}, {"Liste"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(dataSheet(QStringLiteral("DESC0007.lst"), c.edit));
        // The bytes before the designer opens the file, to show at the end that saving did write.
        const QByteArray file = fileBytes(path("layouts/DESC0007.lst"));
        // Cleared before opening, since the message is expected from the opening itself.
        testsupport::messages().clear();
        auto d = open(QStringLiteral("DESC0007.lst"));
        // Read a second time without the designer. Equal text means that opening corrected
        // nothing, and the unchanged state means that closing would not ask to save.
        report::Layout stored;
        ASSERT_TRUE(stored.load(path("layouts/DESC0007.lst")));
        EXPECT_EQ(d->layout().toText(), stored.toText());
        EXPECT_FALSE(d->changed());
        // The shipped sheet fits its page, so it opens without a message and there is nothing more
        // to check.
        if (c.named.isEmpty()) {
            EXPECT_TRUE(boxes().isEmpty());
            continue;
        }
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_EQ(ui::symbolOf(boxes().first().style), ui::Exclamation);
        const QString text = boxes().first().text;
        for (const QString &n : c.named)
            EXPECT_TRUE(text.contains(n)) << text.toStdString();
        // Objects that still fit must be missing from the text, so a message that simply lists
        // everything would fail.
        for (const QString &n : c.notNamed)
            EXPECT_FALSE(text.contains(n)) << text.toStdString();
        // Said once: working on and saving says nothing more.
        typeInto(d->RandOben, QStringLiteral("11"));
        ASSERT_TRUE(d->save());
        // Still the box from the opening. The content remains outside the page after the margin
        // change, but it moved up and not further out, so nothing is refused.
        EXPECT_EQ(boxes().size(), 1);
        EXPECT_NE(fileBytes(path("layouts/DESC0007.lst")), file);
    }
}

// Number fields take "," and "." as the decimal sign under any system
// language; a margin or size that leaves no room is refused with a message
// and the field keeps its value.
TEST_F(LayoutDesigner, NumberFieldsTakeCommaOrPointAndRefuseWhatCannotFit)
{
    // The default language is global to the process. It is kept here and put back after the loop,
    // so the other tests don't run in the last language tried.
    const QLocale system;
    for (const QLocale &language : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(language);
        for (const char *typed : {"25,5", "25.5"}) {
            SCOPED_TRACE(language.name().toStdString() + " " + typed);
            // Opened after the default was changed, because widgets take over the default language
            // when they are made.
            auto d = open(QStringLiteral("HYGP0000.lst"));
            typeInto(d->RandLinks, QString::fromLatin1(typed));
            // Both spellings must give 25.5 mm. Read as a thousands sign, the comma or point would
            // give 255 instead.
            EXPECT_EQ(d->layout().marginLeft, 25500);
            pick(*d, 4);
            // The footer's height field follows the same rule as the margins. From 198 mm on, 25.5
            // mm reach beyond the page, and yet this entry is expected to be accepted.
            typeInto(d->Hoehe, QString::fromLatin1(typed));
            EXPECT_EQ(d->layout().objects[4].rect.height(), 25500);
        }
    }
    QLocale::setDefault(system);
    // The sums behind the refusals: 290 + 15 and 285 + 15 exceed the width of 297 mm, 200 + 12
    // exceeds the height of 210 mm, and 20 mm is less than the two side margins of 15 mm together.
    const struct {
        const char *what;
        QDoubleSpinBox *Designer::*field;
        const char *typed;
        // The value the field must return to. The page height shows 297 although the layout is
        // landscape: the sizes are stored upright, and the orientation turns them.
        double kept;
    } refused[] = {
        {"left margin over the page", &Designer::RandLinks, "290", 15},
        {"right margin over the page", &Designer::RandRechts, "285", 15},
        {"top and bottom margins meet", &Designer::RandOben, "200", 12},
        {"page lower than its margins", &Designer::SeitenHoehe, "20", 297},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        // Each case counts its own message.
        testsupport::messages().clear();
        auto d = open(QStringLiteral("HYGP0000.lst"));
        const QString text = d->layout().toText();
        typeInto(d.get()->*c.field, QString::fromLatin1(c.typed));
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_EQ(ui::symbolOf(boxes().first().style), ui::Exclamation);
        EXPECT_EQ((d.get()->*c.field)->value(), c.kept);
        // Field, layout and undo list must all be as before, so the refusal leaves no trace but
        // the message.
        EXPECT_EQ(d->layout().toText(), text);
        EXPECT_FALSE(d->canUndo());
    }
}

// A family that is not installed stays in the layout when only the size
// changes; the dialog shows it by its substitute.
TEST_F(LayoutDesigner, AFontFamilyStaysAsTheLayoutNamesItUnlessAnotherIsPicked)
{
    // An invented family name, so that no system has it installed.
    const QString family = QStringLiteral("Nirgendwo Grotesk");
    // The family that Qt really draws with for the missing one. The check below ends the test if
    // the two were the same, since it could not tell them apart then.
    const QString substitute = QFontInfo(QFont(family)).family();
    ASSERT_NE(substitute, family);
    const QString file = path("layouts/HYGP0000.lst");
    QString text = QString::fromUtf8(fileBytes(file));
    // The long search text fits the title's font line and leaves the Arial lines of other sizes as
    // they are.
    text.replace(QStringLiteral("14,-19,0,0,0,700,0,0,0,0,3,2,1,34,Arial}"), QStringLiteral("14,-19,0,0,0,700,0,0,0,0,3,2,1,34,") + family + QLatin1Char('}'));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }
    // `picked` is the family the dialog returns and `saved` the one expected in the file. Getting
    // the substitute back means that the user left the family alone, so the name in the layout
    // must stay.
    const struct {
        const char *what;
        QString picked, saved;
    } cases[] = {
        {"size only", substitute, family},
        {"another family", QStringLiteral("DejaVu Serif"), QStringLiteral("DejaVu Serif")},
    };
    // The cases build on each other: the second opens the file the first one saved. It still finds
    // the missing family in there only because the first case keeps it, so the order can't be
    // turned round.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto d = open(QStringLiteral("HYGP0000.lst"));
        pick(*d, 0);
        // 16 points instead of 14 and still bold, so in the first case the size is the one
        // difference a user would have made.
        QFont chosen(c.picked, 16);
        chosen.setBold(true);
        testsupport::dialogs().answerNext(ui::DialogAnswer::chosenFont(chosen));
        d->Schrift->click();
        // The dialog was given the family as the layout names it, not the substitute.
        EXPECT_EQ(testsupport::dialogs().shown().last().font.family(), family);
        ASSERT_TRUE(d->save());
        // Size and pixel height change together, 16 * 96 / 72 = 21.3 giving -21, followed by the
        // family expected for this case.
        EXPECT_TRUE(fileLines(file).contains(QStringLiteral("Font={(0,0,0),16,-21,0,0,0,700,0,0,0,0,3,2,1,34,") + c.saved + QLatin1Char('}')))
            << fileLines(file).join(QLatin1Char('\n')).toStdString();
    }
}

}  // namespace
