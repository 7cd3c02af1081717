/*
 * Prints a layout by filling its expressions with variables and fields the caller has defined by
 * name, to a printer, a PDF file or a preview file. The caller opens a job, defines the names,
 * calls printStart, then print and, for lists, printLine for each record, and last printEnd. Pages
 * are gathered in m_page as items in 1/1000 mm while m_tableCursor marks where the next table line
 * goes. finishPage adds the footer and hands the page to the output, which is created with the
 * first finished page. Failures set m_aborted with a code and often a text in m_exprError.
 */
#include "platform/report/Engine.h"

#include "platform/report/Designer.h"
#include "platform/report/OutputService.h"
#include "platform/report/ProgressBox.h"
#include "platform/report/ReportTypes.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/EventPump.h"
#include "platform/win/WholeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace report {

namespace {

constexpr double CellPadX = 600;   // 0.6 mm
constexpr double CellPadY = 300;   // 0.3 mm
// Upper bound for the height of a picture in a table cell, 12 mm.
constexpr double PictureCellHeight = 12000;

Value valueOf(const QString &content, qint32 type)
{
    // The footer flag is masked out first, so that a footer field is converted by its plain type.
    const qint32 base = type & ~TypeFooterFlag;
    Value v = Value::ofText(content);
    if (base == TypeNumber) {
        v = Value::ofNumber(Value::ofText(content).toNumber());
        // The number is used for calculating, while the caller's own spelling stays in the text.
        v.text = content;
    } else if (base == TypeBoolean) {
        // "T" or "t", with or without blanks around it, is true. Any other content, empty
        // included, is false.
        v = Value::ofBool(content.trimmed().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0);
    } else if (base == TypeRtf) {
        v.kind = Value::Kind::Rtf;
    } else if (base == TypeDrawing) {
        v.kind = Value::Kind::Drawing;
    }
    return v;
}

bool sameKind(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

QString joinPath(const QString &folder, const QString &file)
{
    // An absolute file name wins over the folder.
    if (folder.isEmpty() || QFileInfo(file).isAbsolute())
        return file;
    return QDir(folder).filePath(file);
}

// What the caller is told of a file the print could not write.
QString cannotWrite(const QString &file, const QString &why)
{
    return QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(file, why);
}

// A print to a PDF file that ends before its first page writes no file:
// that is a failure, not a print done.
QString noPage(const QString &file)
{
    return QStringLiteral("Die Datei %1 wurde nicht geschrieben: es gibt keine Seite zu drucken").arg(file);
}

QString cannotWritePreview(const QString &file, const QString &why)
{
    return QStringLiteral("Die Vorschaudatei %1 kann nicht geschrieben werden: %2").arg(file, why);
}

}  // namespace

// A table line ready for printing: its expressions are parsed and its fonts settled, so no font
// has to be looked up while rows are laid out.
struct Engine::CompiledLine {
    QString kind;
    Expression condition;
    FontSpec font;
    struct Column {
        Expression text;
        double width = 0;
        FontSpec font;
        int align = AlignLeft;
        bool frame = false;
    };
    std::vector<Column> columns;
};

// A layout object with its parsed expressions. The copy in source keeps the placement, and enabled
// is switched by enableObject during the print.
struct Engine::CompiledObject {
    LayoutObject source;
    Expression text;
    Expression condition;
    FontSpec font;
    bool enabled = true;
    std::vector<std::unique_ptr<CompiledLine>> lines;
    bool isTable() const { return sameKind(source.kind, "Table"); }
};

// One cell of a table line, measured but not yet placed. Its content starts at y = 0 and is moved
// down to the cursor when it is put on a page.
struct Engine::LaidCell {
    PageItem content;  // its box's top at 0
    double height = 0;  // of the content
    double x = 0, width = 0;  // of the column
    bool frame = false;
    QList<double> breaks;  // where the content may be broken; made when it is
    const QList<double> &breakOffsets()
    {
        // An empty list means not made yet. Offsets are worked out just for cells that reach the
        // end of a page.
        if (breaks.isEmpty())
            breaks = report::breakOffsets(content, height);
        return breaks;
    }
};

struct Engine::LaidRow {
    std::vector<LaidCell> cells;
    double height = 0;  // with the cells' padding
};

// Where the finished pages go. Members are destroyed in reverse order, so the painter goes before
// the device it paints on, and the PDF writer before the file it writes into.
struct Engine::Output {
    enum class Target { Storage, Pdf, Printer } target = Target::Storage;
    StorageWriter storage;
    std::unique_ptr<win::WholeFileWriter> pdfFile;
    std::unique_ptr<QPdfWriter> pdf;
    std::unique_ptr<QPrinter> printer;
    QPainter painter;
    bool begun = false;
    // Once set, ensureOutput refuses further pages and closeOutput drops the file instead of
    // putting it in place.
    bool failed = false;
    int pages = 0;
};

Engine::Engine() = default;
Engine::~Engine()
{
    if (m_output && m_output->painter.isActive())
        m_output->painter.end();
}

Engine &defaultEngine()
{
    // Created on first use and shared by all callers, so they also share its single job.
    static Engine engine;
    return engine;
}

qint32 Engine::jobOpen(qint32)
{
    // One job at a time: a second open fails until the first is closed.
    if (m_jobOpen)
        return ErrGeneric;
    m_jobOpen = true;
    return m_job;
}

void Engine::jobClose(qint32 job)
{
    if (!validJob(job))
        return;
    // A print still running is ended properly, pages made so far included. This must come before
    // the job is marked closed and the export parameters are cleared, since printEnd needs both.
    if (m_printing)
        printEnd(job, 0);
    m_jobOpen = false;
    m_variables.clear();
    m_fields.clear();
    m_exportParams.clear();
    // The next job gets a new number, so a handle kept from this one no longer matches.
    ++m_job;
}

qint32 Engine::setOption(qint32 job, qint32 option, qint32 value)
{
    if (!validJob(job))
        return ErrNoJob;
    m_options[option] = value;
    return Ok;
}

qint32 Engine::setOptionString(qint32 job, qint32 option, const QString &value)
{
    if (!validJob(job))
        return ErrNoJob;
    m_optionStrings[option] = value;
    // A change during a print takes effect on the target at once.
    if (option == OptionAllowedFormats && m_printing)
        fitTarget();
    return Ok;
}

QStringList Engine::allowedTargets() const
{
    // The result follows this order, not that of the option: "PDF;PRN" gives PRN, PDF. That
    // matters to fitTarget, which falls back to the first entry.
    static const QStringList written = {QStringLiteral("PRN"), QStringLiteral("PRV"), QStringLiteral("PDF")};
    const QString formats = m_optionStrings.value(OptionAllowedFormats).trimmed();
    if (formats.isEmpty())
        return written;
    QStringList named;
    for (const QString &f : formats.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        named << f.trimmed().toUpper();
    QStringList out;
    for (const QString &t : written)
        if (named.contains(t))
            out << t;
    // Formats the engine does not write still bound the print: the first one
    // is the target, and its output is refused.
    if (out.isEmpty() && !named.isEmpty())
        out << named.first();
    return out;
}

void Engine::fitTarget()
{
    const QStringList allowed = allowedTargets();
    // Option string 2 holds the target. A preview started while PDF alone is allowed turns from
    // PRV into PDF here.
    const QString target = m_printOptionStrings.value(2).trimmed().toUpper();
    if (!allowed.contains(target))
        m_printOptionStrings[2] = allowed.first();
}

qint32 Engine::setPrinterDefaultsDir(qint32 job, const QString &folder)
{
    if (!validJob(job))
        return ErrNoJob;
    m_printerDefaultsDir = folder;
    return Ok;
}

qint32 Engine::setDialogBoxMode(qint32)
{
    return Ok;
}

qint32 Engine::defineVariableStart(qint32 job)
{
    if (!validJob(job))
        return ErrNoJob;
    // Starts a new set of variables; the fields keep theirs.
    m_variables.clear();
    return Ok;
}

qint32 Engine::defineFieldStart(qint32 job)
{
    if (!validJob(job))
        return ErrNoJob;
    m_fields.clear();
    return Ok;
}

qint32 Engine::define(QHash<QString, Definition> &into, const QString &name, const QString &content, qint32 type)
{
    if (name.trimmed().isEmpty())
        return ErrGeneric;
    // The content is converted once here, not each time an expression reads it. The key is in
    // lower case, so names match in any spelling, and a second definition of a name replaces the
    // first.
    Definition d{name, content, type, valueOf(content, type)};
    into.insert(name.toLower(), d);
    return Ok;
}

qint32 Engine::defineVariable(qint32 job, const QString &name, const QString &content, qint32 type)
{
    if (!validJob(job))
        return ErrNoJob;
    return define(m_variables, name, content, type);
}

qint32 Engine::defineField(qint32 job, const QString &name, const QString &content, qint32 type)
{
    if (!validJob(job))
        return ErrNoJob;
    return define(m_fields, name, content, type);
}

qint32 Engine::isVariableUsed(qint32 job, const QString &name)
{
    // Answers just during a print, because the names are gathered by compile(). A name counts as
    // used when it stands in any parsed expression, even one of an object that is disabled later.
    if (!validJob(job) || !m_printing)
        return 0;
    return m_usedNames.contains(name.toLower()) ? 1 : 0;
}

qint32 Engine::isFieldUsed(qint32 job, const QString &name)
{
    // Used names are kept in one set for variables and fields alike.
    return isVariableUsed(job, name);
}

bool Engine::compile(QString *error)
{
    // Turns the loaded layout into parsed objects. It stops at the first bad expression, with the
    // place in the message, so a mistake shows before any page is made.
    m_objects.clear();
    m_usedNames.clear();
    QStringList names;
    auto parse = [&](Expression &e, const QString &text, const QString &where) {
        QString why;
        if (!e.parse(text, &why)) {
            *error = QStringLiteral("%1: %2 (%3)").arg(where, why, text);
            return false;
        }
        names << e.names();
        // Names are checked against what is defined at this moment, so the caller must define
        // every name the layout uses before printStart.
        for (const QString &n : e.names()) {
            if (!m_variables.contains(n.toLower()) && !m_fields.contains(n.toLower())) {
                *error = QStringLiteral("%1: unbekannter Name '%2'").arg(where, n);
                return false;
            }
        }
        return true;
    };
    for (const LayoutObject &o : m_layout.objects) {
        auto c = std::make_shared<CompiledObject>();
        c->source = o;
        c->font = FontSpec::parse(o.font);
        const QString where = o.name.isEmpty() ? o.kind : o.name;
        if (!parse(c->condition, o.condition, where + QLatin1String(".Condition")))
            return false;
        // Text is parsed for these kinds alone; in another kind it cannot make the start fail.
        if (sameKind(o.kind, "Text") || sameKind(o.kind, "Field") || sameKind(o.kind, "Picture")) {
            if (!parse(c->text, o.text, where + QLatin1String(".Text")))
                return false;
        }
        if (c->isTable()) {
            int n = 0;
            for (const LayoutLine &l : o.lines) {
                ++n;
                auto line = std::make_unique<CompiledLine>();
                line->kind = l.kind;
                // A column without a font takes the line's, and a line without one takes the
                // table's.
                line->font = l.font.isEmpty() ? c->font : FontSpec::parse(l.font);
                // Lines and columns are counted from 1 in messages, as in
                // "Table.Zeile2.Spalte3.Text" for a table without a name.
                const QString lw = QStringLiteral("%1.Zeile%2").arg(where).arg(n);
                if (!parse(line->condition, l.condition, lw + QLatin1String(".Condition")))
                    return false;
                int k = 0;
                for (const LayoutColumn &col : l.columns) {
                    ++k;
                    CompiledLine::Column cc;
                    if (!parse(cc.text, col.text, QStringLiteral("%1.Spalte%2.Text").arg(lw).arg(k)))
                        return false;
                    cc.width = col.width;
                    cc.font = col.font.isEmpty() ? line->font : FontSpec::parse(col.font);
                    cc.align = col.align;
                    cc.frame = col.frame;
                    line->columns.push_back(std::move(cc));
                }
                c->lines.push_back(std::move(line));
            }
        }
        m_objects.append(c);
    }
    // Filled after everything has been parsed, so a failed compile leaves no used names behind.
    for (const QString &n : names)
        m_usedNames.insert(n.toLower(), true);
    return true;
}

qint32 Engine::printStart(qint32 job, qint32 kind, const QString &layout, qint32 mode, bool withBox, QWidget *owner,
                          const QString &title)
{
    m_exprError.clear();
    if (!validJob(job))
        return ErrNoJob;
    if (m_printing) {
        m_exprError = QStringLiteral("Es läuft bereits ein Druck.");
        return ErrGeneric;
    }
    // A start that fails keeps no export settings for the next one.
    struct ClearOnFailure {
        Engine *engine;
        ~ClearOnFailure()
        {
            if (!engine->m_printing)
                engine->m_exportParams.clear();
        }
    } clearOnFailure{this};
    // All checks from here to the export loop come before any state of the new print is set.
    if (!QFileInfo::exists(layout)) {
        m_exprError = QStringLiteral("Datei '%1' nicht gefunden").arg(layout);
        return ErrGeneric;
    }
    QString why;
    if (!m_layout.load(layout, &why)) {
        m_exprError = why;
        return ErrLayoutDamaged;
    }
    if (!compile(&why)) {
        m_exprError = why;
        return ErrExpression;
    }
    // Export targets: only PDF files are written, and only open ones.
    bool exportFile = false;
    for (auto it = m_exportParams.cbegin(); it != m_exportParams.cend(); ++it) {
        const QString file = it.value().value(QStringLiteral("export.file"));
        // Refused for every module, even one without a file: a caller who asked for encryption
        // must not get an open PDF.
        const bool encrypt = it.value().value(QStringLiteral("pdf.encryption.encryptfile")) == QLatin1String("1");
        if (encrypt) {
            m_exprError = QStringLiteral("Verschlüsselte PDF-Dateien werden nicht unterstützt.");
            return ErrExport;
        }
        if (file.isEmpty())
            continue;
        // Module and key names are stored in lower case by setExportParameter, which is why these
        // comparisons can be plain.
        if (it.key() != QLatin1String("pdf")) {
            m_exprError = QStringLiteral("Das Ausgabeformat %1 wird nicht unterstützt.").arg(it.key().toUpper());
            return ErrExport;
        }
        const QString target = joinPath(it.value().value(QStringLiteral("export.path")), file);
        // The folder is checked now, so that a wrong path fails the start and not the first
        // finished page.
        const QFileInfo folder(QFileInfo(target).absolutePath());
        if (!folder.isDir() || !folder.isWritable()) {
            m_exprError = QStringLiteral("In den Ordner %1 kann nicht geschrieben werden.").arg(folder.filePath());
            return ErrExport;
        }
        exportFile = true;
    }
    const bool preview = (mode & ModePreview) != 0;
    Q_UNUSED(exportFile);
    m_kind = kind;
    m_mode = mode;
    m_layoutPath = layout;
    // Options set before the start are dropped. The target, the copies and other print options
    // therefore have to be set after printStart.
    m_printOptions.clear();
    m_printOptionStrings.clear();
    m_printOptionStrings[2] = preview ? QStringLiteral("PRV") : QStringLiteral("PRN");
    // The wanted target may not be among the allowed formats, so it is fitted right after being
    // set.
    fitTarget();
    // Asking for the default printer loads the print system: only a print
    // that needs the name asks.
    m_printer.clear();
    m_printerKnown = false;
    m_copies = 1;
    m_aborted = false;
    m_abortCode = 0;
    // Two counts: m_pageNumber counts the pages made, m_shownPage is the number printed on them,
    // which printSetPageNumber can change.
    m_pageNumber = 0;
    m_shownPage = 0;
    m_nextShownPage.reset();
    m_pageOpen = false;
    m_anyPage = false;
    m_linesOnPage = 0;
    m_resume.reset();
    m_output.reset();
    m_owner = owner;
    m_title = title;
    m_printing = true;
    // An invalid timer makes the first pump() handle events at once instead of waiting 30 ms.
    m_pumpTimer.invalidate();
    if (withBox) {
        m_box = std::make_unique<ProgressBox>(owner, title);
        m_box->show();
    }
    return Ok;
}

qint32 Engine::printSetOption(qint32 job, qint32 option, qint32 value)
{
    if (!validJob(job))
        return ErrNoJob;
    // Copies below 1 are ignored and the count stays. The raw value is stored all the same, but
    // printGetOption answers option 0 from m_copies.
    if (option == 0 && value > 0)
        m_copies = value;
    m_printOptions[option] = value;
    return Ok;
}

qint32 Engine::printGetOption(qint32 job, qint32 option)
{
    if (!validJob(job))
        return ErrNoJob;
    // Option 1 reads as the count of pages made once there is one; before that it gives the stored
    // value.
    if (option == 1 && m_pageNumber > 0)
        return m_pageNumber;
    if (option == 0)
        return m_copies;
    return m_printOptions.value(option, 0);
}

qint32 Engine::printSetOptionString(qint32 job, qint32 option, const QString &value)
{
    if (!validJob(job))
        return ErrNoJob;
    m_printOptionStrings[option] = value;
    return Ok;
}

QString Engine::printGetOptionString(qint32 job, qint32 option)
{
    if (!validJob(job))
        return QString();
    return m_printOptionStrings.value(option);
}

qint32 Engine::printOptionsDialog(qint32 job, QWidget *owner, const QString &hint)
{
    if (!validJob(job) || !m_printing)
        return ErrNotPrinting;
    const QStringList allowed = allowedTargets();
    PrintChoice choice{m_printOptionStrings.value(2), printerName(), m_copies, allowed};
    if (!OutputService::instance().optionsDialog(owner, hint, choice))
        return 1;
    // A target outside the allowed ones is ignored and the earlier one stays.
    if (allowed.contains(choice.target.toUpper()))
        m_printOptionStrings[2] = choice.target.toUpper();
    m_printer = choice.printer;
    // Marks the name as settled, so printerName() does not replace it with the default.
    m_printerKnown = true;
    m_copies = qMax(1, choice.copies);
    return Ok;
}

qint32 Engine::printCopyPrinterConfiguration(qint32 job, const QString &file, qint32)
{
    if (!validJob(job))
        return ErrNoJob;
    QString why;
    // Written whole or not at all. Asking for printerName() here may load the print system.
    if (win::writeWholeFile(
            file, QStringLiteral("[Printer]\r\nName=%1\r\nCopies=%2\r\n").arg(printerName()).arg(m_copies).toUtf8(),
            &why))
        return Ok;
    m_exprError = cannotWrite(file, why);
    return ErrGeneric;
}

qint32 Engine::setExportParameter(qint32 job, const QString &module, const QString &key, const QString &value)
{
    if (!validJob(job))
        return 0;
    // Module and key are trimmed and put in lower case, so "PDF" with "Export.File" and "pdf" with
    // "export.file" name the same entry. Success is 1 and failure 0 here, unlike the other calls.
    m_exportParams[module.trimmed().toLower()][key.trimmed().toLower()] = value;
    return 1;
}

QString Engine::exportParameter(qint32 job, const QString &module, const QString &key)
{
    if (!validJob(job))
        return QString();
    return m_exportParams.value(module.trimmed().toLower()).value(key.trimmed().toLower());
}

qint32 Engine::printCheckTarget(qint32 job)
{
    if (!validJob(job) || !m_printing)
        return ErrNotPrinting;
    const QString target = m_printOptionStrings.value(2).trimmed().toUpper();
    // A printer is needed just for printing on paper; an empty target counts as that. Preview and
    // PDF pass on a machine without one.
    if ((target == QLatin1String("PRN") || target.isEmpty()) && OutputService::instance().printers().isEmpty()) {
        m_exprError = QStringLiteral("Kein Drucker vorhanden.");
        return ErrNoPrinter;
    }
    return Ok;
}

QString Engine::expressionError(qint32)
{
    return m_exprError;
}

bool Engine::pump()
{
    // Lets the progress box repaint and take a click on cancel. Without a box no events are
    // handled. The 30 ms limit keeps event handling from slowing down a print of many short lines.
    if (m_box) {
        if (!m_pumpTimer.isValid() || m_pumpTimer.elapsed() >= 30) {
            ui::EventPump::run();
            m_pumpTimer.restart();
        }
        // The code of an earlier failure is kept: a cancel after it does not replace it.
        if (m_box->cancelled() && !m_aborted) {
            m_aborted = true;
            m_abortCode = UserAbort;
        }
    }
    return !m_aborted;
}

qint32 Engine::abortResult()
{
    // A stop without a code of its own is reported as a cancel by the user.
    return m_abortCode ? m_abortCode : UserAbort;
}

const QString &Engine::printerName()
{
    if (!m_printerKnown) {
        m_printer = OutputService::instance().defaultPrinter();
        m_printerKnown = true;
    }
    return m_printer;
}

const Value *Engine::lookupVariableFirst(const QString &name) const
{
    // Used for objects outside tables; table lines ask lookupFieldFirst. The order matters when a
    // name is defined as both. The pointer leads into the hash and must not be kept across a new
    // definition.
    const QString k = name.toLower();
    auto v = m_variables.constFind(k);
    if (v != m_variables.cend())
        return &v->value;
    auto f = m_fields.constFind(k);
    return f != m_fields.cend() ? &f->value : nullptr;
}

const Value *Engine::lookupFieldFirst(const QString &name) const
{
    const QString k = name.toLower();
    auto f = m_fields.constFind(k);
    if (f != m_fields.cend())
        return &f->value;
    auto v = m_variables.constFind(k);
    return v != m_variables.cend() ? &v->value : nullptr;
}

void Engine::openPage()
{
    m_page = Page();
    m_page.size = m_layout.pageSize();
    // Numbers the page before anything is drawn on it. With 5 set by printSetPageNumber before the
    // third page, m_pageNumber becomes 3 and m_shownPage 5, and the page after that shows 6.
    ++m_pageNumber;
    m_shownPage = m_nextShownPage.value_or(m_shownPage + 1);
    // A number that was set counts for one page; the next goes on from it.
    m_nextShownPage.reset();
    // Every page carries its number, whatever layout reads it.
    const QString number = QString::number(m_shownPage);
    // Defined in both tables, so that "Seite" is found by objects and table lines alike. A
    // definition the caller made under this name is replaced on each page.
    define(m_variables, QStringLiteral("Seite"), number, TypeText);
    define(m_fields, QStringLiteral("Seite"), number, TypeText);
    m_pageOpen = true;
    m_anyPage = true;
    m_linesOnPage = 0;
    m_tableCursor = 0;
}

void Engine::drawObjects()
{
    const auto vars = [this](const QString &n) { return lookupVariableFirst(n); };
    for (const auto &o : m_objects) {
        if (!o->enabled)
            continue;
        // Conditions are evaluated anew on each page. The page number passed to the expressions is
        // the count of pages made, not the number shown.
        if (!o->condition.isEmpty() && !o->condition.eval(vars, m_pageNumber).truth())
            continue;
        const QRectF r(o->source.rect);
        const QString &kind = o->source.kind;
        if (o->isTable()) {
            // Of a table just the header lines are drawn here, and the cursor is left below them.
            // Data lines follow through printLine, and footer lines come in finishPage.
            m_tableCursor = tableTop(*o);
            QList<PageItem> items;
            m_tableCursor += layoutTableLines(QStringLiteral("Header"), m_tableCursor, true, &items);
            m_page.items << items;
            continue;
        }
        PageItem item;
        item.rect = r;
        item.color = o->font.color;
        if (sameKind(kind, "Line")) {
            item.kind = PageItem::Kind::Line;
            item.penWidth = o->source.penWidth;
            m_page.items.append(item);
        } else if (sameKind(kind, "Rectangle")) {
            item.kind = PageItem::Kind::Rect;
            item.penWidth = o->source.penWidth;
            m_page.items.append(item);
        } else if (sameKind(kind, "Picture")) {
            const QString file = o->text.eval(vars, m_pageNumber).toText().trimmed();
            // A missing or empty picture file draws no picture and does not stop the print. The
            // frame below is still drawn.
            if (!file.isEmpty() && QFileInfo(file).isFile()) {
                item.kind = PageItem::Kind::Picture;
                item.file = file;
                m_page.items.append(item);
            }
        } else {
            const Value v = o->text.eval(vars, m_pageNumber);
            // Text longer than its object is cut at the box, unlike in table cells, where the line
            // grows.
            item.clip = true;
            if (v.kind == Value::Kind::Rtf)
                layoutRich(item, v.text, o->font, r.width(), &m_richDocuments);
            else
                layoutText(item, v.toText(), o->font, r.width(), o->source.align);
            m_page.items.append(item);
        }
        // Rectangles and lines have already used the pen width for themselves.
        if (o->source.frame && !sameKind(kind, "Rectangle") && !sameKind(kind, "Line")) {
            PageItem frame;
            frame.kind = PageItem::Kind::Rect;
            frame.rect = r;
            frame.penWidth = o->source.penWidth;
            m_page.items.append(frame);
        }
    }
}

std::vector<Engine::LaidRow> Engine::layoutRows(const QString &kind)
{
    const auto fields = [this](const QString &n) { return lookupFieldFirst(n); };
    // Measures every table line of the kind whose condition holds, with the fields as they are
    // now, and places nothing. Callers add up the heights first and then decide where the rows go.
    std::vector<LaidRow> rows;
    for (const auto &o : m_objects) {
        if (!o->isTable() || !o->enabled)
            continue;
        const double left = o->source.rect.left();
        for (const auto &line : o->lines) {
            if (!sameKind(line->kind, kind.toLatin1().constData()))
                continue;
            if (!line->condition.isEmpty() && !line->condition.eval(fields, m_pageNumber).truth())
                continue;
            LaidRow row;
            row.cells.reserve(line->columns.size());
            double x = left;
            for (const auto &col : line->columns) {
                // A column of 20000 leaves 18800 for its content. The lower bound keeps text
                // layout possible in columns narrower than the padding: 1000 would leave -200 and
                // gets 100.
                const double inner = qMax(100.0, col.width - 2 * CellPadX);
                LaidCell cell;
                cell.x = x;
                cell.width = col.width;
                cell.frame = col.frame;
                PageItem &item = cell.content;
                item.rect = QRectF(x + CellPadX, 0, inner, 0);
                const Value v = col.text.eval(fields, m_pageNumber);
                double h = 0;
                if (v.kind == Value::Kind::Drawing) {
                    const QString file = v.text.trimmed();
                    // A picture gets a square up to 12 mm. The height is taken even when the file
                    // is missing, so the row is equally tall either way.
                    h = qMin(inner, PictureCellHeight);
                    if (!file.isEmpty() && QFileInfo(file).isFile()) {
                        item.kind = PageItem::Kind::Picture;
                        item.file = file;
                    } else {
                        item.kind = PageItem::Kind::Text;  // nothing to draw
                    }
                } else if (v.kind == Value::Kind::Rtf) {
                    h = layoutRich(item, v.text, col.font, inner, &m_richDocuments);
                } else {
                    h = layoutText(item, v.toText(), col.font, inner, col.align);
                }
                item.rect.setHeight(h);
                // Text wraps within its cell and the line is as tall as its
                // tallest cell: nothing to clip.
                item.clip = false;
                cell.height = h;
                // The row is as tall as its tallest cell plus 0.3 mm above and below.
                row.height = qMax(row.height, h + 2 * CellPadY);
                row.cells.push_back(std::move(cell));
                x += col.width;
            }
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

double Engine::placeRowPart(LaidRow &row, const QList<double> &from, const QList<double> &to,
                            const QList<double> &scales, double y, QList<PageItem> *items)
{
    double content = 0;
    // The tallest slice after scaling sets the height of this part, shared by every cell of the
    // row.
    for (size_t c = 0; c < row.cells.size(); ++c)
        content = qMax(content, (to[c] - from[c]) * scales[c]);
    for (size_t c = 0; c < row.cells.size(); ++c) {
        LaidCell &cell = row.cells[c];
        // A cell that fits completely is placed as it is; otherwise the slice between from and to
        // is cut out. A cell finished on an earlier page has an empty slice and gets no content,
        // just its frame.
        const bool whole = from[c] <= 0 && to[c] >= cell.height;
        if (to[c] > from[c] || whole) {
            PageItem part = whole ? cell.content : partOf(cell.content, from[c], to[c]);
            // A rich part shows the window of its document that its box is
            // tall; everything else fills the line (a picture is scaled into it).
            const bool window = part.kind == PageItem::Kind::Rich && !whole;
            // The box is given in unscaled units, so that it has the row's height once it is
            // scaled: content 9000 at scale 0.5 needs a box of 18000.
            part.rect.setHeight(window ? to[c] - from[c] : content / scales[c]);
            part.scale = scales[c];
            moveDown(part, y + CellPadY);
            items->append(std::move(part));
        }
        if (cell.frame) {
            PageItem frame;
            frame.kind = PageItem::Kind::Rect;
            // Frames take the full height of the part, so neighbouring cells end level on each
            // page.
            frame.rect = QRectF(cell.x, y, cell.width, content + 2 * CellPadY);
            frame.penWidth = 200;
            items->append(frame);
        }
    }
    return content + 2 * CellPadY;
}

double Engine::layoutTableLines(const QString &kind, double y, bool place, QList<PageItem> *items)
{
    std::vector<LaidRow> rows = layoutRows(kind);
    double total = 0;
    for (LaidRow &row : rows) {
        // With place false the lines are just measured and items may be null. Both ways return the
        // total height.
        if (place) {
            const QList<double> from(row.cells.size(), 0.0), scales(row.cells.size(), 1.0);
            QList<double> to;
            for (const LaidCell &cell : row.cells)
                to << cell.height;
            placeRowPart(row, from, to, scales, y + total, items);
        }
        total += row.height;
    }
    return total;
}

double Engine::placeLinePart(std::vector<LaidRow> &rows, Resume &resume, double limit, bool emptyPage,
                             QList<PageItem> *items)
{
    // Places rows from resume.row on, as far as limit allows, and returns the y below them. When
    // it stops early, resume tells the next call the row and, for each cell, how much is already
    // printed.
    double y = m_tableCursor;
    for (; resume.row < rows.size(); ++resume.row) {
        LaidRow &row = rows[resume.row];
        const qsizetype n = qsizetype(row.cells.size());
        // Fresh rows have no offsets, so missing entries are filled with 0, the start of the cell.
        QList<double> from = resume.offsets, to, scales(n, 1.0);
        from.resize(n, 0.0);
        double rest = 0;
        for (qsizetype c = 0; c < n; ++c) {
            from[c] = qBound(0.0, from[c], row.cells[c].height);
            to << row.cells[c].height;
            rest = qMax(rest, row.cells[c].height - from[c]);
        }
        // The whole rest of the row fits, so to keeps its default, the end of each cell.
        if (y + rest + 2 * CellPadY <= limit) {
            y += placeRowPart(row, from, to, scales, y, items);
            resume.offsets.clear();
            continue;
        }
        // Each cell is broken after the last of its lines that fits.
        const double space = limit - y - 2 * CellPadY;
        bool unbroken = false;
        for (qsizetype c = 0; c < n; ++c) {
            if (from[c] >= row.cells[c].height)
                continue;
            // The value -1 means that no break fits.
            double fits = -1;
            for (const double b : row.cells[c].breakOffsets())
                if (b > from[c] && b - from[c] <= space)
                    fits = b;
            to[c] = fits;
            unbroken = unbroken || fits < 0;
        }
        if (unbroken) {
            // A cell whose next line does not fit: the rest waits for the next
            // page, unless this page holds nothing else.
            if (y > m_tableCursor || !emptyPage) {
                // The whole row waits, even if other cells could go on, so that its cells stay
                // side by side on the next page.
                resume.offsets = from;
                return y;
            }
            // On a page of its own, what cannot be broken is scaled to fit.
            for (qsizetype c = 0; c < n; ++c) {
                if (to[c] >= 0 || from[c] >= row.cells[c].height)
                    continue;
                const QList<double> &breaks = row.cells[c].breakOffsets();
                const auto next = std::find_if(breaks.cbegin(), breaks.cend(), [&](double b) { return b > from[c]; });
                // The piece to shrink reaches to the next break, or to the end of the cell if
                // there is none. A picture 250000 tall with 200000 of space is scaled by 0.8. The
                // bound of 1 keeps the scale above zero.
                to[c] = next != breaks.cend() ? *next : row.cells[c].height;
                scales[c] = qMax(space, 1.0) / (to[c] - from[c]);
            }
        }
        for (qsizetype c = 0; c < n; ++c)
            if (from[c] >= row.cells[c].height)
                to[c] = from[c];
        y += placeRowPart(row, from, to, scales, y, items);
        // The row is finished when each of its cells is. If one has text left, the page is full,
        // and all offsets are kept for the next page.
        bool done = true;
        for (qsizetype c = 0; c < n; ++c)
            done = done && to[c] >= row.cells[c].height;
        if (!done) {
            resume.offsets = to;
            return y;
        }
        resume.offsets.clear();
    }
    return y;
}

// A table's lines stay within its rectangle and within the page's margins,
// on its first page as on every following one.
double Engine::tableTop(const CompiledObject &table) const
{
    return qMax<double>(table.source.rect.top(), m_layout.marginTop);
}

double Engine::tableBottom(const CompiledObject &table) const
{
    // Uses top + height, since QRect::bottom() is one less. With top 100000, height 150000 and an
    // A4 page with a 20000 margin, the smaller of 250000 and 277000 is taken.
    const double rectBottom = double(table.source.rect.top()) + table.source.rect.height();
    return qMin<double>(rectBottom, m_layout.pageSize().height() - m_layout.marginBottom);
}

double Engine::headerHeight() const
{
    return 0;
}

qint32 Engine::print(qint32 job)
{
    if (!validJob(job) || !m_printing)
        return ErrNotPrinting;
    if (m_resume)
        return lineUnfinished();
    if (!pump())
        return abortResult();
    // Outside lists one call makes one complete page, handed to the output at once. In a list the
    // new page stays open for printLine, and the next print, page turn or printEnd finishes it.
    if (m_kind != KindList) {
        openPage();
        drawObjects();
        finishPage();
        return m_aborted ? abortResult() : Ok;
    }
    if (m_pageOpen)
        finishPage();
    // Finishing the page may have failed in the output, so the state is checked again before a new
    // page is opened.
    if (m_aborted)
        return abortResult();
    openPage();
    drawObjects();
    return Ok;
}

qint32 Engine::printSetPageNumber(qint32 job, qint32 number)
{
    if (!validJob(job) || !m_printing)
        return ErrNotPrinting;
    // Takes effect with the next page opened; a page already open keeps its number.
    m_nextShownPage = number;
    return Ok;
}

qint32 Engine::lineUnfinished()
{
    // m_resume stays set until the print ends, so after a broken line print, printLine and
    // printFieldsEnd all fail with this code.
    m_exprError = QStringLiteral("Eine Zeile wurde nicht zu Ende gedruckt; der Druck geht nicht weiter, "
                                 "damit kein Text fehlt.");
    return ErrLineUnfinished;
}

bool Engine::turnPage(const NewPageHook &newPage)
{
    // The old page gets its footer before newPage runs, so the footer still sees the old values.
    if (m_pageOpen)
        finishPage();
    if (m_aborted || !pump())
        return false;
    openPage();
    // Called after the page number is defined and before the objects are drawn, so that values the
    // hook defines appear on the new page.
    if (newPage)
        newPage(m_shownPage);
    drawObjects();
    return true;
}

qint32 Engine::printLine(qint32 job, const NewPageHook &newPage, LinePages *pages)
{
    if (!validJob(job) || !m_printing)
        return ErrNotPrinting;
    // A line broken off earlier would be taken by this one: refused.
    if (m_resume)
        return lineUnfinished();
    if (!pump())
        return abortResult();
    // The first line of a print opens its page here if the caller has not done so through print().
    if (!m_pageOpen && !turnPage(newPage))
        return abortResult();
    LinePages where{m_shownPage, m_shownPage};
    const CompiledObject *table = nullptr;
    for (const auto &o : m_objects)
        if (o->isTable() && o->enabled)
            table = o.get();
    if (!table) {
        // A layout without an enabled table has nowhere to put the line. That is no error, and the
        // open page is reported.
        if (pages)
            *pages = where;
        return Ok;
    }
    const double bottom = tableBottom(*table);
    // Room for the footer is held back on each page, because finishPage draws it below the last
    // line without checking the space.
    const double footer = layoutTableLines(QStringLiteral("Footer"), 0, false, nullptr);
    const double limit = bottom - footer;
    // Laid out once for the whole line. Fields that newPage changes reach header and footer, but
    // not the rest of a line already begun.
    std::vector<LaidRow> rows = layoutRows(QStringLiteral("Data"));
    double height = 0;
    for (const LaidRow &row : rows)
        height += row.height;
    // A line that fits an empty page but not the space left goes there whole;
    // one taller than any page begins here.
    if (m_linesOnPage > 0 && m_tableCursor + height > limit) {
        const double emptyPageTop = tableTop(*table) + layoutTableLines(QStringLiteral("Header"), 0, false, nullptr);
        // With the table's top at 50000, an 8000 header and a limit of 250000, an empty page
        // offers 192000. A line of 30000 at 230000 goes to the next page, while one of 220000
        // starts right here and is broken.
        if (height <= limit - emptyPageTop) {
            if (!turnPage(newPage))
                return abortResult();
            where = {m_shownPage, m_shownPage};
        }
    }
    Resume resume;
    bool begun = false;
    for (;;) {
        QList<PageItem> items;
        // Read before placing, since m_linesOnPage is raised below. placeLinePart scales
        // unbreakable content just on an empty page.
        const bool emptyPage = m_linesOnPage == 0;
        const double end = placeLinePart(rows, resume, limit, emptyPage, &items);
        const bool done = resume.row >= rows.size();
        // On a page with other lines, a line none of which fits goes on the next.
        if (done || !items.isEmpty() || emptyPage) {
            if (!begun)
                where.first = m_shownPage;
            begun = true;
            m_page.items << items;
            m_tableCursor = end;
            // Each page counts the part of a line it holds, so a line over two pages counts once
            // on both.
            ++m_linesOnPage;
        }
        where.last = m_shownPage;
        if (done)
            break;
        if (emptyPage && items.isEmpty()) {
            // Nothing of the line fits an empty page: it would never end.
            m_resume = resume;
            m_exprError = QStringLiteral("Die Zeile passt auf keine Seite der Vorlage.");
            return ErrGeneric;
        }
        // Unfinished until the rest is placed: a stop in between leaves it so.
        m_resume = resume;
        if (!turnPage(newPage))
            return abortResult();
        m_resume.reset();
    }
    if (pages)
        *pages = where;
    return Ok;
}

qint32 Engine::printFieldsEnd(qint32 job)
{
    if (!validJob(job) || !m_printing)
        return ErrNotPrinting;
    // Prints nothing itself: it tells the caller whether all lines arrived complete.
    if (m_resume)
        return lineUnfinished();
    return m_aborted ? abortResult() : Ok;
}

qint32 Engine::printCheckLineFit(qint32 job)
{
    if (!validJob(job) || !m_printing)
        return 0;
    const CompiledObject *table = nullptr;
    for (const auto &o : m_objects)
        if (o->isTable() && o->enabled)
            table = o.get();
    if (!table)
        return 1;
    // Measures against the space now left and places nothing. The answer is 1 or 0, and a call
    // without a running print also gives 0.
    const double start = m_pageOpen ? m_tableCursor : tableTop(*table);
    const double h = layoutTableLines(QStringLiteral("Data"), start, false, nullptr);
    const double footer = layoutTableLines(QStringLiteral("Footer"), 0, false, nullptr);
    return start + h + footer <= tableBottom(*table) ? 1 : 0;
}

void Engine::finishPage()
{
    if (!m_pageOpen)
        return;
    QList<PageItem> items;
    // The footer follows directly below the last line, not at the bottom of the table.
    layoutTableLines(QStringLiteral("Footer"), m_tableCursor, true, &items);
    m_page.items << items;
    // Cleared before the output is tried, so a page whose output fails is not finished a second
    // time by printEnd.
    m_pageOpen = false;
    if (!ensureOutput())
        return;
    Output &out = *m_output;
    const QSizeF mm = QSizeF(m_page.size) / 1000.0;
    switch (out.target) {
    case Output::Target::Storage:
        // A failed write does not set m_aborted. Later pages are refused by ensureOutput, and
        // printEnd returns the error.
        if (!out.storage.append(m_page)) {
            out.failed = true;
            m_exprError = cannotWritePreview(out.storage.path(), out.storage.reason());
        }
        break;
    case Output::Target::Pdf:
    case Output::Target::Printer: {
        QPagedPaintDevice *device = out.pdf ? static_cast<QPagedPaintDevice *>(out.pdf.get())
                                            : static_cast<QPagedPaintDevice *>(out.printer.get());
        // Set before begin or newPage, because a paged device uses its page layout from the next
        // page started.
        setPageLayoutOf(*device, mm);
        if (!out.begun) {
            // begin() starts the first page itself, so newPage() is called just from the second
            // page on.
            if (!out.painter.begin(device)) {
                out.failed = true;
                m_aborted = true;
                m_abortCode = out.printer ? ErrNoPrinter : ErrExport;
                return;
            }
            out.begun = true;
        } else if (!device->newPage()) {
            out.failed = true;
        }
        // Saved and restored around each page, or the scaling of one page would be multiplied into
        // the next.
        out.painter.save();
        scaleToUnits(out.painter, device->logicalDpiX(), device->logicalDpiY());
        paintPage(out.painter, m_page);
        out.painter.restore();
        break;
    }
    }
    ++out.pages;
    m_page = Page();
}

bool Engine::ensureOutput()
{
    // The output is chosen once, so a target changed after the first finished page has no effect.
    // A failed output is kept too, which stops each further page from trying again or asking for a
    // file name again.
    if (m_output)
        return !m_output->failed;
    m_output = std::make_unique<Output>();
    Output &out = *m_output;
    const QString target = m_printOptionStrings.value(2).trimmed().toUpper();
    if (target == QLatin1String("PRV") || (target.isEmpty() && (m_mode & ModePreview))) {
        out.target = Output::Target::Storage;
        // The preview is named after the layout: "liste.lst" becomes "liste.LL", in the preview
        // folder or else beside the layout.
        const QString folder = m_previewFolder.isEmpty() ? QFileInfo(m_layoutPath).absolutePath() : m_previewFolder;
        const QString file = QDir(folder).filePath(QFileInfo(m_layoutPath).completeBaseName() + QLatin1String(".LL"));
        // Locked before it is opened, so that a preview of another running program is not
        // overwritten. lockSpool sets the message itself.
        if (!lockSpool(file)) {
            out.failed = true;
            m_aborted = true;
            m_abortCode = ErrExport;
            return false;
        }
        if (!out.storage.open(file)) {
            out.failed = true;
            m_aborted = true;
            m_abortCode = ErrExport;
            m_exprError = cannotWritePreview(file, out.storage.reason());
            return false;
        }
        return true;
    }
    if (target == QLatin1String("PDF")) {
        out.target = Output::Target::Pdf;
        QString file = exportParameter(m_job, QStringLiteral("PDF"), QStringLiteral("Export.File"));
        if (!file.isEmpty()) {
            file = joinPath(exportParameter(m_job, QStringLiteral("PDF"), QStringLiteral("Export.Path")), file);
        } else {
            ui::DialogRequest request;
            request.kind = ui::DialogKind::Save;
            request.title = QStringLiteral("PDF-Datei speichern");
            request.filter = QStringLiteral("PDF-Dateien|*.pdf");
            request.flags = ui::OfnOverwritePrompt | ui::OfnPathMustExist;
            request.owner = m_owner;
            const ui::DialogAnswer answer = ui::DialogService::instance().run(request);
            if (!answer.accepted || answer.fileNames.isEmpty()) {
                // Nothing is written: the print ends as cancelled.
                out.failed = true;
                m_aborted = true;
                m_abortCode = UserAbort;
                return false;
            }
            file = answer.fileNames.first();
        }
        // The file is put in place only when the whole PDF is written.
        out.pdfFile = std::make_unique<win::WholeFileWriter>(file);
        if (!out.pdfFile->open()) {
            out.failed = true;
            m_aborted = true;
            m_abortCode = ErrExport;
            m_exprError = cannotWrite(file, out.pdfFile->reason());
            return false;
        }
        // The writer paints into the open file, so it has to be gone before the file is committed;
        // closeOutput keeps to that order.
        out.pdf = std::make_unique<QPdfWriter>(out.pdfFile.get());
        out.pdf->setResolution(1200);
        out.pdf->setCreator(m_title);
        const QString docTitle = exportParameter(m_job, QStringLiteral("PDF"), QStringLiteral("PDF.Title"));
        out.pdf->setTitle(docTitle.isEmpty() ? QFileInfo(file).completeBaseName() : docTitle);
        return true;
    }
    if (target == QLatin1String("PRN") || target.isEmpty()) {
        out.target = Output::Target::Printer;
        out.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // An empty name leaves QPrinter with the printer it picked itself.
        if (const QString &name = printerName(); !name.isEmpty())
            out.printer->setPrinterName(name);
        out.printer->setCopyCount(m_copies);
        out.printer->setDocName(m_title);
        if (!out.printer->isValid()) {
            out.failed = true;
            m_aborted = true;
            m_abortCode = ErrNoPrinter;
            return false;
        }
        return true;
    }
    // Reached when the allowed formats name one the engine does not write, so the print stops at
    // its first finished page.
    out.failed = true;
    m_aborted = true;
    m_abortCode = ErrExport;
    m_exprError = QStringLiteral("Das Ausgabeformat %1 wird nicht unterstützt.").arg(target);
    return false;
}

bool Engine::closeOutput()
{
    if (!m_output)
        return true;
    Output &out = *m_output;
    bool written = true;
    // Ending the painter completes the document, so it comes before the writer is released and the
    // file committed.
    if (out.painter.isActive())
        out.painter.end();
    // A discarded or failed print leaves the older file as it was.
    if (out.target == Output::Target::Storage && out.failed) {
        // A print already marked as failed is dropped here and still returns true; false means
        // that the writing itself failed now. printEnd reads the failed mark before it calls this.
        out.storage.cancel();
    } else if (out.target == Output::Target::Storage && !out.storage.close()) {
        written = false;
        m_exprError = cannotWritePreview(out.storage.path(), out.storage.reason());
    }
    out.pdf.reset();
    if (out.pdfFile) {
        if (out.failed) {
            out.pdfFile->cancel();
        } else if (out.pages == 0) {
            out.pdfFile->cancel();
            written = false;
            m_exprError = noPage(out.pdfFile->path());
        } else if (!out.pdfFile->commit()) {
            written = false;
            m_exprError = cannotWrite(out.pdfFile->path(), out.pdfFile->reason());
        }
        out.pdfFile.reset();
    }
    out.printer.reset();
    return written;
}

qint32 Engine::printerInfo(qint32 job, QString &printer, QString &port)
{
    if (!validJob(job))
        return ErrNoJob;
    const QString target = m_printOptionStrings.value(2).toUpper();
    if (target == QLatin1String("PDF")) {
        printer = QStringLiteral("PDF-Datei");
        port = exportParameter(job, QStringLiteral("PDF"), QStringLiteral("Export.File"));
    } else {
        // Previews also report the printer's name, with "Vorschau" as the port. For paper the port
        // is empty.
        printer = printerName().isEmpty() ? OutputService::instance().defaultPrinter() : m_printer;
        port = target == QLatin1String("PRV") ? QStringLiteral("Vorschau") : QString();
    }
    return Ok;
}

qint32 Engine::setBoxText(qint32 job, const QString &text, qint32 percent)
{
    if (!validJob(job))
        return ErrNoJob;
    if (m_box)
        m_box->setText(text, percent);
    // A cancel noticed here is remembered in m_aborted and reported by the next print call, not by
    // this one.
    pump();
    return Ok;
}

qint32 Engine::enableObject(qint32 job, const QString &name, bool enable)
{
    if (!validJob(job))
        return ErrNoJob;
    // Works on the compiled objects, so it is called after printStart and lasts for that print. A
    // leading colon is dropped, and an empty name switches all objects and cannot fail.
    QString n = name.trimmed();
    if (n.startsWith(QLatin1Char(':')))
        n = n.mid(1);
    bool found = false;
    for (const auto &o : m_objects) {
        if (n.isEmpty() || o->source.name.compare(n, Qt::CaseInsensitive) == 0) {
            o->enabled = enable;
            found = true;
        }
    }
    return found || n.isEmpty() ? Ok : ErrObjectNotFound;
}

qint32 Engine::textCharsPrinted(qint32 job, const QString &)
{
    return validJob(job) ? 0 : ErrNoJob;
}

qint32 Engine::itemsPerPage(qint32 job)
{
    // Lines on the current page, parts of broken ones included; it starts again at 0 with each
    // page.
    return validJob(job) ? m_linesOnPage : ErrNoJob;
}

qint32 Engine::currentPage(qint32 job)
{
    return validJob(job) ? m_pageNumber : ErrNoJob;
}

qint32 Engine::printEnd(qint32 job, qint32 flags)
{
    if (!validJob(job) || !m_printing)
        return ErrNotPrinting;
    const bool discard = (flags & PrintEndDiscard) != 0;
    // Marking the output as failed makes closeOutput drop the file. With UserAbort as the code,
    // the discard is not counted as a failure below, and Ok is returned.
    if (discard && m_output) {
        m_output->failed = true;
        m_abortCode = UserAbort;
    }
    const bool outputCancelled = discard || (m_output && m_output->failed);
    if (!outputCancelled) {
        // Pages made so far still reach the output after a cancel.
        if (!m_anyPage && !m_aborted) {
            openPage();
            drawObjects();
        }
        if (m_pageOpen)
            finishPage();
    }
    m_pageOpen = false;
    // A file dialog the user cancelled marks the output as failed but is no error here, so it is
    // left out.
    bool failed = m_output && m_output->failed && m_abortCode != UserAbort;
    // Stopped before its first page, a print to a PDF file made none.
    if (!discard && !m_output && m_printOptionStrings.value(2).trimmed().toUpper() == QLatin1String("PDF")) {
        failed = true;
        m_exprError = noPage(joinPath(exportParameter(m_job, QStringLiteral("PDF"), QStringLiteral("Export.Path")),
                                      exportParameter(m_job, QStringLiteral("PDF"), QStringLiteral("Export.File"))));
    }
    // A file that could not be written whole fails the print, even when every
    // page was made.
    if (!closeOutput() && !failed) {
        failed = true;
        m_abortCode = ErrExport;
    }
    m_output.reset();
    m_box.reset();
    m_printing = false;
    m_resume.reset();
    // Cleared after the last page is finished, because ensureOutput may have read the file name
    // just then. Each print needs its export parameters set again.
    m_exportParams.clear();
    m_objects.clear();
    m_richDocuments.clear();
    return failed ? (m_abortCode ? m_abortCode : ErrExport) : Ok;
}

qint32 Engine::previewSetTempPath(qint32 job, const QString &folder)
{
    if (!validJob(job))
        return ErrNoJob;
    m_previewFolder = folder;
    // Once per folder: preview files left by a program that was killed.
    const QString canonical = QFileInfo(folder).absoluteFilePath();
    // The folder is remembered by its absolute path, so setting it again does not search it twice.
    if (!folder.isEmpty() && !m_sweptFolders.contains(canonical)) {
        m_sweptFolders << canonical;
        removeStaleSpools(folder);
    }
    return Ok;
}

namespace {
QString spoolLockOf(const QString &file)
{
    return file + QLatin1String(".lock");
}
}  // namespace

bool Engine::lockSpool(const QString &file)
{
    const QString path = QFileInfo(file).absoluteFilePath();
    // The engine already holds this lock, as when a layout is previewed twice. Locks outlast the
    // print, since the preview file is still shown after it, and are released by
    // previewDeleteFiles.
    if (m_spoolLocks.contains(path))
        return true;
    auto lock = std::make_shared<QLockFile>(spoolLockOf(path));
    // Only a lock whose program is gone is stale, never one that is old.
    lock->setStaleLockTime(0);
    // Does not wait. LockFailedError means that another holder has the lock; other errors mean
    // that the lock file could not be made.
    if (!lock->tryLock(0)) {
        m_exprError = lock->error() == QLockFile::LockFailedError
                          ? QStringLiteral("Die Vorschaudatei %1 gehört einem anderen laufenden Programm.").arg(path)
                          : cannotWritePreview(path, QStringLiteral("ihre Sperrdatei kann nicht angelegt werden"));
        return false;
    }
    m_spoolLocks.insert(path, std::move(lock));
    return true;
}

void Engine::removeStaleSpools(const QString &folder)
{
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.LL.lock")}, QDir::Files | QDir::Hidden)) {
        const QString lockPath = dir.filePath(name);
        QLockFile lock(lockPath);
        lock.setStaleLockTime(0);
        // Taken only when the program that held it is gone.
        if (!lock.tryLock(0))
            continue;
        // "liste.LL.lock" without its last five characters is the preview file. It is removed
        // while the lock is held, so no other program can begin to use it in between.
        QFile::remove(lockPath.chopped(int(strlen(".lock"))));
        lock.unlock();
    }
}

qint32 Engine::previewDisplay(qint32 job, const QString &name, const QString &folder, QWidget *owner)
{
    if (!validJob(job))
        return ErrNoJob;
    const QString file = QDir(folder).filePath(name + QLatin1String(".LL"));
    if (!QFileInfo::exists(file))
        return ErrGeneric;
    OutputService::instance().showPreview(owner, file, m_title);
    return Ok;
}

qint32 Engine::previewDeleteFiles(qint32 job, const QString &name, const QString &folder)
{
    if (!validJob(job))
        return ErrNoJob;
    const QString file = QDir(folder).filePath(name + QLatin1String(".LL"));
    // A file that is already gone counts as deleted. If removing it fails, the lock stays in
    // place.
    if (QFileInfo::exists(file) && !QFile::remove(file))
        return ErrGeneric;
    // The file is gone: its lock goes with it.
    m_spoolLocks.remove(QFileInfo(file).absoluteFilePath());
    return Ok;
}

qint32 Engine::storagePageCount(const QString &file)
{
    return report::storagePageCount(file);
}

qint32 Engine::storageAppend(const QString &target, const QString &source)
{
    // The target is read while the joined pages are gathered; it is replaced
    // only when they are written whole.
    StorageWriter w;
    if (!w.open(target)) {
        m_exprError = cannotWrite(target, w.reason());
        return ErrGeneric;
    }
    // The target's own pages come first, then those of the source. Both files must be readable, so
    // a target that does not exist is an error.
    for (const QString &file : {target, source}) {
        StorageReader r;
        if (!r.open(file))
            return ErrGeneric;
        Page p;
        while (r.next(p))
            w.append(p);
    }
    if (!w.close()) {
        m_exprError = cannotWrite(target, w.reason());
        return ErrGeneric;
    }
    return Ok;
}

qint32 Engine::storageConvert(const QString &source, const QString &target, const QString &options)
{
    if (!options.trimmed().toUpper().startsWith(QLatin1String("PDF")))
        return ErrExport;
    StorageReader r;
    if (!r.open(source))
        return ErrGeneric;
    // Declared before the writer and the painter, so that on an early return the painter goes
    // first and the file last. Without commit the target is not put in place.
    win::WholeFileWriter file(target);
    if (!file.open()) {
        m_exprError = cannotWrite(target, file.reason());
        return ErrExport;
    }
    QPdfWriter pdf(&file);
    pdf.setResolution(1200);
    QPainter painter;
    Page p;
    bool first = true;
    while (r.next(p)) {
        // Pages may differ in size, so each sets its own, in millimetres, before it is started.
        setPageLayoutOf(pdf, QSizeF(p.size) / 1000.0);
        if (first) {
            if (!painter.begin(&pdf))
                return ErrExport;
            first = false;
        } else {
            pdf.newPage();
        }
        painter.save();
        scaleToUnits(painter, pdf.logicalDpiX(), pdf.logicalDpiY());
        paintPage(painter, p);
        painter.restore();
    }
    // No page was read, so there is nothing to commit.
    if (first)
        return ErrGeneric;
    // The document must be completed before the file is put in place.
    painter.end();
    if (!file.commit()) {
        m_exprError = cannotWrite(target, file.reason());
        return ErrExport;
    }
    return Ok;
}

qint32 Engine::storagePrint(const QString &source, QWidget *)
{
    // Goes straight to the default printer without a dialog.
    if (OutputService::instance().printers().isEmpty())
        return ErrNoPrinter;
    StorageReader r;
    if (!r.open(source))
        return ErrGeneric;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(OutputService::instance().defaultPrinter());
    QPainter painter;
    Page p;
    bool first = true;
    while (r.next(p)) {
        setPageLayoutOf(printer, QSizeF(p.size) / 1000.0);
        if (first) {
            if (!painter.begin(&printer))
                return ErrNoPrinter;
            first = false;
        } else {
            printer.newPage();
        }
        painter.save();
        scaleToUnits(painter, printer.logicalDpiX(), printer.logicalDpiY());
        paintPage(painter, p);
        painter.restore();
    }
    // A file without pages leaves the painter unused and returns Ok, whereas storageConvert treats
    // it as an error.
    if (!first)
        painter.end();
    return Ok;
}

qint32 Engine::defineLayout(qint32 job, QWidget *owner, const QString &title, qint32 kind, const QString &path)
{
    if (!validJob(job))
        return ErrNoJob;
    // The designer gets the names defined so far, so the caller defines variables and fields
    // before this call. The result is the designer's own: 0 after a save, 1 when closed without
    // one.
    return runDesigner(owner, title, kind, path, variables(), fields());
}

ProgressBox *Engine::progressBox() const
{
    return m_box.get();
}

}  // namespace report
