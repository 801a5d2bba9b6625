#include "adventure/itemUI.h"

void itemUI::SetItem(const itemData& item) {
  Item = item;
}
