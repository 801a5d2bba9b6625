#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/Vector3.h"
#include "realtime/SocketClient.h"
#include "realtime/positionEntity.h"

class Message;

namespace engine {
class GameObject;
class Rigidbody2D;
class Text;
}  // namespace engine

// The spirit realm: one figure per player present, taps that walk the own figure and tell the
// world server, and the other players' figures walking to where their movements say. The
// receive thread only fills the roster's placeholders, the movement table and the hand-over
// fields; the frame steps act on them.
class PlayerControl : public engine::Cloneable<PlayerControl>, public SocketClient::Realm {
 public:
  // Tapped targets are kept inside the field.
  static constexpr float kMinX = -7, kMaxX = 12, kMinY = -7, kMaxY = 7;

  static inline PlayerControl* instance = nullptr;

  PlayerControl();
  PlayerControl(const PlayerControl& other);
  ~PlayerControl() override;

  // Creates the own figure at pos labelled id; false, with an error logged, when the roster
  // already holds id.
  bool AddPlayer(const std::string& id, engine::Vector3 pos);
  // Receive thread: reserves a roster place for a player the presence list shows in the realm.
  void AddOther(const std::string& id);
  // Receive thread: the first sight of a player, placed at (x, y) on the next frame.
  void updatePlayerPosition(const std::string& id, float x, float y);
  // Receive thread: the player left; its figure goes on the next frame.
  void loginOut(const std::string& id);

  bool hasPlayer(const std::string& id) const override;
  bool storeMovement(const std::string& id, const positionEntity& movement) override;
  // Receive thread: places and movements of players not present go at once, their figures on
  // the next frame.
  void keepOnly(const std::set<std::string>& present) override;

  // "X:1.25   Y:-3": each coordinate rounded to hundredths, halves to even.
  static std::string coordinates(engine::Vector3 position);
  // The heading in degrees that turns a figure's up side along the direction.
  static float headingOf(engine::Vector3 direction);
  // Target clamped to the field.
  static engine::Vector3 clampToField(engine::Vector3 target);
  // From current towards target by at most maxStep, landing exactly on it; z becomes 0.
  static engine::Vector3 walk(engine::Vector3 current, engine::Vector3 target, float maxStep);

  // The figure of a player, or nullptr (none, or a placeholder).
  engine::GameObject* figureOf(const std::string& id) const;
  // The own id: written on the main thread under the roster's lock, which the receive thread
  // reads it under.
  std::string myId;
  engine::Vector3 Target;
  engine::Vector3 directionVector;
  float angle = 0;
  engine::Ref<engine::Rigidbody2D> rb;
  engine::GameObject* prefab = nullptr;
  // The sprite other players' figures are drawn with, so that the own one stands out; empty
  // keeps the template's.
  std::string otherSprite;
  engine::GameObject* camera = nullptr;
  engine::Ref<engine::Text> text;

  void configure(engine::LayoutFields& fields) override;

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void update() override;
  void fixedUpdate() override;
  void onDestroy() override;

 private:
  engine::GameObject* createFigure(const std::string& id, engine::Vector3 pos);
  // Walks a figure towards target, turning its up side the way it goes.
  static void walkFigure(engine::GameObject& figure, engine::Vector3 target, float maxStep);
  void sendOwnMovement();
  void tap();
  void announce();
  void place();
  void leaveRealm();
  void dropAbsent();

  // Guards the roster, the movement table and the hand-over fields, which the receive thread
  // shares with the main thread.
  mutable std::mutex mutex;
  // A null figure is a placeholder.
  std::map<std::string, engine::GameObject*> players;
  std::map<std::string, positionEntity> msgList;
  bool send = false;
  std::string addOther;
  bool updateFlag = false;
  std::string other;
  float otherx = 0;
  float othery = 0;
  bool leave = false;
  std::string leavePerson;
  // The figures of players missing from the latest presence list.
  std::vector<std::string> absent;

  // Set when the press that opened the page is still down: it is not a tap in the realm.
  bool openedByPress = false;
  std::unique_ptr<Message> msg;
  positionEntity pe{0, 0};
};
