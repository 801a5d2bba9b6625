// The client's JSON readers: the first byte picks the record the rest is read as, among the
// shipped data files, the save file, the server's replies and the world's presence list.
// Reading must never throw; a record that reads must write out and read back unchanged,
// since the save file and the uploads are written that way.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzFailure.h"
#include "api/InfoResult.h"
#include "api/LoginResult.h"
#include "api/Result.h"
#include "api/ResultData.h"
#include "api/ResultItemData.h"
#include "api/ResultUserData.h"
#include "core/RecordJson.h"
#include "data/BaseData.h"
#include "data/GameData.h"
#include "data/MonsterData.h"
#include "data/PersonData.h"
#include "data/dropData.h"
#include "data/itemData.h"
#include "data/mapData.h"
#include "realtime/PersonInfo.h"

namespace {

template <class T>
void readBack(std::string_view text) {
  const JsonResult<T> read = RecordJson::fromText<T>(text);
  if (!read) {
    return;
  }
  const std::string written = RecordJson::toText(*read.value);
  const JsonResult<T> again = RecordJson::fromText<T>(written);
  if (!again || RecordJson::toText(*again.value) != written) {
    fuzzFailure("written record does not read back: " + written + " " + again.error);
  }
}

using Reader = void (*)(std::string_view);
const Reader kReaders[] = {
    &readBack<GameData<PersonData>>,
    &readBack<GameData<mapData>>,
    &readBack<GameData<MonsterData>>,
    &readBack<GameData<dropData>>,
    &readBack<GameData<itemData>>,
    &readBack<BaseData>,
    &readBack<Result>,
    &readBack<LoginResult>,
    &readBack<InfoResult>,
    &readBack<ResultData>,
    &readBack<ResultItemData>,
    &readBack<ResultUserData>,
    &readBack<std::vector<PersonInfo>>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const Reader reader = kReaders[data[0] % std::size(kReaders)];
  reader({reinterpret_cast<const char*>(data) + 1, size - 1});
  return 0;
}
