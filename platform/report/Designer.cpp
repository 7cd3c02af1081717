#include "platform/report/Designer.h"

#include "platform/report/ReportTypes.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/MessageService.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace report {

namespace {

constexpr double ViewScale = 0.0018;  // scene units per 1/1000 mm: a landscape A4 page fits

QString typeWord(qint32 type)
{
    const qint32 base = type & ~TypeFooterFlag;
    if (base == TypeNumber)
        return QStringLiteral("Zahl");
    if (base == TypeBoolean)
        return QStringLiteral("logisch");
    if (base == TypeRtf)
        return QStringLiteral("RTF");
    if (base == TypeDrawing)
        return QStringLiteral("Bild");
    if (base == TypeDate)
        return QStringLiteral("Datum");
    return QStringLiteral("Text");
}

struct Paper {
    const char *name;
    int width, height;
};
const Paper papers[] = {{"A4", 210000, 297000}, {"A3", 297000, 420000}, {"A5", 148000, 210000}, {"Letter", 215900, 279400}};

QString lineText(const LayoutLine &l)
{
    QStringList cols;
    for (const LayoutColumn &c : l.columns)
        cols << QStringLiteral("%1=%2").arg(c.width).arg(c.text);
    return l.kind + QStringLiteral("; ") + l.condition + QStringLiteral("; ") + cols.join(QStringLiteral(" | "));
}

bool parseLineText(const QString &text, LayoutLine *line)
{
    const QStringList parts = text.split(QLatin1Char(';'));
    if (parts.size() < 3)
        return false;
    line->kind = parts[0].trimmed();
    line->condition = parts[1].trimmed();
    line->columns.clear();
    const QString rest = parts.mid(2).join(QLatin1Char(';'));
    for (const QString &col : rest.split(QLatin1Char('|'))) {
        const int eq = col.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        LayoutColumn c;
        c.width = col.left(eq).trimmed().toInt();
        c.text = col.mid(eq + 1).trimmed();
        if (c.width > 0)
            line->columns.append(c);
    }
    return true;
}

}  // namespace

Designer::Designer(QWidget *owner, const QString &title, const QString &path, const QList<Definition> &variables,
                   const QList<Definition> &fields)
    : QDialog(owner), m_path(path)
{
    setObjectName(QStringLiteral("Designer"));
    setWindowTitle(QStringLiteral("%1 - Formular %2").arg(title, QFileInfo(path).fileName()));
    m_prefix = QFileInfo(path).fileName().left(4);
    QString why;
    if (!m_layout.load(path, &why)) {
        m_layout = Layout();
        ui::MessageService::instance().show(
            QStringLiteral("Das Formular %1 kann nicht gelesen werden (%2). Es bleibt unverändert, solange es nicht gespeichert wird.")
                .arg(path, why),
            title, ui::Exclamation);
    }
    auto *main = new QHBoxLayout(this);
    m_scene = new QGraphicsScene(this);
    Seite = new QGraphicsView(m_scene, this);
    Seite->setObjectName(QStringLiteral("Seite"));
    Seite->setMinimumSize(420, 560);
    main->addWidget(Seite, 3);

    auto *side = new QVBoxLayout;
    auto *page = new QFormLayout;
    Beschreibung = new QLineEdit(m_layout.description, this);
    Beschreibung->setObjectName(QStringLiteral("Beschreibung"));
    Papier = new QComboBox(this);
    Papier->setObjectName(QStringLiteral("Papier"));
    for (const Paper &p : papers)
        Papier->addItem(QLatin1String(p.name));
    Ausrichtung = new QComboBox(this);
    Ausrichtung->setObjectName(QStringLiteral("Ausrichtung"));
    Ausrichtung->addItems({QStringLiteral("Hochformat"), QStringLiteral("Querformat")});
    page->addRow(QStringLiteral("Beschreibung:"), Beschreibung);
    page->addRow(QStringLiteral("Papier:"), Papier);
    page->addRow(QStringLiteral("Ausrichtung:"), Ausrichtung);
    side->addLayout(page);

    Objekte = new QListWidget(this);
    Objekte->setObjectName(QStringLiteral("Objekte"));
    Objekte->setMaximumHeight(140);
    side->addWidget(new QLabel(QStringLiteral("Objekte:"), this));
    side->addWidget(Objekte);
    auto *add = new QHBoxLayout;
    for (const char *kind : {"Text", "Feld", "Linie", "Rechteck", "Bild", "Tabelle"}) {
        auto *b = new QPushButton(QLatin1String(kind), this);
        b->setObjectName(QStringLiteral("Neu") + QLatin1String(kind));
        static const QHash<QString, QString> kinds = {{"Text", "Text"}, {"Feld", "Field"}, {"Linie", "Line"},
                                                      {"Rechteck", "Rectangle"}, {"Bild", "Picture"}, {"Tabelle", "Table"}};
        const QString k = kinds.value(QLatin1String(kind));
        connect(b, &QPushButton::clicked, this, [this, k] { addObject(k); });
        add->addWidget(b);
    }
    side->addLayout(add);
    auto *del = new QPushButton(QStringLiteral("Objekt löschen"), this);
    del->setObjectName(QStringLiteral("Loeschen"));
    connect(del, &QPushButton::clicked, this, &Designer::deleteSelected);
    side->addWidget(del);

    auto *props = new QFormLayout;
    auto spin = [this](const char *name) {
        auto *s = new QDoubleSpinBox(this);
        s->setObjectName(QLatin1String(name));
        s->setRange(0, 1000);
        s->setDecimals(1);
        s->setSuffix(QStringLiteral(" mm"));
        return s;
    };
    PosX = spin("PosX");
    PosY = spin("PosY");
    Breite = spin("Breite");
    Hoehe = spin("Hoehe");
    Ausdruck = new QLineEdit(this);
    Ausdruck->setObjectName(QStringLiteral("Ausdruck"));
    Bedingung = new QLineEdit(this);
    Bedingung->setObjectName(QStringLiteral("Bedingung"));
    Tabellenzeilen = new QPlainTextEdit(this);
    Tabellenzeilen->setObjectName(QStringLiteral("Tabellenzeilen"));
    Tabellenzeilen->setMaximumHeight(80);
    Tabellenzeilen->setToolTip(QStringLiteral("Je Zeile: Art; Bedingung; Breite=Ausdruck | Breite=Ausdruck"));
    props->addRow(QStringLiteral("X:"), PosX);
    props->addRow(QStringLiteral("Y:"), PosY);
    props->addRow(QStringLiteral("Breite:"), Breite);
    props->addRow(QStringLiteral("Höhe:"), Hoehe);
    props->addRow(QStringLiteral("Inhalt:"), Ausdruck);
    props->addRow(QStringLiteral("Bedingung:"), Bedingung);
    props->addRow(QStringLiteral("Tabellenzeilen:"), Tabellenzeilen);
    side->addLayout(props);

    Namen = new QTreeWidget(this);
    Namen->setObjectName(QStringLiteral("Namen"));
    Namen->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Art"), QStringLiteral("Typ"), QStringLiteral("Beispiel")});
    for (const Definition &d : variables)
        new QTreeWidgetItem(Namen, {d.name, QStringLiteral("Variable"), typeWord(d.type), d.content.left(40)});
    for (const Definition &d : fields)
        new QTreeWidgetItem(Namen, {d.name, QStringLiteral("Feld"), typeWord(d.type), d.content.left(40)});
    Namen->sortItems(0, Qt::AscendingOrder);
    Namen->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(Namen, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        QString n = item->text(0);
        if (n.contains(QRegularExpression(QStringLiteral("[^\\w.]"))))
            n = QLatin1Char('[') + n + QLatin1Char(']');
        Ausdruck->insert(Ausdruck->text().isEmpty() ? n : QStringLiteral(" + ") + n);
    });
    side->addWidget(new QLabel(QStringLiteral("Variablen und Felder:"), this));
    side->addWidget(Namen, 1);

    auto *buttons = new QHBoxLayout;
    Speichern = new QPushButton(QStringLiteral("Speichern"), this);
    Speichern->setObjectName(QStringLiteral("Speichern"));
    SpeichernUnter = new QPushButton(QStringLiteral("Speichern unter"), this);
    SpeichernUnter->setObjectName(QStringLiteral("SpeichernUnter"));
    auto *close = new QPushButton(QStringLiteral("Schließen"), this);
    close->setObjectName(QStringLiteral("Schliessen"));
    buttons->addWidget(Speichern);
    buttons->addWidget(SpeichernUnter);
    buttons->addStretch();
    buttons->addWidget(close);
    side->addLayout(buttons);
    main->addLayout(side, 2);
    connect(Speichern, &QPushButton::clicked, this, [this] { save(); });
    connect(SpeichernUnter, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("Speichern unter"),
                                                   QStringLiteral("Name (beginnt mit %1):").arg(m_prefix),
                                                   QLineEdit::Normal, QFileInfo(m_path).fileName(), &ok);
        if (ok)
            saveAs(name);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(Objekte, &QListWidget::currentRowChanged, this, [this] { showSelected(); });
    for (QDoubleSpinBox *s : {PosX, PosY, Breite, Hoehe})
        connect(s, &QDoubleSpinBox::valueChanged, this, [this] { takeEdits(); });
    connect(Ausdruck, &QLineEdit::textEdited, this, [this] { takeEdits(); });
    connect(Bedingung, &QLineEdit::textEdited, this, [this] { takeEdits(); });
    connect(Tabellenzeilen, &QPlainTextEdit::textChanged, this, [this] { takeEdits(); });
    connect(Beschreibung, &QLineEdit::textEdited, this, [this](const QString &t) {
        m_layout.description = t;
        m_changed = true;
    });
    auto pageChanged = [this] {
        if (m_loading)
            return;
        const Paper &p = papers[qMax(0, Papier->currentIndex())];
        m_layout.xSize = p.width;
        m_layout.ySize = p.height;
        m_layout.orientation = Ausrichtung->currentIndex() == 1 ? 2 : 1;
        m_changed = true;
        refresh();
    };
    m_loading = true;
    for (int i = 0; i < int(std::size(papers)); ++i)
        if (qMin(m_layout.xSize, m_layout.ySize) == qMin(papers[i].width, papers[i].height)
            && qMax(m_layout.xSize, m_layout.ySize) == qMax(papers[i].width, papers[i].height))
            Papier->setCurrentIndex(i);
    Ausrichtung->setCurrentIndex(m_layout.orientation == 2 ? 1 : 0);
    m_loading = false;
    connect(Papier, &QComboBox::currentIndexChanged, this, pageChanged);
    connect(Ausrichtung, &QComboBox::currentIndexChanged, this, pageChanged);
    refresh();
    resize(1100, 720);
}

void Designer::refresh()
{
    m_scene->clear();
    const QSize page = m_layout.pageSize();
    m_scene->addRect(0, 0, page.width() * ViewScale, page.height() * ViewScale, QPen(Qt::gray), QBrush(Qt::white));
    const int current = Objekte->currentRow();
    Objekte->blockSignals(true);
    Objekte->clear();
    for (int i = 0; i < m_layout.objects.size(); ++i) {
        const LayoutObject &o = m_layout.objects[i];
        Objekte->addItem(QStringLiteral("%1 %2").arg(o.kind, o.name));
        const QRectF r(o.rect.left() * ViewScale, o.rect.top() * ViewScale, o.rect.width() * ViewScale,
                       o.rect.height() * ViewScale);
        auto *item = m_scene->addRect(r, QPen(i == current ? Qt::blue : Qt::darkGray));
        auto *text = new QGraphicsSimpleTextItem(o.kind == QLatin1String("Table") ? QStringLiteral("Tabelle") : o.text, item);
        QFont f = text->font();
        f.setPointSizeF(6);
        text->setFont(f);
        text->setPos(r.topLeft());
    }
    Objekte->setCurrentRow(qMin(current, Objekte->count() - 1));
    Objekte->blockSignals(false);
}

int Designer::selectedIndex() const
{
    return Objekte->currentRow();
}

void Designer::select(int index)
{
    Objekte->setCurrentRow(index);
}

void Designer::showSelected()
{
    const int i = selectedIndex();
    m_loading = true;
    if (i >= 0 && i < m_layout.objects.size()) {
        const LayoutObject &o = m_layout.objects[i];
        PosX->setValue(o.rect.left() / 1000.0);
        PosY->setValue(o.rect.top() / 1000.0);
        Breite->setValue(o.rect.width() / 1000.0);
        Hoehe->setValue(o.rect.height() / 1000.0);
        Ausdruck->setText(o.text);
        Bedingung->setText(o.condition);
        QStringList lines;
        for (const LayoutLine &l : o.lines)
            lines << lineText(l);
        Tabellenzeilen->setPlainText(lines.join(QLatin1Char('\n')));
        Tabellenzeilen->setEnabled(o.kind == QLatin1String("Table"));
    }
    m_loading = false;
    refresh();
}

void Designer::takeEdits()
{
    const int i = selectedIndex();
    if (m_loading || i < 0 || i >= m_layout.objects.size())
        return;
    LayoutObject &o = m_layout.objects[i];
    o.rect = QRect(qRound(PosX->value() * 1000), qRound(PosY->value() * 1000), qRound(Breite->value() * 1000),
                   qRound(Hoehe->value() * 1000));
    o.text = Ausdruck->text();
    o.condition = Bedingung->text();
    if (o.kind == QLatin1String("Table")) {
        QList<LayoutLine> lines;
        for (const QString &t : Tabellenzeilen->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            LayoutLine l;
            if (parseLineText(t, &l))
                lines.append(l);
        }
        o.lines = lines;
    }
    m_changed = true;
    refresh();
}

void Designer::addObject(const QString &kind)
{
    LayoutObject o;
    o.kind = kind == QLatin1String("Field") ? QStringLiteral("Text") : kind;
    o.name = QStringLiteral("%1%2").arg(kind).arg(m_layout.objects.size() + 1);
    o.rect = QRect(m_layout.marginLeft, m_layout.marginTop + 10000 * (m_layout.objects.size() % 20), 60000, 8000);
    if (kind == QLatin1String("Text"))
        o.text = QStringLiteral("\"Text\"");
    if (kind == QLatin1String("Table")) {
        o.rect = QRect(m_layout.marginLeft, 40000, 180000, 200000);
        LayoutLine l;
        l.columns.append(LayoutColumn{QStringLiteral("\"\""), 60000, QString(), AlignLeft, false});
        o.lines.append(l);
    }
    if (kind == QLatin1String("Line"))
        o.rect.setHeight(0);
    m_layout.objects.append(o);
    m_changed = true;
    refresh();
    select(m_layout.objects.size() - 1);
}

void Designer::deleteSelected()
{
    const int i = selectedIndex();
    if (i < 0 || i >= m_layout.objects.size())
        return;
    m_layout.objects.removeAt(i);
    m_changed = true;
    refresh();
    select(qMin(i, m_layout.objects.size() - 1));
}

void Designer::moveSelected(int x, int y)
{
    const int i = selectedIndex();
    if (i < 0 || i >= m_layout.objects.size())
        return;
    m_layout.objects[i].rect.moveTo(x, y);
    m_changed = true;
    showSelected();
}

void Designer::resizeSelected(int width, int height)
{
    const int i = selectedIndex();
    if (i < 0 || i >= m_layout.objects.size())
        return;
    m_layout.objects[i].rect.setSize(QSize(width, height));
    m_changed = true;
    showSelected();
}

void Designer::setSelectedText(const QString &expression)
{
    const int i = selectedIndex();
    if (i < 0 || i >= m_layout.objects.size())
        return;
    m_layout.objects[i].text = expression;
    m_changed = true;
    showSelected();
}

void Designer::setSelectedCondition(const QString &condition)
{
    const int i = selectedIndex();
    if (i < 0 || i >= m_layout.objects.size())
        return;
    m_layout.objects[i].condition = condition;
    m_changed = true;
    showSelected();
}

void Designer::setSelectedTableLines(const QString &text)
{
    const int i = selectedIndex();
    if (i < 0 || i >= m_layout.objects.size() || m_layout.objects[i].kind != QLatin1String("Table"))
        return;
    Tabellenzeilen->setPlainText(text);
}

bool Designer::writeTo(const QString &path)
{
    const QFileInfo info(path);
    // A file without write permission for its owner is read-only, for every user.
    if (info.exists() && (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner))) {
        ui::MessageService::instance().show(
            QStringLiteral("Das Formular %1 ist schreibgeschützt und wird nicht gespeichert.").arg(path), windowTitle(),
            ui::Exclamation);
        return false;
    }
    QString why;
    if (!m_layout.save(path, &why)) {
        ui::MessageService::instance().show(QStringLiteral("Das Formular %1 kann nicht gespeichert werden: %2").arg(path, why),
                                            windowTitle(), ui::Exclamation);
        return false;
    }
    writeSketch(m_layout, path);
    m_changed = false;
    return true;
}

bool Designer::save()
{
    if (!writeTo(m_path))
        return false;
    setResult(0);
    return true;
}

bool Designer::saveAs(const QString &nameIn)
{
    const QString name = nameIn.trimmed();
    // Only a plain name in the layout's folder, beginning with its short code.
    const bool plain = !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
                       && name != QLatin1String(".") && name != QLatin1String("..");
    if (!plain || !name.startsWith(m_prefix, Qt::CaseInsensitive)
        || name.right(4).compare(QFileInfo(m_path).fileName().right(4), Qt::CaseInsensitive) != 0) {
        ui::MessageService::instance().show(
            QStringLiteral("Der Name muss mit %1 beginnen, mit %2 enden und darf keinen Ordner enthalten.")
                .arg(m_prefix, QFileInfo(m_path).fileName().right(4)),
            windowTitle(), ui::Exclamation);
        return false;
    }
    const QString path = QFileInfo(m_path).absoluteDir().filePath(name);
    if (!writeTo(path))
        return false;
    m_path = path;
    return true;
}

bool writeSketch(const Layout &layout, const QString &layoutPath)
{
    const QSize page = layout.pageSize();
    const double scale = 400.0 / qMax(page.width(), page.height());
    QImage image(qMax(1, int(page.width() * scale)), qMax(1, int(page.height() * scale)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    Page p;
    p.size = page;
    for (const LayoutObject &o : layout.objects) {
        PageItem item;
        item.rect = QRectF(o.rect);
        if (o.kind == QLatin1String("Line")) {
            item.kind = PageItem::Kind::Line;
        } else if (o.kind == QLatin1String("Rectangle") || o.kind == QLatin1String("Table") || o.kind == QLatin1String("Picture")) {
            item.kind = PageItem::Kind::Rect;
        } else {
            item.clip = true;
            layoutText(item, o.text, FontSpec::parse(o.font), item.rect.width(), o.align);
        }
        p.items.append(item);
        if (o.kind == QLatin1String("Table")) {
            double x = o.rect.left();
            for (const LayoutLine &l : o.lines.mid(0, 2))
                for (const LayoutColumn &c : l.columns) {
                    PageItem cell;
                    cell.rect = QRectF(x, o.rect.top() + (l.kind == QLatin1String("Header") ? 0 : 6000), c.width, 5000);
                    cell.clip = true;
                    layoutText(cell, c.text, FontSpec::parse(c.font), c.width, c.align);
                    p.items.append(cell);
                    x += c.width;
                }
        }
    }
    paintPage(painter, p);
    painter.end();
    const QString sketch = layoutPath.left(layoutPath.size() - 1) + QLatin1Char('V');
    return image.save(sketch, "PNG");
}

qint32 runDesigner(QWidget *owner, const QString &title, qint32, const QString &path, const QList<Definition> &variables,
                   const QList<Definition> &fields)
{
    if (!QFileInfo(path).isFile())
        return ErrGeneric;
    Designer designer(owner, title, path, variables, fields);
    designer.exec();
    return designer.changed() ? 1 : 0;
}

}  // namespace report
