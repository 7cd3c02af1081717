/*
 * Edits formatted texts on a catalogue card whose text box only displays: a click in it opens a
 * separate editor, and the result is put back into the box. Saving writes the text as encoded RTF
 * and, once the record has a number, also its plain form, code and designation. Hand-over code 99
 * makes the form start with a new, prefilled record instead. The project-wide SCAutoRowHeight
 * switch is on from AfterLoad until Unloading.
 */
#include "catalogs/STDText.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/EditEditor.h"
#include "framework/HandOver.h"
#include "framework/MeravoBAS.h"
#include "framework/PlanListFields.h"
#include "framework/TabTools.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/vb/Strings.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/VBToolsForms.h"

namespace {

constexpr qint16 StdTexts = 19;
constexpr int ListTextLength = 250;

CatalogueForm::Settings textSettings()
{
    CatalogueForm::Settings s;
    s.formName = QStringLiteral("STDText");
    s.tableNr = StdTexts;
    s.cardHeight = 5205;
    s.cardWidth = 7995;
    s.seekLayoutTable = 1;
    s.noImportCodes = true;
    return s;
}

}  // namespace

STDText::STDText(QWidget *owner, qint16) : CatalogueForm(owner, textSettings())
{
    BezeichLab->setObjectName(QStringLiteral("Label1"));
    BezeichLab->setText(QStringLiteral("Bezeichnung"));
    QGridLayout *card = cardLayout();
    card->addWidget(BezeichLab, 0, 2);
    card->addWidget(Bezeich, 0, 3);
    TextLab = new QLabel(StammFrame);
    TextLab->setObjectName(QStringLiteral("TextLab"));
    RtfTextFeld = new richtext::RichTextBox(StammFrame);
    RtfTextFeld->setObjectName(QStringLiteral("RtfTextFeld"));
    RtfTextFeld->setMinimumHeight(140);
    // Tab goes on to the buttons; the text is edited in its own editor.
    RtfTextFeld->setTabChangesFocus(true);
    card->addWidget(TextLab, 1, 0, Qt::AlignTop);
    card->addWidget(RtfTextFeld, 1, 1, 1, 3);
    // Mouse presses on a text edit arrive at its viewport, so the filter has to sit there and not
    // on the box itself.
    RtfTextFeld->viewport()->installEventFilter(this);
    // Filling or clearing the box from code raises this signal too, not only a change made by the
    // user.
    connect(RtfTextFeld, &QTextEdit::textChanged, this, [this] { SetFormMode(); });
}

void STDText::InitStammForm()
{
    CatalogueForm::InitStammForm();
    TextLab->setText(LanguageBas::GetText(48));
}

void STDText::AfterLoad()
{
    framework::HandOverValues &h = framework::HandOver();
    if (h.TabCallBackCode == 99) {
        // A plan text stored as a new standard text, beside its editor.
        m_keepMainDisabled = true;
        VBTools::PlaceAsLookUp(this, parentWidget());
        // State 2 covers the filling of the card; state 1, editing, is set last, when the fields
        // are open and searching and deleting are locked.
        setState(2);
        const QString code = MeravoBAS::GetFreienCode(StdTexts).trimmed();
        // A code of "0" leaves the field empty; SetSaveFields then stores the record number as the
        // code.
        Code->setText(code == QLatin1String("0") ? QString() : code);
        RtfTextFeld->setTextRtf(h.StdTextVorgabe);
        m_newRecord = true;
        EnableStammFields();
        LockSeekAndDelete();
        setState(1);
        // Used up here, so that the next opening does not start with a new text again.
        h.TabCallBackCode = 0;
    }
    GLOBAL::ProjektDefaults().SCAutoRowHeight = true;
}

void STDText::Unloading()
{
    GLOBAL::ProjektDefaults().SCAutoRowHeight = false;
    CatalogueForm::Unloading();
}

void STDText::ClearStammCard()
{
    CatalogueForm::ClearStammCard();
    RtfTextFeld->clear();
}

void STDText::DisableStammFields()
{
    VBTools::DisableControls(Bezeich, Code);
    // Read-only also keeps eventFilter from opening the editor on a click.
    RtfTextFeld->setReadOnly(true);
}

void STDText::EnableStammFields()
{
    RtfTextFeld->setReadOnly(false);
    Code->setEnabled(true);
    // The designation stays locked even while code and text can be edited.
    Bezeich->setEnabled(false);
}

void STDText::ShowStammRecord()
{
    RtfTextFeld->clear();
    const ProjektDefaultsCLS &d = GLOBAL::ProjektDefaults();
    // The default font is set while the box is still empty, before the stored text comes in. An
    // empty family or a size of 0 keeps the box's own value.
    QFont font = RtfTextFeld->font();
    if (!d.EditorDefaultFont.isEmpty())
        font.setFamily(d.EditorDefaultFont);
    if (d.EditorDefaultFontSize > 0)
        font.setPointSize(d.EditorDefaultFontSize);
    RtfTextFeld->setFont(font);
    CatalogueForm::ShowStammRecord();
    // Undoes the encoding that SetSaveFields applies; the two must stay a pair.
    RtfTextFeld->setTextRtf(
        ApostropheEscape::Decode(DBTOOLS::NoNull(m_rs->value(QStringLiteral("STD_RTFTEXT"))).toString()));
    StammFrame->setTitle(LanguageBas::GetText(60) + QStringLiteral("  [") + QString::number(m_recid) + QLatin1Char(']'));
}

bool STDText::CheckInput()
{
    // Judges the plain text, so blanks and line breaks alone count as empty. The base check is not
    // called: an empty code passes here because SetSaveFields can replace it.
    if (vb::Trim(RtfTextFeld->text()).trimmed().isEmpty()) {
        LanguageBas::ShowMsgVar(5010, vb::UCase(LanguageBas::GetPrintText(48)));
        VBTools::SafeSetFocus(RtfTextFeld);
        return false;
    }
    return true;
}

QString STDText::SetSaveFields(qint32 recid, SQLDefinition &statement)
{
    const QString code = CatalogueForm::SetSaveFields(recid, statement);
    statement.SQLSet(QStringLiteral("RTFTEXT"), vb::Variant(ApostropheEscape::Encode(RtfTextFeld->textRtf())));
    // With recid 0 only the RTF joins the base fields, since the fallback for an empty code needs
    // the record's number: record 57 without a code is stored with the code "57".
    if (recid != 0) {
        const QString stored = Code->text().trimmed().isEmpty() ? QString::number(recid) : Code->text();
        statement.SQLSet(QStringLiteral("CODE"), vb::Variant(stored));
        const QString designation = Bezeich->text().trimmed();
        statement.SQLSet(QStringLiteral("BEZEICH"), designation.isEmpty() ? vb::Variant::null() : vb::Variant(designation));
        statement.SQLSet(QStringLiteral("TEXT"), vb::Variant(RtfTextFeld->text()));
    }
    return code;
}

QString STDText::ListText(const QString &plainText)
{
    // The pair "\r\n" is replaced before the single characters, so that one line break gives one
    // blank and not two. A text of 300 characters comes out with 253: the first 250 and the three
    // dots.
    QString text = plainText.trimmed();
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (text.size() > ListTextLength)
        text = text.left(ListTextLength) + QLatin1String("...");
    return text;
}

QString STDText::ListRowText()
{
    // The tabs fix the columns: two empty ones, the code, the text, then empty ones to the end of
    // the row.
    return QStringLiteral("\t\t") + Code->text().trimmed() + QLatin1Char('\t') + ListText(RtfTextFeld->text()) +
           QStringLiteral("\t\t\t\t\t");
}

void STDText::SuchTabAdvance(bool forward)
{
    TabTools::TabAdvance(SuchTab, 2, 1, forward, BMAccept, RtfTextFeld);
}

bool STDText::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == RtfTextFeld->viewport() && event->type() == QEvent::MouseButtonPress && !RtfTextFeld->isReadOnly()) {
        editText();
        // Swallows the press, so the box itself never reacts to it.
        return true;
    }
    return CatalogueForm::eventFilter(watched, event);
}

void STDText::editText()
{
    // Locked while the editor is open, so that another click on the box cannot open a second one.
    RtfTextFeld->setReadOnly(true);
    const QString edited = Edit::ShowEditor(this, RtfTextFeld->textRtf(), 4000, false, true, true);
    // Writing back an unchanged text would raise textChanged and with it SetFormMode.
    if (edited != RtfTextFeld->textRtf())
        RtfTextFeld->setTextRtf(edited);
    RtfTextFeld->setReadOnly(false);
}

bool STDText::DeleteStammRecord(qint32 recid)
{
    SQLDefinition statement;
    statement.SQLRecordMode(DBTOOLS::PassThroughMode());
    statement.SQLDelete(vb::Variant(qint32(tableNr())));
    // The condition uses the full column name with STD_, while SetSaveFields gives SQLSet short
    // names such as CODE.
    statement.SQLWhere(QStringLiteral("STD_RECID = ") + QString::number(recid));
    return DBTOOLS::ExecSQL(statement.SQL(), statement.SQLRecordMode(), false, true);
}

QList<QWidget *> STDText::CardTabOrder() const
{
    return {Code, Bezeich, RtfTextFeld};
}
