#include "framework/SeekTab.h"

#include <QCloseEvent>
#include <QEvent>
#include <QLabel>

#include "framework/SeekCls.h"
#include "platform/grid/KeyCodes.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/SystemColors.h"

namespace {
constexpr quint32 WindowColorIndex = 5;
}  // namespace

SeekTab::SeekTab(QWidget *owner) : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("SeekTab"));
    setWindowTitle(QStringLiteral("SUCHEN"));
    setProperty("Tag", QStringLiteral("AUSWAHL"));
    // The caption is the window system's; the list reads in the program's font.
    Table = new grid::SpreadGrid(this);
    Table->setObjectName(QStringLiteral("Table"));
    // Rows are picked by their texts; row numbers would only take room, and
    // the chosen row shows in the selection colours from edge to edge.
    Table->setDisplayRowHeaders(false);
    Table->setRowSelection(true);
    NoOfItems = new QLabel(this);
    NoOfItems->setObjectName(QStringLiteral("NoOfItems"));
    NoOfItems->hide();

    connect(Table, &grid::SpreadGrid::cellClicked, this, [this](int col, int row) {
        if (m_seek)
            m_seek->SeekTableClick(col, row);
    });
    connect(Table, &grid::SpreadGrid::cellDoubleClicked, this, [this](int col, int row) {
        if (m_seek)
            m_seek->SeekTableDblClick(col, row);
    });
    connect(Table, &grid::SpreadGrid::keyDown, this, &SeekTab::tableKeyDown);
    connect(Table, &grid::SpreadGrid::keyPress, this, [this](int &keyAscii) {
        if (m_seek)
            m_seek->SeekTableKeyPress(keyAscii);
    });
    // Block selection would let the user mark rows that mean nothing here.
    connect(Table, &grid::SpreadGrid::gotFocus, this, [this] { Table->setSelectBlockOptions(0); });
    connect(Table, &grid::SpreadGrid::lostFocus, this, [this] { Table->setSelectBlockOptions(0); });
}

SeekTab::~SeekTab()
{
    // Destroyed with its owner form: the list is no longer loaded.
    unloaded();
    // The window closes after this part of it is gone, and the focus leaving
    // the list then must not reach it.
    disconnect(Table, nullptr, this, nullptr);
}

void SeekTab::Unload()
{
    if (m_unloaded)
        return;
    m_unloading = true;
    hide();
    unloaded();
    deleteLater();
}

void SeekTab::unloaded()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    if (m_seek)
        m_seek->windowUnloaded(this);
}

void SeekTab::tableKeyDown(int &keyCode, int shift)
{
    QPointer<SeekTab> self(this);
    if (keyCode == grid::vk::Escape) {
        keyCode = 0;
        Unload();
        return;
    }
    if (keyCode == 81 && shift == grid::AltMask) {
        if (m_seek)
            m_seek->GetCardFocus();
    }
    if (self && m_seek)
        m_seek->SeekTableKeyDown(keyCode, shift);
}

void SeekTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Below the last row the list looks empty, not grey.
    Table->setGrayAreaBackColor(ui::SystemColorFlag | WindowColorIndex);
    if (m_seek && !m_unloaded)
        m_seek->SeekTabResize();
}

void SeekTab::closeEvent(QCloseEvent *event)
{
    if (!m_unloading && m_seek && m_seek->keepWindowOnClose()) {
        event->ignore();
        return;
    }
    event->accept();
    Unload();
}

void SeekTab::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    emit hidden();
}

void SeekTab::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_seek && !m_unloaded)
        m_seek->SeekForceClick(1);
}

void SeekTab::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (m_seek && !m_unloaded)
        m_seek->SeekForceClick(1);
}
