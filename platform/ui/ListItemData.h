#pragma once

// The record number that a list entry carries (its ItemData), kept in one
// item role so that every list routine finds it in the same place.

#include <QListWidgetItem>

namespace ui {

inline constexpr int ItemDataRole = Qt::UserRole;

inline qint32 itemData(const QListWidgetItem *item)
{
    return item ? item->data(ItemDataRole).toInt() : 0;
}

inline void setItemData(QListWidgetItem *item, qint32 value)
{
    item->setData(ItemDataRole, value);
}

}  // namespace ui
