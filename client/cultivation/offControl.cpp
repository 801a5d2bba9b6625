/*
 * Each time the panel is enabled, it posts the logged-in record and turns the reply into the
 * welcome text. A code other than 200 drops the HTTP client's default headers and jumps to the
 * page "主页", while a failed request shows its message; in both cases startFlag is left as it was.
 */
#include "cultivation/offControl.h"

#include <string>

#include "api/ApiClient.h"
#include "api/ResultUserData.h"
#include "api/apiControl.h"
#include "cultivation/mainControl.h"
#include "data/loadJson.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Http.h"
#include "platform/LayoutFields.h"
#include "platform/widgets/Text.h"
#include "ui/tooltip.h"
#include "ui/uiControl.h"

void offControl::configure(engine::LayoutFields& fields) {
  fields.object("text",
                [this](engine::GameObject* found) { text = found->getComponent<engine::Text>(); });
  fields.object("gm", [this](engine::GameObject* found) { gm = found; });
}

void offControl::onEnable() {
  offUp();
}

void offControl::offUp() {
  ApiRequest& request = apiControl::Instance().offUpLine;
  request.setBody(loadJson::Instance().userData);
  engine::Ref<offControl> self = this;
  ApiClient::Post<ResultUserData>(request)
      .Then([self](const ResultUserData& reply) {
        if (reply.code != 200) {
          engine::Engine::current().http().clearDefaultHeaders();
          uiControl::Instance().jumpPage("主页");
          return;
        }
        // The panel may be gone when the reply arrives, so only its text depends on this check.
        // startFlag is set outside it, and absorption resumes either way.
        if (offControl* panel = self.get()) {
          if (engine::Text* shown = panel->text.get()) {
            shown->setText("道友欢迎归来\n您的离线时长为" + reply.data.hangUpTime +
                           "\n在您离线的这段期间，您共获得:\n" + std::to_string(reply.data.getExp) +
                           "灵气");
          }
        }
        mainControl::Instance().startFlag = true;
      })
      .Catch([](const std::string& message) { tooltip::Instance().openError(message); });
}
