/*
 * Calls UI operations by type and operation name through the component registry, with string
 * arguments as a layout binding gives them, and then looks at the scene for the effect. The
 * fixture adds a shorthand for such a call and a reader for the success banner's tint to the
 * loaded shell scene.
 */
#include "ui/UiComponents.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/Log.h"
#include "platform/widgets/Image.h"
#include "support/ShellScene.h"

namespace {

class UiComponentsTest : public ShellScene {
 protected:
  bool invoke(const char* type, const char* operation, const std::string& argument,
              const char* target = nullptr) {
    // A mistyped target path fails the test inside object(), which then hands back the scene root,
    // so null here means that the case names no target.
    engine::GameObject* targetObject = target != nullptr ? &object(target) : nullptr;
    return registry.invoke(type, operation, argument, targetObject, object("Canvas/登入"));
  }
  // Dereferences without checks: the layout must give the banner a child 1 that carries an Image.
  engine::Color successTint() {
    return object("Canvas/通用信息组件/topDownSuccess")
        .child(1)
        ->getComponent<engine::Image>()
        ->color;
  }
};

TEST_F(UiComponentsTest, LayoutBindingsReachTheirOperations) {
  const std::string layer = "Canvas/通用信息组件/";
  // The rows share one scene and their order matters: loading \"false\" undoes the row before it,
  // closeCheckFrame closes the dialog just opened, and setFalse hides the bubble raised by 全局问号.
  const struct {
    const char* type;
    const char* operation;
    std::string argument;
    const char* target;
    std::function<bool()> done;
  } cases[] = {
      {"tooltip", "openError", "网络不行", nullptr,
       [&] { return text(layer + "topDownError") == "网络不行"; }},
      {"tooltip", "openSuccess", "突破成功", nullptr,
       [&] {
         return successTint() == engine::Color{47, 106, 0, 255};
       }},
      {"tooltip", "openMyCorlor", "道友离开", nullptr,
       [&] {
         return successTint() == engine::Color{106, 50, 0, 255};
       }},
      {"tooltip", "loading", "true", nullptr, [&] { return active(layer + "Loading"); }},
      {"tooltip", "loading", "false", nullptr, [&] { return !active(layer + "Loading"); }},
      {"tooltip", "openCheckFrame", "身死", nullptr,
       [&] { return text(layer + "checkFrame") == "身死"; }},
      {"tooltip", "closeCheckFrame", "", nullptr, [&] { return !active(layer + "checkFrame"); }},
      {"tooltip", "全局问号", "境界不够无法进入", nullptr,
       [&] { return text(layer + "问号/内容") == "境界不够无法进入"; }},
      {"animatorEvent", "setFalse", "", "Canvas/通用信息组件/问号",
       [&] { return !active(layer + "问号"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + "." + c.operation + "(" + c.argument + ")");
    // The result says that the operation was reached; done() checks that it had its effect.
    EXPECT_TRUE(invoke(c.type, c.operation, c.argument, c.target));
    EXPECT_TRUE(c.done());
  }
}

TEST_F(UiComponentsTest, LoadingTakesOnlyTrueOrFalse) {
  // Without this, the base fixture's TearDown would fail the test on the error line that the bad
  // argument logs.
  expectLogError("tooltip.loading takes \"true\" or \"false\", not \"yes\"");
  engine::Log::Capture log;
  // Still true for a rejected argument: the binding was found, and the operation itself turned
  // \"yes\" down.
  EXPECT_TRUE(invoke("tooltip", "loading", "yes"));
  EXPECT_FALSE(active("Canvas/通用信息组件/Loading"));
  EXPECT_TRUE(log.contains(engine::Log::Level::Error, "tooltip.loading takes"));
}

}  // namespace
