#pragma once

#include <Qt>

namespace kvn {

/**
 * Item data that windows keep on tree, list and combo items, beside the text:
 * the item's key, its tag and its image (a key or index into the window's images).
 * UI scripts print them with `dump`.
 */
enum ItemRole : int {
    ItemKeyRole = Qt::UserRole + 101,
    ItemTagRole = Qt::UserRole + 102,
    ItemImageRole = Qt::UserRole + 103,
};

} // namespace kvn
