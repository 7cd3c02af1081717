/*
 * Ties a symbol's code to the picture file of the same name and shows that picture on the card.
 * CheckPicture looks the files up when a record is shown, when the code field loses the focus
 * during editing and when a free picture is taken; CheckInput refuses a code without a file. The
 * search button lists the pictures no symbol uses, and the chosen name comes back through a hidden
 * option button or, for a single name, directly. The list object in m_seek must live until
 * takeFreePicture has read the name from it.
 */
#include "catalogs/Symbol.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include "catalogs/KatalogUse.h"
#include "catalogs/SymbolFiles.h"
#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/SeekCls.h"
#include "platform/ui/HiddenControls.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Strings.h"
#include "util/LanguageBas.h"
#include "util/VBToolsForms.h"

namespace {

constexpr qint16 Symbols = 200;

CatalogueForm::Settings symbolSettings()
{
    CatalogueForm::Settings s;
    s.formName = QStringLiteral("Symbol");
    s.tableNr = Symbols;
    s.cardHeight = 4080;
    s.cardWidth = 7290;
    return s;
}

}  // namespace

Symbol::Symbol(QWidget *owner, qint16) : CatalogueForm(owner, symbolSettings())
{
    QGridLayout *card = cardLayout();
    SearchImage = new QPushButton(QStringLiteral("..."), StammFrame);
    SearchImage->setObjectName(QStringLiteral("SearchImage"));
    SearchImage->setFixedWidth(28);
    card->addWidget(SearchImage, 0, 2);
    // The name runs under the picture too: beside it a name like
    // "Schutzhandschuhe (ohne Bild)" would be cut.
    card->removeWidget(BezeichLab);
    card->removeWidget(Bezeich);
    card->addWidget(BezeichLab, 2, 0);
    card->addWidget(Bezeich, 2, 1, 1, 3);
    // One mark under the other: side by side they would crowd the picture out.
    auto *marks = new QVBoxLayout;
    WMFCHK = new QLabel(QStringLiteral("WMF vorhanden"), StammFrame);
    WMFCHK->setObjectName(QStringLiteral("WMFCHK"));
    JPGCHK = new QLabel(QStringLiteral("JPEG vorhanden"), StammFrame);
    JPGCHK->setObjectName(QStringLiteral("JPGCHK"));
    marks->addWidget(WMFCHK);
    marks->addWidget(JPGCHK);
    card->addLayout(marks, 1, 1, 1, 2);
    // Both marks stay hidden until CheckPicture finds the files they stand for.
    WMFCHK->hide();
    JPGCHK->hide();
    Picture1 = new QLabel(StammFrame);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFixedSize(137, 139);  // about 2055 x 2085 twips
    Picture1->setAlignment(Qt::AlignCenter);
    // Wrapping is for the message CheckPicture puts here when there is no picture.
    Picture1->setWordWrap(true);
    Picture1->setStyleSheet(QStringLiteral("background: white; border: 1px solid #a0a0a0; color: #808080;"));
    Picture1->installEventFilter(this);
    card->addWidget(Picture1, 0, 3, 2, 1);
    SymCallBack = new ui::HiddenOptionButton(this, QStringLiteral("SymCallBack"));
    SymCallBack->hide();
    connect(SearchImage, &QPushButton::clicked, this, [this] { ShowFreePictures(); });
    SymCallBack->onClick(this, [this] { takeFreePicture(); });
    // Leaving the code while editing checks its picture.
    Code->installEventFilter(this);
}

bool Symbol::eventFilter(QObject *watched, QEvent *event)
{
    // The base filter runs first and its answer is returned unchanged: the double click and the
    // loss of focus are only watched here, not swallowed.
    const bool result = CatalogueForm::eventFilter(watched, event);
    if (watched == Picture1 && event->type() == QEvent::MouseButtonDblClick)
        CopyToClipboard();
    else if (watched == Code && event->type() == QEvent::FocusOut && state() == 1)
        CheckPicture(Code->text());
    return result;
}

void Symbol::CheckPicture(const QString &code)
{
    // Each mark tells whether its file exists, but only one picture is shown: the metafile if it
    // can be drawn, otherwise the JPEG.
    WMFCHK->hide();
    JPGCHK->hide();
    const QString wmf = SymbolFiles::Find(code, QStringLiteral("wmf"));
    const QString jpg = SymbolFiles::Find(code, QStringLiteral("jpg"));
    QPixmap picture;
    if (!wmf.isEmpty()) {
        picture = SymbolFiles::PictureOfFile(wmf, Picture1->size());
        WMFCHK->show();
    }
    if (!jpg.isEmpty()) {
        JPGCHK->show();
        // Still null when there is no metafile or when it could not be drawn.
        if (picture.isNull())
            picture = SymbolFiles::PictureOfFile(jpg, Picture1->size());
    }
    // A QLabel holds either a text or a pixmap, and setting one drops the other, so the picture of
    // the previous code does not stay behind.
    if (picture.isNull())
        Picture1->setText(QStringLiteral("Keine Grafik vorhanden"));
    else
        Picture1->setPixmap(picture);
}

void Symbol::CopyToClipboard()
{
    QClipboard *clipboard = QApplication::clipboard();
    // Cleared before any check, so without a shown record the clipboard ends up empty instead of
    // keeping older content.
    clipboard->clear();
    if (!m_rs || !m_recordShown)
        return;
    // Takes the stored code of the record, not what may just have been typed into the field.
    const QString code = DBTOOLS::NoNull(m_rs->value(QStringLiteral("SYM_CODE"))).toString();
    const QString wmf = SymbolFiles::Find(code, QStringLiteral("wmf"));
    const QString jpg = SymbolFiles::Find(code, QStringLiteral("jpg"));
    // A metafile that shows nothing gives way to the JPEG, as on the form.
    QPixmap picture = SymbolFiles::PictureOfFile(wmf, QSize(512, 512));
    const bool wmfShows = !picture.isNull();
    if (!wmfShows)
        picture = SymbolFiles::PictureOfFile(jpg, QSize(512, 512));
    auto *data = new QMimeData;
    if (!picture.isNull())
        data->setImageData(picture.toImage());
    // The metafile's own bytes go along beside the drawn image, for programs that can take the
    // format, but only when it could be drawn. At most 8 MB are read.
    if (wmfShows) {
        QFile f(wmf);
        if (f.open(QIODevice::ReadOnly))
            data->setData(QStringLiteral("image/x-wmf"), f.read(8 * 1024 * 1024));
    }
    if (data->formats().isEmpty()) {
        // The clipboard takes ownership only with setMimeData, so on this way out the object has
        // to be deleted here.
        delete data;
        return;
    }
    clipboard->setMimeData(data);
}

QStringList Symbol::FreePictures(const QStringList &folderFiles, const QStringList &codes)
{
    // The codes of the symbols and the names listed so far, in one set.
    QSet<QString> taken;
    // With the code "a1 " and the files A1.wmf, b2.wmf and B2.jpg the result is just B2: A1 is
    // taken by the code, and the second B2 by the first.
    taken.reserve(codes.size() + folderFiles.size());
    for (const QString &code : codes)
        taken.insert(vb::UCase(code.trimmed()));
    QStringList names;
    for (const QString &file : folderFiles) {
        const QStringView ending = QStringView(file).right(4);
        if (file.size() < 4 || (ending.compare(u".wmf", Qt::CaseInsensitive) != 0 &&
                                ending.compare(u".jpg", Qt::CaseInsensitive) != 0))
            continue;
        const QString name = vb::UCase(file.left(file.size() - 4));
        // The set grows only if the name was neither a code nor listed before, so one insertion
        // answers both questions.
        const qsizetype before = taken.size();
        taken.insert(name);
        if (taken.size() != before)
            names << name;
    }
    return names;
}

void Symbol::ShowFreePictures()
{
    QStringList codes;
    DBTOOLS::RecordsetPtr rs;
    // The table's physical name depends on the installation.
    if (DBTOOLS::OpenRS(rs, QStringLiteral("SELECT SYM_Code FROM ") + DBTOOLS::GetTabName(200), db::dbOpenSnapshot,
                        DBTOOLS::PassThroughMode() + 256) &&
        rs) {
        if (rs->recordCount() > 0) {
            for (rs->moveFirst(); !rs->eof(); rs->moveNext())
                codes << DBTOOLS::NoNull(rs->value(0)).toString();
        }
        rs->close();
    }
    // File1: a plain listing of the symbol folder, files only.
    const QString folder = SymbolFiles::Folder();
    const QStringList File1 =
        folder.isEmpty() ? QStringList() : QDir(folder).entryList(QDir::Files | QDir::NoSymLinks, QDir::Unsorted);
    const QStringList names = FreePictures(File1, codes);
    QString rows;
    // Rows end with "\r". The file name is column 1, the one titled below and read back by
    // takeFreePicture.
    for (const QString &name : names)
        rows += name + QStringLiteral("\t\t\r");
    // An earlier list is unloaded before its object is replaced.
    if (m_seek)
        m_seek->SeekUnload(false);
    m_seek = std::make_unique<SeekCls>();
    // Reset before the list opens, because the call-back can already come while SeekTabShow is
    // running.
    m_freeTaken = false;
    // The form may be destroyed while the list is shown. The pointer then turns null, and no
    // member may be touched after the call.
    QPointer<Symbol> self(this);
    SeekCls *list = m_seek.get();
    list->setSeekColTitle(1, QStringLiteral("Grafikdatei"));
    list->SeekTabShow(this, SymCallBack, QStringLiteral("90|0"), true, rows, names.size(), true);
    // A single free name comes back without a window and without the call-back.
    if (self && !m_freeTaken && names.size() == 1)
        takeFreePicture();
}

void Symbol::takeFreePicture()
{
    // Set before any return, so that ShowFreePictures does not take the name a second time, even
    // when this call ended without one.
    m_freeTaken = true;
    if (!m_seek)
        return;
    const QString name = m_seek->SeekTabGetItem(1).toString();
    if (name.isEmpty())
        return;
    Code->setText(name);
    SetFormMode();
    // Setting the text from code moves no focus, so eventFilter would not check the new picture.
    CheckPicture(name);
}

void Symbol::ClearStammCard()
{
    CatalogueForm::ClearStammCard();
    // Removes a picture as well as the message that stands in its place.
    Picture1->clear();
    WMFCHK->hide();
    JPGCHK->hide();
}

void Symbol::DisableStammFields()
{
    CatalogueForm::DisableStammFields();
    SearchImage->setEnabled(false);
}

void Symbol::EnableStammFields()
{
    CatalogueForm::EnableStammFields();
    SearchImage->setEnabled(true);
}

void Symbol::ShowStammRecord()
{
    CatalogueForm::ShowStammRecord();
    CheckPicture(DBTOOLS::NoNull(m_rs->value(QStringLiteral("SYM_CODE"))).toString());
    // Opens the picture button too, which only this class enables and disables.
    EnableStammFields();
}

bool Symbol::CheckInput()
{
    // If the base check fails, the picture is not looked for and its message does not appear.
    if (!CatalogueForm::CheckInput())
        return false;
    const QString code = Code->text();
    // One of the two files is enough. Find also returns nothing for a code that cannot be a file
    // name, so such a code is refused with the same message.
    if (SymbolFiles::Find(code, QStringLiteral("wmf")).isEmpty() && SymbolFiles::Find(code, QStringLiteral("jpg")).isEmpty()) {
        ui::MessageService::instance().show(
            QStringLiteral("Es existiert keine Grafik mit dem von Ihnen angebenen Namen im Symbolverzeichnis.\r\n"
                           " (Datei muss die Endung .WMF oder .JPG haben.) Bitte überprüfen Sie Ihre Eingabe."),
            LanguageBas::ProgramTitle(), ui::Information);
        VBTools::SafeSetFocus(Code);
        return false;
    }
    return true;
}

QString Symbol::UsedIn()
{
    // A symbol is referred to by a plain number, so no list has to be read. The caption is also
    // returned when the read fails, which keeps the symbol counted as used.
    return KatalogUse::NumberColumnUses(201, QStringLiteral("CHE_SYMBOL"), m_recid) ? DBTOOLS::GetTabCaption(201)
                                                                                  : QString();
}

QList<QWidget *> Symbol::CardTabOrder() const
{
    return {Code, SearchImage, Bezeich};
}
