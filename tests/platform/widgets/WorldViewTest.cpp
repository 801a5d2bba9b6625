/*
 * Projects world points through the camera a view refers to, and checks how that reference is
 * made: from a path in a layout, or carried over when a page is copied. The fixture writes a small
 * page with a camera, a plain object and a view, and loads it. The view's camera setting must lead
 * to an existing object, or the load fails.
 */
#include "platform/widgets/WorldView.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/ComponentRegistry.h"
#include "platform/LayoutLoader.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/widgets/Camera.h"
#include "support/TempFolder.h"

namespace {

using engine::GameObject;
using engine::WorldView;

class WorldViewLayout : public ::testing::Test {
 protected:
  // A page with a camera beside a field whose WorldView takes the given settings.
  engine::LayoutLoader::Result load(const std::string& viewSettings) {
    // The settings are pasted straight after the type, so they must be empty or start with a
    // comma.
    std::ofstream(file_) << R"({"objects": [{"name": "页", "children": [
        {"name": "camera", "components": [{"type": "Camera", "orthographicSize": 8}]},
        {"name": "plain"},
        {"name": "场", "components": [{"type": "WorldView")"
                         << viewSettings << R"(}]}]}]})";
    return engine::LayoutLoader(registry_).load(file_, scene_.root());
  }
  WorldView* view() const {
    GameObject* field = scene_.find("页/场");
    return field != nullptr ? field->getComponent<WorldView>() : nullptr;
  }

  const TempFolder folder_{"lingqi-worldview"};
  const std::filesystem::path file_ = folder_ / "page.json";
  engine::ComponentRegistry registry_;
  engine::Scene scene_;
};

TEST_F(WorldViewLayout, TheCameraIsNamedByPath) {
  const auto loaded = load(R"(, "camera": "页/camera")");
  ASSERT_TRUE(loaded.ok) << loaded.error;
  ASSERT_NE(view(), nullptr);
  EXPECT_EQ(view()->camera.get(), scene_.find("页/camera")->getComponent<engine::Camera>());
  // With size 8 the 1280 pixels span 16 units, 80 pixels each: {360 + 80, 640 - 80}.
  const auto screen = view()->toScreen({1, 1, 0});
  ASSERT_TRUE(screen);
  EXPECT_FLOAT_EQ(screen->x, 440);
  EXPECT_FLOAT_EQ(screen->y, 560);
}

TEST_F(WorldViewLayout, AViewWithoutACameraIsALoadError) {
  // No setting, a path to no object and a value that is not a path each fail the load, with
  // nothing of the page left behind.
  for (const std::string settings : {"", R"(, "camera": "页/nowhere")", R"(, "camera": 3)"}) {
    const auto loaded = load(settings);
    EXPECT_FALSE(loaded.ok) << settings;
    EXPECT_NE(loaded.error.find("camera"), std::string::npos) << loaded.error;
    EXPECT_EQ(scene_.find("页"), nullptr) << settings;
  }
}

TEST_F(WorldViewLayout, AnObjectWithoutACameraIsLoggedAndProjectsNothing) {
  // The object exists, so the load succeeds; its lack of a camera is logged on the way, which is
  // why the capture starts first.
  engine::Log::Capture log;
  const auto loaded = load(R"(, "camera": "页/plain")");
  ASSERT_TRUE(loaded.ok) << loaded.error;
  EXPECT_TRUE(log.contains(engine::Log::Level::Error, "页/plain has no Camera"));
  ASSERT_NE(view(), nullptr);
  EXPECT_FALSE(view()->toScreen({0, 0, 0}));
}

TEST(WorldView, ACopyLooksThroughTheCopiedCameraAndKeepsAnOutsideOne) {
  engine::Scene scene;
  GameObject& page = scene.root().createChild("页");
  GameObject& eye = page.createChild("camera");
  auto& inside = eye.addComponent<engine::Camera>();
  GameObject& outsideEye = scene.root().createChild("outside");
  auto& outside = outsideEye.addComponent<engine::Camera>();
  auto& seesInside = page.createChild("场").addComponent<WorldView>();
  seesInside.camera = &inside;
  auto& seesOutside = page.createChild("远").addComponent<WorldView>();
  seesOutside.camera = &outside;

  // A reference to something inside the copied page is moved to its counterpart in the copy; one
  // to an object outside the page still points there.
  GameObject& copy = engine::instantiate(page, scene.root());
  auto* copiedCamera = copy.find("camera")->getComponent<engine::Camera>();
  EXPECT_EQ(copy.find("场")->getComponent<WorldView>()->camera.get(), copiedCamera);
  EXPECT_NE(copiedCamera, &inside);
  EXPECT_EQ(copy.find("远")->getComponent<WorldView>()->camera.get(), &outside);
}

}  // namespace
