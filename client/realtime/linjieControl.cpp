/*
 * Serves the page's buttons: close tells the world server of the move with a login message that
 * names the main city and the nickname, and the other two show a fixed notice.
 */
#include "realtime/linjieControl.h"

#include "Message.pb.h"
#include "data/loadJson.h"
#include "platform/GameObject.h"
#include "platform/LayoutFields.h"
#include "platform/Log.h"
#include "protocol/mapEnum.h"
#include "protocol/msgTypEnum.h"
#include "realtime/NettyService.h"
#include "ui/tooltip.h"

void linjieControl::configure(engine::LayoutFields& fields) {
  fields.object("主页", [this](engine::GameObject* found) { 主页 = found; });
}

void linjieControl::close() {
  Message message;
  message.set_msgtype(static_cast<std::int32_t>(msgTypEnum::login));
  message.set_map(mapName(mapEnum::主城));
  message.set_msg(loadJson::Instance().userData.nickName);
  NettyService::Instance().send(message);
  // The page opens whatever became of the send, whose outcome is not looked at here.
  if (主页 != nullptr) {
    主页->setActive(true);
  }
  engine::Log::info("这里有没有登出");
}

void linjieControl::createZm() {
  tooltip::Instance().全局问号("需要一千个万界本源才能创建宗门，您的本源尚且不足");
}

void linjieControl::addZm() {
  tooltip::Instance().全局问号("此片区域没有宗门，请寻找一座宗门加入");
}
