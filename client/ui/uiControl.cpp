/*
 * Collects the canvas's children as pages at start, leaving out the names in notPages, and then
 * switches them by exact name. Before start has run the list is empty and both operations do
 * nothing.
 */
#include "ui/uiControl.h"

#include <algorithm>

#include "platform/GameObject.h"

void uiControl::start() {
  // Assigned rather than appended, so a copied controller never keeps another canvas's pages.
  std::vector<engine::GameObject*> pages;
  engine::GameObject& canvas = *gameObject();
  for (std::size_t i = 0; i < canvas.childCount(); ++i) {
    engine::GameObject* child = canvas.child(i);
    if (std::find(std::begin(notPages), std::end(notPages), child->name()) == std::end(notPages)) {
      pages.push_back(child);
    }
  }
  allChild = std::move(pages);
}

void uiControl::jumpPage(const std::string& pageName) {
  for (engine::GameObject* page : allChild) {
    // A name that matches no page hides them all.
    page->setActive(page->name() == pageName);
  }
}

void uiControl::addPage(const std::string& pageName) {
  for (engine::GameObject* page : allChild) {
    if (page->name() == pageName) {
      page->setActive(true);
    }
  }
}
