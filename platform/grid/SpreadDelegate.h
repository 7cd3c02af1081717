#pragma once

// Draws the typed cells of a SpreadGrid (check boxes, buttons, combo cells,
// pictures, borders) and gives each type its in-cell editor. The editors' keys
// go to the grid first, so that its KeyDown handlers see them.

#include <QStyledItemDelegate>

namespace grid {

class SpreadGrid;

class SpreadDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit SpreadDelegate(SpreadGrid *grid);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    SpreadGrid *m_grid;
};

}  // namespace grid
