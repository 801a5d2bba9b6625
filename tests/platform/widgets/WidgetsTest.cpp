/*
 * Checks the widgets as the platform reaches them: created by class name through the component
 * registry, operated by name with a string argument, and configured from a JSON layout. The layout
 * tests write a page to a scratch file, load it under the scene's root and look widgets up by
 * path. One full page is checked setting by setting and then driven by clicks and edits through
 * its bindings; a set of faulty settings must each fail the load.
 */
#include "platform/widgets/Widgets.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/LayoutLoader.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/widgets/Animator.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Camera.h"
#include "platform/widgets/GridLayoutGroup.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/InputField.h"
#include "platform/widgets/Rigidbody2D.h"
#include "platform/widgets/ScrollRect.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Text.h"
#include "platform/widgets/Toggle.h"
#include "support/TempFolder.h"

namespace {

using namespace engine;

// The cast yields null for a component of another type and for a null one alike, so either makes
// the check fail. The component lives only for this call.
template <class T>
bool creates(const ComponentRegistry& registry, const char* name) {
  const auto component = registry.create(name);
  return dynamic_cast<T*>(component.get()) != nullptr;
}

TEST(Widgets, RegistersEveryWidgetUnderItsClassName) {
  // A newly built registry already knows the widgets; no registration step precedes the lookups.
  const ComponentRegistry registry;
  EXPECT_TRUE(creates<Text>(registry, "Text"));
  EXPECT_TRUE(creates<InputField>(registry, "InputField"));
  EXPECT_TRUE(creates<Button>(registry, "Button"));
  EXPECT_TRUE(creates<Toggle>(registry, "Toggle"));
  EXPECT_TRUE(creates<Slider>(registry, "Slider"));
  EXPECT_TRUE(creates<Image>(registry, "Image"));
  EXPECT_TRUE(creates<ScrollRect>(registry, "ScrollRect"));
  EXPECT_TRUE(creates<GridLayoutGroup>(registry, "GridLayoutGroup"));
  EXPECT_TRUE(creates<Animator>(registry, "Animator"));
  EXPECT_TRUE(creates<Rigidbody2D>(registry, "Rigidbody2D"));
  EXPECT_TRUE(creates<Camera>(registry, "Camera"));
}

TEST(Widgets, TextAndToggleOperationsTakeTheirArgument) {
  const ComponentRegistry registry;
  Scene scene;
  GameObject& object = scene.root().createChild("row");
  Text& text = object.addComponent<Text>();
  Toggle& toggle = object.addComponent<Toggle>();
  int changes = 0;
  toggle.onValueChanged.add([&](bool) { ++changes; });

  // The argument arrives as a string and is turned into what the operation takes: text as it is,
  // true and false as a bool.
  EXPECT_TRUE(registry.invoke("Text", "setText", "称号", nullptr, object));
  EXPECT_EQ(text.text(), "称号");

  EXPECT_TRUE(registry.invoke("Toggle", "setIsOn", "true", nullptr, object));
  EXPECT_TRUE(toggle.isOn());
  EXPECT_TRUE(registry.invoke("Toggle", "setIsOn", "false", nullptr, object));
  EXPECT_FALSE(toggle.isOn());
  EXPECT_EQ(changes, 2);

  // The capture has to exist before the call to see the error it logs. An argument that is not a
  // bool leaves the state as it was and fires no listener, so the count stays at 2.
  Log::Capture log;
  registry.invoke("Toggle", "setIsOn", "yes", nullptr, object);
  EXPECT_FALSE(toggle.isOn());
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(log.contains(Log::Level::Error, "Toggle.setIsOn"));
}

// Loads a layout written to a scratch file under the scene's root.
class WidgetLayoutTest : public ::testing::Test {
 protected:
  LayoutLoader::Result load(const std::string& json) {
    const auto file = folder / "page.json";
    // The unnamed stream is destroyed, and so flushed and closed, at the end of this statement,
    // before the loader opens the file. A later load in the same test overwrites the file.
    std::ofstream(file) << json;
    return loader.load(file, scene.root());
  }

  // A reference cannot stand for a missing widget, so a wrong path or type throws, which
  // GoogleTest reports as a failure and which ends the test. An ASSERT macro would not compile
  // here, because it returns without a value.
  template <class T>
  T& widget(const char* path) {
    GameObject* object = scene.find(path);
    EXPECT_NE(object, nullptr) << path;
    T* found = object != nullptr ? object->getComponent<T>() : nullptr;
    if (found == nullptr) {
      throw std::runtime_error(std::string("no widget at ") + path);
    }
    return *found;
  }

  const TempFolder folder{"lingqi-widgets"};
  ComponentRegistry registry;
  // Built from the registry, so it is declared after it.
  LayoutLoader loader{registry};
  Scene scene;
};

TEST_F(WidgetLayoutTest, ConfiguresEveryWidgetFromItsSettings) {
  // The json delimiter is needed because the calls hold a closing parenthesis followed by a quote,
  // which would end a plain raw string. A call with empty parentheses receives the event's value;
  // one with an argument, such as done, gets that argument instead.
  const auto result = load(R"json({"objects": [{"name": "Canvas", "rect": [0, 0, 720, 1280],
    "children": [
      {"name": "label", "components": [{"type": "Text", "text": "<b>灵气</b>",
        "color": [255, 0, 0], "fontSize": 20, "alignment": "left"}]},
      {"name": "name", "components": [{"type": "InputField", "text": "道友你好",
        "placeholder": "名字", "password": true, "characterLimit": 2,
        "onValueChanged": [{"call": "Text.setText()", "target": "Canvas/label"}],
        "onEndEdit": [{"call": "Text.setText(done)", "target": "Canvas/label"}]
}]
},
      {"name": "Toggle", "components": [{"type": "Toggle", "isOn": true,
        "onValueChanged": [{"call": "Text.setText()", "target": "Canvas/label"}]}]},
      {"name": "go", "components": [{"type": "Button", "interactable": true,
        "onClick": [{"call": "Toggle.setIsOn(false)", "target": "Canvas/Toggle"}]}]},
      {"name": "bar", "components": [{"type": "Slider", "minValue": 0, "maxValue": 10,
        "value": 20}]},
      {"name": "icon", "components": [{"type": "Image", "color": [1, 2, 3, 4],
        "fillAmount": 0.5, "sprite": "sword"}]},
      {"name": "scroll", "components": [{"type": "ScrollRect",
        "verticalNormalizedPosition": 0}]},
      {"name": "grid", "components": [{"type": "GridLayoutGroup", "cellSize": [220, 50],
        "spacing": [10, 5], "constraintCount": 3}]},
      {"name": "figure", "components": [{"type": "Animator", "enabled": false, "state": "walk"},
        {"type": "Rigidbody2D", "rotation": 90}]},
      {"name": "Main Camera", "components": [{"type": "Camera", "orthographicSize": 8}]}
    ]
}]
})json");
  ASSERT_TRUE(result.ok) << result.error;

  Text& label = widget<Text>("Canvas/label");
  EXPECT_EQ(label.text(), "<b>灵气</b>");
  EXPECT_EQ(label.color, (Color{255, 0, 0, 255}));
  EXPECT_EQ(label.fontSize, 20);
  EXPECT_EQ(label.alignment, Alignment::Left);

  InputField& name = widget<InputField>("Canvas/name");
  // The four characters were cut to the limit of 2, although the text stands before the limit in
  // the settings.
  EXPECT_EQ(name.text(), "道友");
  EXPECT_EQ(name.placeholder, "名字");
  EXPECT_TRUE(name.password);
  EXPECT_EQ(name.characterLimit, 2);

  Toggle& toggle = widget<Toggle>("Canvas/Toggle");
  EXPECT_TRUE(toggle.isOn());
  // Firing would have put the toggle's true or the field's text in the label.
  EXPECT_EQ(label.text(), "<b>灵气</b>") << "configuring must not fire the bindings";

  EXPECT_FLOAT_EQ(widget<Slider>("Canvas/bar").maxValue, 10);
  // 20 is clamped to the maximum of 10. The bounds have to be in place before the value is set,
  // since the default range of 0..1 would cut it to 1.
  EXPECT_FLOAT_EQ(widget<Slider>("Canvas/bar").value(), 10);
  Image& icon = widget<Image>("Canvas/icon");
  EXPECT_EQ(icon.color, (Color{1, 2, 3, 4}));
  EXPECT_FLOAT_EQ(icon.fillAmount, 0.5f);
  EXPECT_EQ(icon.sprite, "sword");
  EXPECT_FLOAT_EQ(widget<ScrollRect>("Canvas/scroll").verticalNormalizedPosition, 0);
  GridLayoutGroup& grid = widget<GridLayoutGroup>("Canvas/grid");
  EXPECT_EQ(grid.cellSize, (Vector2{220, 50}));
  EXPECT_EQ(grid.spacing, (Vector2{10, 5}));
  EXPECT_EQ(grid.constraintCount, 3);
  EXPECT_FALSE(widget<Animator>("Canvas/figure").enabled);
  EXPECT_EQ(widget<Animator>("Canvas/figure").state, "walk");
  EXPECT_FLOAT_EQ(widget<Rigidbody2D>("Canvas/figure").rotation, 90);
  EXPECT_FLOAT_EQ(widget<Camera>("Canvas/Main Camera").orthographicSize, 8);

  // The bindings: the button turns the toggle off, whose change the label shows; the input
  // shows its text there as it changes and "done" when editing ends.
  widget<Button>("Canvas/go").click();
  EXPECT_FALSE(toggle.isOn());
  EXPECT_EQ(label.text(), "false");
  name.setText("ab");
  EXPECT_EQ(label.text(), "ab");
  name.submit();
  EXPECT_EQ(label.text(), "done");
}

TEST_F(WidgetLayoutTest, BadSettingsFailTheLoad) {
  // The second string must appear in the error. The cases cover unknown keys, wrong types, values
  // out of range and a call to an unknown component. Zero is out of range for the camera's size,
  // while for the character limit and the column constraint only negative numbers are.
  const struct {
    std::string component;
    std::string mentioned;
  } cases[] = {
      {R"json({"type": "Text", "colour": [1, 2, 3]})json", "colour"},
      {R"json({"type": "Text", "alignment": "middle"})json", "alignment"},
      {R"json({"type": "Image", "fillAmount": "half"})json", "fillAmount"},
      {R"json({"type": "Slider", "minValue": 5, "maxValue": 1})json", "maxValue"},
      {R"json({"type": "InputField", "characterLimit": -2})json", "characterLimit"},
      {R"json({"type": "GridLayoutGroup", "constraintCount": -1})json", "constraintCount"},
      {R"json({"type": "Camera", "orthographicSize": 0})json", "orthographicSize"},
      {R"json({"type": "Button", "onClick": ["Nope.run()"]})json", "Nope"},
      {R"json({"type": "Animator", "speed": 2})json", "speed"},
  };
  for (const auto& c : cases) {
    const auto result =
        load(R"json({"objects": [{"name": "w", "components": [)json" + c.component + "]}]}");
    EXPECT_FALSE(result.ok) << c.component;
    EXPECT_NE(result.error.find(c.mentioned), std::string::npos)
        << c.component << " -> " << result.error;
    // A failed load leaves nothing in the scene. The cases share one scene, so a leftover w would
    // also show up in the next one.
    EXPECT_EQ(scene.find("w"), nullptr) << c.component;
  }
}

}  // namespace
