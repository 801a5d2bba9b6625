/*
 * Runs a shared realm: the player's own figure, steered by taps, and the figures of others, moved
 * by network messages. The bus handlers and keepOnly() change the roster, notes and flags under
 * the mutex; update() then creates, places and destroys figures from them, and fixedUpdate() walks
 * figures toward their targets. Another player starts as a null place in the roster (AddOther),
 * gets a figure in announce(), and goes through leaveRealm() or dropAbsent(). onEnable()
 * subscribes and enters the realm; onDisable() unsubscribes and empties it.
 */
#include "realtime/PlayerControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Message.pb.h"
#include "core/Delegate.h"
#include "core/EventDispatcher.h"
#include "data/loadJson.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/LayoutFields.h"
#include "platform/Log.h"
#include "platform/widgets/Camera.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Rigidbody2D.h"
#include "platform/widgets/Text.h"
#include "protocol/mapEnum.h"
#include "protocol/msgTypEnum.h"
#include "realtime/NettyService.h"
#include "realtime/WorldEvent.h"
#include "ui/tooltip.h"

namespace {

using engine::GameObject;
using engine::Vector3;

constexpr float kDegreesPerRadian = 57.29578f;

// The general format with at most 7 significant digits; -0 reads as 0.
std::string general(float value) {
  char text[32];
  // 0.5 gives "0.5", while 12345678 has too many digits and gives "1.234568E+07".
  std::snprintf(text, sizeof text, "%.7G", static_cast<double>(value + 0.0f));
  return text;
}

// Hundredths, halves to the even neighbour (the default rounding mode).
float hundredths(float value) {
  // 0.125 becomes 12.5, rounds to 12 and gives 0.12; 0.375 becomes 37.5 and gives 0.38.
  return std::nearbyint(value * 100) / 100;
}

void label(GameObject& figure, const std::string& id) {
  if (auto* name = figure.getComponentInChildren<engine::Text>()) {
    name->setText(id);
  }
}

EventDispatcher& bus() {
  return EventDispatcher::GameWorldEventDispatcher;
}

}  // namespace

PlayerControl::PlayerControl() : msg(std::make_unique<Message>()) {}

// Takes the layout settings and creates a message of its own; the roster, the notes and the own
// figure's body are not copied.
PlayerControl::PlayerControl(const PlayerControl& other)
    : Cloneable(other),
      prefab(other.prefab),
      otherSprite(other.otherSprite),
      camera(other.camera),
      text(other.text),
      msg(std::make_unique<Message>()) {}

PlayerControl::~PlayerControl() = default;

void PlayerControl::configure(engine::LayoutFields& fields) {
  fields.object("prefab", [this](GameObject* found) { prefab = found; });
  otherSprite = fields.text("otherSprite", otherSprite);
  fields.object("camera", [this](GameObject* found) { camera = found; });
  fields.object("text", [this](GameObject* found) { text = found->getComponent<engine::Text>(); });
}

void PlayerControl::awake() {
  instance = this;
  {
    std::lock_guard lock(mutex);
    players.clear();
  }
  // Outside the roster's lock: the dispatch takes the realm lock first, then the roster's.
  SocketClient::setRealm(this);
}

void PlayerControl::onDestroy() {
  SocketClient::setRealm(nullptr);
  // A later awake() of another PlayerControl may have taken over instance; that one must stay.
  if (instance == this) {
    instance = nullptr;
  }
}

void PlayerControl::onEnable() {
  bus().Regist(WorldEvent::unknownPlayer, Act<std::string>(this, &PlayerControl::AddOther));
  bus().Regist(WorldEvent::firstMovement,
               Act<std::string, float, float>(this, &PlayerControl::updatePlayerPosition));
  bus().Regist(WorldEvent::left, Act<std::string>(this, &PlayerControl::loginOut));
  Target = {};
  // A press that is already down when the realm opens must not count as a tap in the first
  // update().
  openedByPress = engine::Engine::current().input().pointerDown();
  const std::string nickName = loadJson::Instance().userData.nickName;
  // The figure and Target both start at the origin, so it stands still until the first tap.
  AddPlayer(nickName, {});
  // The world is set before the entering message goes out, so that the presence list it
  // brings back is read as the realm's.
  loadJson::Instance().setCurrentWorld(mapName(mapEnum::灵界));
  NettyService::Instance().jumpPage(mapEnum::灵界, nickName);
}

void PlayerControl::onDisable() {
  // The listeners go first, so that no reservation lands in the roster after it is cleared.
  bus().UnRegist(WorldEvent::unknownPlayer, Act<std::string>(this, &PlayerControl::AddOther));
  bus().UnRegist(WorldEvent::firstMovement,
                 Act<std::string, float, float>(this, &PlayerControl::updatePlayerPosition));
  bus().UnRegist(WorldEvent::left, Act<std::string>(this, &PlayerControl::loginOut));
  {
    std::lock_guard lock(mutex);
    for (const auto& [id, figure] : players) {
      // A null figure is a place reserved by AddOther() that announce() has not filled yet.
      if (figure != nullptr) {
        figure->destroy();
      }
    }
    players.clear();
    msgList.clear();
    absent.clear();
    // What the receive thread left for a frame that will not come concerns figures now gone.
    send = updateFlag = leave = false;
  }
  // It belonged to the own figure destroyed above.
  rb = nullptr;
  Target = gameObject()->position();
}

GameObject* PlayerControl::createFigure(const std::string& id, Vector3 pos) {
  // Needs prefab to be set and to have a parent, since both are dereferenced; the figure becomes a
  // sibling of its template.
  GameObject& figure = engine::instantiate(*prefab, *prefab->parent());
  // Named after its player, so that scripts and tests can find it by path.
  figure.setName(id);
  figure.setPosition(pos);
  figure.setActive(true);
  label(figure, id);
  if (auto* body = figure.getComponent<engine::Rigidbody2D>()) {
    // Zero faces up, by the convention of headingOf().
    body->rotation = 0;
  }
  return &figure;
}

// Creates the figure between two locked sections, so the mutex is not held during instantiation.
// Returns false, creating nothing, without a template or when the id already has a place.
bool PlayerControl::AddPlayer(const std::string& id, Vector3 pos) {
  if (prefab == nullptr) {
    engine::Log::error("PlayerControl: no figure template");
    return false;
  }
  {
    std::lock_guard lock(mutex);
    if (players.contains(id)) {
      engine::Log::error("PlayerControl: " + id + " is already in the realm");
      return false;
    }
  }
  GameObject* figure = createFigure(id, pos);
  {
    std::lock_guard lock(mutex);
    // Also fills a null place that was reserved for this id since the check above.
    players[id] = figure;
    // A presence list may be read on the receive thread meanwhile: it keeps the own figure.
    myId = id;
  }
  rb = figure->getComponent<engine::Rigidbody2D>();
  return true;
}

// Reserves a place with a null figure and leaves its creation to announce() in the next update().
// From here on hasPlayer() is true, while figureOf() still gives null.
void PlayerControl::AddOther(const std::string& id) {
  std::lock_guard lock(mutex);
  if (!players.emplace(id, nullptr).second) {
    engine::Log::error("PlayerControl: " + id + " already has a place in the realm");
    return;
  }
  addOther = id;
  send = true;
}

void PlayerControl::updatePlayerPosition(const std::string& id, float x, float y) {
  std::lock_guard lock(mutex);
  other = id;
  otherx = x;
  othery = y;
  // The position is applied by place(), not here.
  updateFlag = true;
}

void PlayerControl::loginOut(const std::string& id) {
  std::lock_guard lock(mutex);
  leavePerson = id;
  leave = true;
}

bool PlayerControl::hasPlayer(const std::string& id) const {
  std::lock_guard lock(mutex);
  return players.contains(id);
}

bool PlayerControl::storeMovement(const std::string& id, const positionEntity& movement) {
  std::lock_guard lock(mutex);
  // True when the id had no stored movement yet, false when an older one was replaced.
  return msgList.insert_or_assign(id, movement).second;
}

// Compares the roster with a presence list. With {me, A, B, C} in the roster, B still without a
// figure and only A present, me and A stay, B is erased at once, and C is noted in absent for
// dropAbsent() to destroy during update().
void PlayerControl::keepOnly(const std::set<std::string>& present) {
  std::lock_guard lock(mutex);
  // Each list replaces the verdict of the one before, so a player who is back is no longer
  // dropped.
  absent.clear();
  for (auto entry = players.begin(); entry != players.end();) {
    const auto& [id, figure] = *entry;
    if (id == myId || present.contains(id)) {
      ++entry;
    } else if (figure == nullptr) {
      // erase() returns the next entry, so the loop must not advance again.
      entry = players.erase(entry);
    } else {
      absent.push_back(id);
      ++entry;
    }
  }
  std::erase_if(msgList, [&](const auto& entry) { return !present.contains(entry.first); });
}

// Null means either an unknown id or a place without a figure yet. It locks the mutex itself, so
// callers here use it with the mutex released.
GameObject* PlayerControl::figureOf(const std::string& id) const {
  std::lock_guard lock(mutex);
  const auto found = players.find(id);
  return found != players.end() ? found->second : nullptr;
}

std::string PlayerControl::coordinates(Vector3 position) {
  // (1.5, -0.125) gives "X:1.5   Y:-0.12".
  return "X:" + general(hundredths(position.x)) + "   Y:" + general(hundredths(position.y));
}

float PlayerControl::headingOf(Vector3 direction) {
  // The -90 makes up the zero heading: up is 90 - 90 = 0, right is 0 - 90 = -90, left is 180 - 90
  // = 90.
  return std::atan2(direction.y, direction.x) * kDegreesPerRadian - 90;
}

Vector3 PlayerControl::clampToField(Vector3 target) {
  target.y = std::clamp(target.y, kMinY, kMaxY);
  target.x = std::clamp(target.x, kMinX, kMaxX);
  return target;
}

// Moves at most maxStep along the straight line in x and y; z becomes 0. From (0, 0) to (3, 4)
// with a step of 1 the distance is 5, giving (0.6, 0.8).
Vector3 PlayerControl::walk(Vector3 current, Vector3 target, float maxStep) {
  const float dx = target.x - current.x;
  const float dy = target.y - current.y;
  const float distance = std::sqrt(dx * dx + dy * dy);
  // Lands exactly on the target instead of overshooting, and keeps a zero distance away from the
  // division below.
  if (distance <= maxStep || distance == 0) {
    return {target.x, target.y, 0};
  }
  return {current.x + dx / distance * maxStep, current.y + dy / distance * maxStep, 0};
}

void PlayerControl::walkFigure(GameObject& figure, Vector3 target, float maxStep) {
  const Vector3 from = figure.position();
  // Taken before the move, because the heading comes from the whole remaining way.
  const Vector3 way = target - from;
  figure.setPosition(walk(from, target, maxStep));
  // A figure standing on its target keeps facing the way it came.
  auto* body = figure.getComponent<engine::Rigidbody2D>();
  if (body != nullptr && (way.x != 0 || way.y != 0)) {
    body->rotation = headingOf(way);
  }
}

void PlayerControl::sendOwnMovement() {
  GameObject* own = figureOf(myId);
  // Without a figure the origin is sent as the current position.
  const Vector3 from = own != nullptr ? own->position() : Vector3{};
  msg->set_msgtype(static_cast<std::int32_t>(msgTypEnum::move));
  msg->set_map(mapName(mapEnum::灵界));
  msg->set_msg(pe.sendRequest(myId, Target.x, Target.y, from.x, from.y));
  NettyService::Instance().send(*msg);
}

void PlayerControl::update() {
  engine::Engine& engine = engine::Engine::current();
  if (engine.input().pointerDown() && !openedByPress) {
    tap();
  }
  openedByPress = false;
  if (GameObject* own = figureOf(myId)) {
    if (camera != nullptr) {
      const Vector3 at = own->position();
      camera->setPosition({at.x, at.y, camera->position().z});
    }
    if (engine::Text* shown = text.get()) {
      shown->setText(coordinates(own->position()));
    }
  }
  // announce() comes before place() and leaveRealm(): both look up a figure and have already
  // cleared their flag by then, so a player who joins and moves within one frame needs the figure
  // created first.
  announce();
  place();
  leaveRealm();
  dropAbsent();
}

void PlayerControl::tap() {
  const auto* view = camera != nullptr ? camera->getComponent<engine::Camera>() : nullptr;
  // Without a camera a screen position has no world point, so the tap is ignored.
  if (view == nullptr) {
    return;
  }
  Vector3 point = view->screenToWorldPoint(engine::Engine::current().input().pointerPosition());
  point.z = gameObject()->position().z;
  // Sets the target that fixedUpdate() walks to; it must precede sendOwnMovement(), which sends
  // Target.
  Target = clampToField(point);
  sendOwnMovement();
  GameObject* own = figureOf(myId);
  const Vector3 from = own != nullptr ? own->position() : Vector3{};
  const Vector3 d = Target - from;
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  directionVector = length > 0 ? d * (1 / length) : Vector3{};
  angle = headingOf(directionVector);
  if (engine::Rigidbody2D* body = rb.get()) {
    // Turned here, once per tap, because fixedUpdate() moves the own figure toward Target without
    // rotating it.
    body->rotation = angle;
  }
}

void PlayerControl::announce() {
  std::vector<std::string> waiting;
  {
    std::lock_guard lock(mutex);
    if (!send) {
      return;
    }
    send = false;
    // Collects all null places, not just addOther: several players may have been reserved since
    // the last frame, and they share one flag.
    for (const auto& [id, figure] : players) {
      if (figure == nullptr) {
        waiting.push_back(id);
      }
    }
  }
  for (const std::string& id : waiting) {
    GameObject* figure = createFigure(id, {});
    if (auto* image = figure->getComponent<engine::Image>();
        image != nullptr && !otherSprite.empty()) {
      image->sprite = otherSprite;
    }
    // Locked anew for each figure, so the mutex is free while figures are being created.
    std::lock_guard lock(mutex);
    // A presence list may have dropped the place meanwhile.
    if (const auto place = players.find(id); place != players.end() && place->second == nullptr) {
      place->second = figure;
    } else {
      figure->destroy();
    }
  }
  // Sent once for the whole batch, after the loop has released its last lock.
  sendOwnMovement();
}

void PlayerControl::place() {
  std::string id;
  float x = 0;
  float y = 0;
  {
    std::lock_guard lock(mutex);
    if (!updateFlag) {
      return;
    }
    updateFlag = false;
    // Copied out under the lock, because the handler may overwrite the note while the figure is
    // being placed.
    id = other;
    x = otherx;
    y = othery;
  }
  engine::Log::info("other" + id + " " + general(x) + " " + general(y));
  // Without a figure for this id the position is discarded.
  if (GameObject* figure = figureOf(id)) {
    figure->setPosition({x, y, 0});
  }
}

void PlayerControl::leaveRealm() {
  std::string id;
  {
    std::lock_guard lock(mutex);
    if (!leave) {
      return;
    }
    leave = false;
    id = leavePerson;
  }
  GameObject* figure = figureOf(id);
  if (figure == nullptr) {
    return;
  }
  // Shown only when the departing player had a figure.
  tooltip::Instance().openMyCorlor("恭迎" + id + "道友离开灵界");
  figure->destroy();
  std::lock_guard lock(mutex);
  players.erase(id);
  msgList.erase(id);
}

void PlayerControl::dropAbsent() {
  std::vector<GameObject*> figures;
  {
    std::lock_guard lock(mutex);
    for (const std::string& id : absent) {
      // Looked up again, since leaveRealm() may have removed the same player just before.
      if (const auto found = players.find(id); found != players.end()) {
        if (found->second != nullptr) {
          figures.push_back(found->second);
        }
        players.erase(found);
      }
    }
    absent.clear();
  }
  // The entries are already out of the roster and the mutex is released before the figures are
  // destroyed.
  for (GameObject* figure : figures) {
    figure->destroy();
  }
}

void PlayerControl::fixedUpdate() {
  // The time step serves as the distance, so figures walk one world unit per unit of clock time: a
  // step of 0.02 moves them by 0.02.
  const float step = engine::Engine::current().clock().fixedDeltaTime();
  std::lock_guard lock(mutex);
  if (players.empty()) {
    return;
  }
  if (const auto own = players.find(myId); own != players.end() && own->second != nullptr) {
    own->second->setPosition(walk(own->second->position(), Target, step));
  }
  for (const auto& [id, figure] : players) {
    const auto movement = msgList.find(id);
    // Skips places without a figure and players with no stored movement, who stay where they are.
    if (figure != nullptr && movement != msgList.end()) {
      walkFigure(*figure, movement->second.TargetPosition(), step);
    }
  }
}
