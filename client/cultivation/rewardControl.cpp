/*
 * On each enable, fetches the player's record and writes adTimes and adCount into the text widgets
 * held by 广告's singleton; an absent widget is skipped, and a code other than 200 changes neither.
 */
#include "cultivation/rewardControl.h"

#include <string>

#include "ads/广告.h"
#include "api/ApiClient.h"
#include "api/InfoResult.h"
#include "core/global.h"
#include "platform/widgets/Text.h"

void rewardControl::onEnable() {
  ApiClient::Get<InfoResult>(global::url + "/getGameInfo").Then([](const InfoResult& reply) {
    if (reply.code != 200) {
      return;
    }
    广告& ad = 广告::Instance();
    if (engine::Text* times = ad.限制观看次数.get()) {
      times->setText(std::to_string(reply.user.adTimes));
    }
    if (engine::Text* count = ad.万界本源.get()) {
      count->setText("万界本源:\t" + std::to_string(reply.user.adCount));
    }
  });
}
