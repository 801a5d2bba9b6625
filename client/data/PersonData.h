#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/FieldTable.h"
#include "data/itemData.h"
#include "data/mapData.h"
#include "platform/Ref.h"

namespace engine {
class Slider;
class Text;
}  // namespace engine

// A character: the player's own, an entry of a ranking, a row of the level table or a fighter
// in a battle; each role fills its own subset of the fields.
struct PersonData {
  std::string loginDate;
  int userId = 0;
  std::string updateTime;
  std::string createTime;
  std::string nickName;
  std::string userName;
  std::string levelName;
  // Spirit energy gained per absorption tick; 0 until the character is created.
  int absorbExp = 0;
  int level = 0;
  // In level-table rows: the spirit energy a breakthrough from this level costs.
  int exp = 0;
  // Spirit energy owned.
  int hasExp = 0;
  int hp = 0;
  int mp = 0;
  int dc1 = 0;
  int dc2 = 0;
  int mc1 = 0;
  int mc2 = 0;
  int ac = 0;
  int mac = 0;
  int jlg = 0;
  int mlg = 0;
  int slg = 0;
  int hlg = 0;
  int tlg = 0;
  int df = 0;
  int xf = 0;
  int jf = 0;
  int qf = 0;
  int zf = 0;
  int ld = 0;
  int lq = 0;
  // The name of an Xtzz physique.
  std::string tz;
  // "0" with absorbExp 0: not created yet; "0" otherwise: struck down; else ready.
  std::string registerFinish;
  // Attribute points not yet spent.
  int allowPoint = 0;
  int adCount = 0;
  std::chrono::system_clock::time_point adDate{};
  int adTimes = 0;
  // Minutes of absorption the last advertisement reward was worth.
  int randomMin = 0;
  bool adCheck = false;
  mapData md;
  std::vector<itemData> Inventoryitems;
  // Battle only: the fighter's widgets and timers.
  engine::Ref<engine::Slider> attackSlider;
  engine::Ref<engine::Slider> bloodSlider;
  engine::Ref<engine::Text> bloodText;
  float startTime = 0;
  float stopTime = 0;
  float currentHp = 0;
  // Offline earnings: the time away as the server words it, and the energy earned.
  std::string hangUpTime;
  int getExp = 0;

  // Revives a fighter: sets these four fields and nothing else.
  void init(float currentHp, int hp, float startTime, float stopTime);

  // Integer fields by name, for controls that name the attribute they change. A name that is
  // not an integer field gives nothing and changes nothing; so does an addition that would
  // leave the 32-bit range.
  std::optional<int> intField(std::string_view name) const;
  bool setIntField(std::string_view name, int value);
  bool addToIntField(std::string_view name, int delta);

  static constexpr auto fields() {
    return std::tuple{
        dataField("loginDate", &PersonData::loginDate),
        dataField("userId", &PersonData::userId),
        dataField("updateTime", &PersonData::updateTime),
        dataField("createTime", &PersonData::createTime),
        dataField("nickName", &PersonData::nickName),
        dataField("userName", &PersonData::userName),
        dataField("levelName", &PersonData::levelName),
        dataField("absorbExp", &PersonData::absorbExp),
        dataField("level", &PersonData::level),
        dataField("exp", &PersonData::exp),
        dataField("hasExp", &PersonData::hasExp),
        dataField("hp", &PersonData::hp),
        dataField("mp", &PersonData::mp),
        dataField("dc1", &PersonData::dc1),
        dataField("dc2", &PersonData::dc2),
        dataField("mc1", &PersonData::mc1),
        dataField("mc2", &PersonData::mc2),
        dataField("ac", &PersonData::ac),
        dataField("mac", &PersonData::mac),
        dataField("jlg", &PersonData::jlg),
        dataField("mlg", &PersonData::mlg),
        dataField("slg", &PersonData::slg),
        dataField("hlg", &PersonData::hlg),
        dataField("tlg", &PersonData::tlg),
        dataField("df", &PersonData::df),
        dataField("xf", &PersonData::xf),
        dataField("jf", &PersonData::jf),
        dataField("qf", &PersonData::qf),
        dataField("zf", &PersonData::zf),
        dataField("ld", &PersonData::ld),
        dataField("lq", &PersonData::lq),
        dataField("tz", &PersonData::tz),
        dataField("registerFinish", &PersonData::registerFinish),
        dataField("allowPoint", &PersonData::allowPoint),
        dataField("adCount", &PersonData::adCount),
        localField("adDate", &PersonData::adDate),
        dataField("adTimes", &PersonData::adTimes),
        dataField("randomMin", &PersonData::randomMin),
        dataField("adCheck", &PersonData::adCheck),
        dataField("md", &PersonData::md),
        dataField("Inventoryitems", &PersonData::Inventoryitems),
        localField("attackSlider", &PersonData::attackSlider),
        localField("bloodSlider", &PersonData::bloodSlider),
        localField("bloodText", &PersonData::bloodText),
        dataField("startTime", &PersonData::startTime),
        dataField("stopTime", &PersonData::stopTime),
        dataField("currentHp", &PersonData::currentHp),
        dataField("hangUpTime", &PersonData::hangUpTime),
        dataField("getExp", &PersonData::getExp),
    };
  }
};
