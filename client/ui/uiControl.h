#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/Singleton.h"

namespace engine {
class GameObject;
}

// Switches the pages of the canvas it sits on, by page name.
class uiControl : public engine::Cloneable<uiControl, Singleton<uiControl>> {
 public:
  // The canvas children that hold the notice layer, the ads and the anti-tamper check.
  static constexpr std::string_view notPages[] = {"通用信息组件", "ad", "监控", "速度检测"};

  // The pages, in child order; collected once, when the component starts. Pages live as long
  // as the scene.
  std::vector<engine::GameObject*> allChild;

  // Shows the page(s) named pageName and hides every other page.
  void jumpPage(const std::string& pageName);
  // Shows the page(s) named pageName and leaves the others as they are.
  void addPage(const std::string& pageName);

 protected:
  void start() override;
};
