/*
 * Turns the INI-style layout text into a Layout tree and the tree back into text. Loading decodes
 * the bytes and hands the text to parse, which goes through the lines once and attaches each key
 * to the object, line or column opened last, so the order of the sections alone builds the
 * nesting. Keys and sections it does not know are put aside in the extra lists and otherSections,
 * and toText writes them out again. Blank lines and lines starting with a semicolon are not kept.
 * Fonts and expressions stay plain text in the tree; FontSpec reads and writes the font form.
 */
#include "platform/report/LayoutFile.h"

#include <QFile>
#include <QStringDecoder>

#include "platform/win/WholeFile.h"

namespace report {

namespace {

// Brackets are stripped because splitting a font at the commas leaves them on the outer numbers:
// "{(255" gives 255. Reading as a double lets "8.5" through, rounded to 9. A missing or unreadable
// item gives the fallback; i must not be negative.
int intAt(const QStringList &items, int i, int fallback)
{
    if (i >= items.size())
        return fallback;
    QString t = items[i];
    t.remove(QLatin1Char('{')).remove(QLatin1Char('(')).remove(QLatin1Char(')')).remove(QLatin1Char('}'));
    bool ok = false;
    const double v = t.trimmed().toDouble(&ok);
    return ok ? int(qRound(v)) : fallback;
}

// The text holds the edges left, top, right, bottom, while QRect takes width and height:
// "1000,2000,5000,2500" becomes a width of 4000 and a height of 500. On failure *rect is left as
// it was.
bool parseRect(const QString &value, QRect *rect)
{
    const QStringList p = value.split(QLatin1Char(','));
    if (p.size() != 4)
        return false;
    qint64 v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = p[i].trimmed().toLongLong(&ok);
        if (!ok)
            return false;
    }
    // Equal edges pass, so a rectangle of no height or no width is valid; only swapped edges are
    // refused.
    if (v[2] < v[0] || v[3] < v[1])
        return false;
    *rect = QRect(int(v[0]), int(v[1]), int(v[2] - v[0]), int(v[3] - v[1]));
    return true;
}

// Takes the word or its number. Whatever is neither centre nor right, an empty value included,
// counts as left.
int alignOf(const QString &v)
{
    const QString a = v.trimmed().toLower();
    if (a == QLatin1String("center") || a == QLatin1String("1"))
        return AlignCenter;
    if (a == QLatin1String("right") || a == QLatin1String("2"))
        return AlignRight;
    return AlignLeft;
}

// Writes the words that alignOf reads back.
QString alignText(int a)
{
    return a == AlignCenter ? QStringLiteral("Center") : a == AlignRight ? QStringLiteral("Right") : QStringLiteral("Left");
}

// Splits at the first "=" only, so an expression with its own comparison stays whole: "Condition=a
// = 1" gives the value "a = 1". A line without "=" or with nothing before it returns false and
// leaves both outputs alone.
bool splitKey(const QString &line, QString *key, QString *value)
{
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    *key = line.left(eq).trimmed();
    *value = line.mid(eq + 1).trimmed();
    return true;
}

// *out changes only on success. Callers that ignore the result rely on this: the field then keeps
// its default.
bool toInt(const QString &v, qint32 *out)
{
    bool ok = false;
    const qint32 n = v.trimmed().toInt(&ok);
    if (ok)
        *out = n;
    return ok;
}

}  // namespace

// Works by position in the comma list, with the three colour parts as items 0 to 2 and the face as
// item 17. With fewer than 18 items the positions cannot be relied on, so the whole font stays at
// its defaults.
FontSpec FontSpec::parse(const QString &text)
{
    FontSpec f;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return f;
    const QStringList items = t.split(QLatin1Char(','));
    if (items.size() < 18)
        return f;
    f.color = QColor(qBound(0, intAt(items, 0, 0), 255), qBound(0, intAt(items, 1, 0), 255),
                     qBound(0, intAt(items, 2, 0), 255));
    // Zero or a negative size would give no usable font, so the default of 8 stays.
    const int size = intAt(items, 3, 8);
    if (size > 0)
        f.size = size;
    // Weights above 600 count as bold: 700 does, 600 and the fallback 400 do not.
    f.bold = intAt(items, 8, 400) > 600;
    f.italic = intAt(items, 9, 0) == 255;
    f.underline = intAt(items, 10, 0) == 1;
    f.strike = intAt(items, 11, 0) == 1;
    // As the last item, the face still carries the closing brace of the whole text.
    QString face = items[17].trimmed();
    if (face.endsWith(QLatin1Char('}')))
        face.chop(1);
    if (!face.isEmpty())
        f.face = face;
    return f;
}

// Writes the 18 items in the positions parse reads. The size is rounded to a whole number, and the
// height is the size plus a third: 8 gives 8 + 3, written as -11. parse ignores the height.
QString FontSpec::toString() const
{
    const int s = qRound(size);
    const int height = s + qRound(size / 3.0);
    // The face is filled in last, so a percent sign followed by digits in its name is not taken
    // for a place marker.
    return QStringLiteral("{(%1,%2,%3),%4,-%5,0,0,0,%6,%7,%8,%9,0,3,2,1,34,%10}")
        .arg(color.red()).arg(color.green()).arg(color.blue()).arg(s).arg(height)
        .arg(bold ? 700 : 400).arg(italic ? 255 : 0).arg(underline ? 1 : 0).arg(strike ? 1 : 0).arg(face);
}

// Counterpart of parseRect. It adds the width to the left edge because QRect::right() is one less:
// left 1000 and width 4000 must give 5000, not 4999.
QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2,%3,%4").arg(r.left()).arg(r.top()).arg(r.left() + r.width()).arg(r.top() + r.height());
}

QSize Layout::pageSize() const
{
    // Landscape puts the longer side across however the size is stored: 210000 x 297000 becomes
    // 297000 x 210000, and a size already wider than high stays. In the other orientation the
    // stored size is returned unchanged.
    const int a = qMax(xSize, ySize), b = qMin(xSize, ySize);
    if (orientation == 2)
        return QSize(a, b);
    return QSize(xSize, ySize);
}

// The layout is reset before reading, so after a failure it holds what was read up to the bad
// line, not its former content. Callers must not go on using it when this returns false.
bool Layout::parse(const QString &text, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    *this = Layout();
    QString sectionName;
    bool haveDescription = false, haveLayout = false;
    // These point into the lists being filled. An append may move the elements, so the pointer is
    // taken anew from last() after each one, and the pointers to deeper levels are cleared.
    LayoutObject *object = nullptr;
    LayoutLine *line = nullptr;
    LayoutColumn *column = nullptr;
    LayoutSection *other = nullptr;
    const QStringList lines = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
    int number = 0;
    for (const QString &raw : lines) {
        ++number;
        const QString l = raw.trimmed();
        if (l.startsWith(QLatin1Char('[')) && l.endsWith(QLatin1Char(']'))) {
            sectionName = l.mid(1, l.size() - 2).trimmed();
            const QString upper = sectionName.toUpper();
            // Only this pointer is reset by each header. The object, line and column stay current
            // across an unknown section, so a [Column] after it still joins the last line.
            other = nullptr;
            if (upper == QLatin1String("DESCRIPTION")) {
                haveDescription = true;
            } else if (upper == QLatin1String("LAYOUT")) {
                haveLayout = true;
            } else if (upper == QLatin1String("OBJECT")) {
                objects.append(LayoutObject());
                object = &objects.last();
                line = nullptr;
                column = nullptr;
            } else if (upper == QLatin1String("LINE")) {
                // The object's Kind must already have been read here. A new object starts as
                // "Text", so a table whose Kind is missing or comes after its first [Line] is
                // refused.
                if (!object || object->kind.compare(QLatin1String("Table"), Qt::CaseInsensitive) != 0)
                    return fail(QStringLiteral("Zeile %1: [Line] ohne Tabelle").arg(number));
                object->lines.append(LayoutLine());
                line = &object->lines.last();
                column = nullptr;
            } else if (upper == QLatin1String("COLUMN")) {
                if (!line)
                    return fail(QStringLiteral("Zeile %1: [Column] ohne [Line]").arg(number));
                line->columns.append(LayoutColumn());
                column = &line->columns.last();
            } else if (upper != QLatin1String("USERVARIABLES")) {
                // The name is stored as spelled in the file, not in the upper-case form used for
                // comparing, so it is written back unchanged.
                otherSections.append(LayoutSection{sectionName, {}});
                other = &otherSections.last();
            }
            continue;
        }
        // This comes before the branches for raw lines, so blank and semicolon lines are dropped
        // from unknown sections and user variables too.
        if (l.isEmpty() || l.startsWith(QLatin1Char(';')))
            continue;
        const QString upper = sectionName.toUpper();
        if (upper == QLatin1String("USERVARIABLES")) {
            // The untrimmed line is stored, which keeps its indentation for saving.
            userVariables.append(raw);
            continue;
        }
        if (other) {
            other->lines.append(raw);
            continue;
        }
        QString key, value;
        if (!splitKey(l, &key, &value)) {
            // Before the first header such a line means the text is no layout; inside a section it
            // is skipped.
            if (sectionName.isEmpty())
                return fail(QStringLiteral("Zeile %1: Text außerhalb eines Abschnitts").arg(number));
            continue;
        }
        const QString k = key.toLower();
        if (upper == QLatin1String("DESCRIPTION")) {
            if (k == QLatin1String("text"))
                description = value;
            else if (k == QLatin1String("fileversion"))
                fileVersion = value;
            else
                descriptionExtra.append({key, value});
        } else if (upper == QLatin1String("LAYOUT")) {
            // Picks the field by its key, so that the six measures share one number check. Unlike
            // a bad column or pen width, which keeps its default, a bad measure here fails the
            // parse.
            qint32 *target = k == QLatin1String("xsize")          ? &xSize
                             : k == QLatin1String("ysize")        ? &ySize
                             : k == QLatin1String("marginleft")   ? &marginLeft
                             : k == QLatin1String("margintop")    ? &marginTop
                             : k == QLatin1String("marginright")  ? &marginRight
                             : k == QLatin1String("marginbottom") ? &marginBottom
                                                                   : nullptr;
            if (target) {
                if (!toInt(value, target))
                    return fail(QStringLiteral("Zeile %1: %2 ist keine Zahl").arg(number).arg(key));
            } else if (k == QLatin1String("orientation")) {
                // Starts at 1 because toInt leaves it alone on failure. Anything but 2 ends as 1,
                // so orientation holds one of these two values.
                qint32 o = 1;
                toInt(value, &o);
                orientation = o == 2 ? 2 : 1;
            } else {
                layoutExtra.append({key, value});
            }
        } else if (column) {
            // The deepest level is tested first: inside a [Column] the line and the object are set
            // as well, and testing them earlier would give them the column's keys.
            if (k == QLatin1String("text"))
                column->text = value;
            else if (k == QLatin1String("width"))
                toInt(value, &column->width);
            else if (k == QLatin1String("font"))
                column->font = value;
            else if (k == QLatin1String("align"))
                column->align = alignOf(value);
            else if (k == QLatin1String("frame"))
                column->frame = value == QLatin1String("1");
            else
                column->extra.append({key, value});
        } else if (line) {
            if (k == QLatin1String("kind"))
                line->kind = value;
            else if (k == QLatin1String("condition"))
                line->condition = value;
            else if (k == QLatin1String("font"))
                line->font = value;
            else
                line->extra.append({key, value});
        } else if (object) {
            if (k == QLatin1String("kind"))
                object->kind = value;
            else if (k == QLatin1String("name"))
                object->name = value;
            else if (k == QLatin1String("rect")) {
                // A broken rectangle fails the parse, but an object without the key keeps the
                // empty default.
                if (!parseRect(value, &object->rect))
                    return fail(QStringLiteral("Zeile %1: ungültiges Rechteck %2").arg(number).arg(value));
            } else if (k == QLatin1String("font"))
                object->font = value;
            else if (k == QLatin1String("text"))
                object->text = value;
            else if (k == QLatin1String("condition"))
                object->condition = value;
            else if (k == QLatin1String("align"))
                object->align = alignOf(value);
            else if (k == QLatin1String("layer"))
                object->layer = value.toInt();
            else if (k == QLatin1String("frame"))
                object->frame = value == QLatin1String("1");
            else if (k == QLatin1String("penwidth"))
                toInt(value, &object->penWidth);
            else
                object->extra.append({key, value});
        }
    }
    // Checked only at the end, since the two head sections are accepted at any place. The header
    // alone is enough; absent keys keep their defaults.
    if (!haveDescription || !haveLayout)
        return fail(QStringLiteral("Abschnitt [Description] oder [Layout] fehlt"));
    if (xSize <= 0 || ySize <= 0)
        return fail(QStringLiteral("ungültige Seitengröße"));
    return true;
}

// The failures before parse is called leave the layout as it was.
bool Layout::load(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Datei '%1' kann nicht geöffnet werden").arg(path);
        return false;
    }
    const QByteArray bytes = f.readAll();
    // A zero byte marks a binary file. UTF-16 text with plain Latin letters is turned away as
    // well, as half of its bytes are zero.
    if (bytes.contains('\0')) {
        if (error)
            *error = QStringLiteral("keine Textdatei");
        return false;
    }
    // UTF-8 is tried first because text in another encoding rarely passes as valid UTF-8. The
    // decoding happens on assignment to the QString, so hasError() means something only after
    // that. On an error all bytes are decoded afresh in the system's encoding.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QStringDecoder(QStringDecoder::System)(bytes);
    return parse(text, error);
}

// Writes the sections in the order parse needs, an object with its Kind before its lines, and each
// line before its columns. Layer, alignment, frame and pen width are left out at their default
// values, because parse starts from the same defaults; a changed default must therefore be changed
// here too.
QString Layout::toText() const
{
    QStringList out;
    const auto putExtra = [&out](const QList<QPair<QString, QString>> &extra) {
        for (const auto &e : extra)
            out << e.first + QLatin1Char('=') + e.second;
    };
    out << QStringLiteral("[Description]") << QStringLiteral("FileVersion=") + fileVersion
        << QStringLiteral("Text=") + description;
    putExtra(descriptionExtra);
    out << QString();
    out << QStringLiteral("[Layout]") << QStringLiteral("xSize=%1").arg(xSize) << QStringLiteral("ySize=%1").arg(ySize)
        << QStringLiteral("Orientation=%1").arg(orientation) << QStringLiteral("MarginLeft=%1").arg(marginLeft)
        << QStringLiteral("MarginTop=%1").arg(marginTop) << QStringLiteral("MarginRight=%1").arg(marginRight)
        << QStringLiteral("MarginBottom=%1").arg(marginBottom);
    putExtra(layoutExtra);
    out << QString();
    // Leaves out empty values, unlike the head section, which writes Text even when it is empty.
    auto put = [&](const char *key, const QString &value) {
        if (!value.isEmpty())
            out << QLatin1String(key) + QLatin1Char('=') + value;
    };
    for (const LayoutObject &o : objects) {
        out << QStringLiteral("[Object]");
        put("Kind", o.kind);
        if (o.layer)
            put("Layer", QString::number(o.layer));
        put("Name", o.name);
        put("Rect", rectText(o.rect));
        put("Font", o.font);
        put("Text", o.text);
        put("Condition", o.condition);
        if (o.align != AlignLeft)
            put("Align", alignText(o.align));
        if (o.frame)
            put("Frame", QStringLiteral("1"));
        if (o.penWidth != 300)
            put("PenWidth", QString::number(o.penWidth));
        putExtra(o.extra);
        out << QString();
        for (const LayoutLine &l : o.lines) {
            out << QStringLiteral("[Line]");
            put("Kind", l.kind);
            put("Condition", l.condition);
            put("Font", l.font);
            putExtra(l.extra);
            out << QString();
            for (const LayoutColumn &c : l.columns) {
                out << QStringLiteral("[Column]");
                put("Width", QString::number(c.width));
                put("Text", c.text);
                put("Font", c.font);
                if (c.align != AlignLeft)
                    put("Align", alignText(c.align));
                if (c.frame)
                    put("Frame", QStringLiteral("1"));
                putExtra(c.extra);
                out << QString();
            }
        }
    }
    for (const LayoutSection &s : otherSections) {
        out << QLatin1Char('[') + s.name + QLatin1Char(']');
        out << s.lines;
        out << QString();
    }
    // Written even without variables. Its raw lines follow with no blank line after them.
    out << QStringLiteral("[USERVARIABLES]");
    out << userVariables;
    return out.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

// The text goes out as UTF-8, also when load had to read it in the system's encoding.
bool Layout::save(const QString &path, QString *error) const
{
    return win::writeWholeFile(path, toText().toUtf8(), error);
}

// Lists texts and conditions in layout order, each with a place built from the object's name, or
// its kind when it has none. Lines and columns count from 1: the second column of the first line
// in "Liste" is "Liste.Zeile1.Spalte2.Text". Empty expressions are skipped.
QList<QPair<QString, QString>> Layout::expressions() const
{
    QList<QPair<QString, QString>> out;
    for (const LayoutObject &o : objects) {
        const QString name = o.name.isEmpty() ? o.kind : o.name;
        // For these three kinds the text is not treated as an expression; their condition still
        // is.
        if (!o.text.isEmpty() && o.kind.compare(QLatin1String("Line"), Qt::CaseInsensitive) != 0
            && o.kind.compare(QLatin1String("Rectangle"), Qt::CaseInsensitive) != 0
            && o.kind.compare(QLatin1String("Table"), Qt::CaseInsensitive) != 0)
            out.append({name + QLatin1String(".Text"), o.text});
        if (!o.condition.isEmpty())
            out.append({name + QLatin1String(".Condition"), o.condition});
        for (int i = 0; i < o.lines.size(); ++i) {
            const LayoutLine &l = o.lines[i];
            const QString ln = QStringLiteral("%1.Zeile%2").arg(name).arg(i + 1);
            if (!l.condition.isEmpty())
                out.append({ln + QLatin1String(".Condition"), l.condition});
            for (int c = 0; c < l.columns.size(); ++c)
                if (!l.columns[c].text.isEmpty())
                    out.append({QStringLiteral("%1.Spalte%2.Text").arg(ln).arg(c + 1), l.columns[c].text});
        }
    }
    return out;
}

}  // namespace report
