/*
 * Takes a player from registration or login to the page their character needs. The layout hands
 * over the panels, start finds the fields and buttons inside them by child index, and each button
 * click fills currentRequest before post sends it. A reply code of 200 means success; other codes
 * go to the topdown notice, while failed requests go to the error notice. A successful login sets
 * the bearer token as a default header, asks for the character and passes it to enterGame, which
 * subclasses may replace. The widget references may be empty, so access to them goes through
 * checks or through textOf and setText.
 */
#include "account/loginControl.h"

#include "ads/广告.h"
#include "api/ApiClient.h"
#include "api/InfoResult.h"
#include "api/LoginModel.h"
#include "api/LoginResult.h"
#include "core/global.h"
#include "data/loadJson.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/LayoutFields.h"
#include "platform/Log.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/InputField.h"
#include "platform/widgets/Text.h"
#include "ui/BannerAnimation.h"
#include "ui/tooltip.h"
#include "ui/uiControl.h"

namespace {

// The widget of type T at the panel's child index, or nothing after an error naming it.
template <class T>
T* widgetAt(engine::GameObject* panel, std::size_t index, const char* member) {
  // Stays null when the panel is unset, the index is past its last child, or the child lacks a T.
  // The three cases share one log line, and the page goes on without that widget.
  T* widget = nullptr;
  if (panel != nullptr && index < panel->childCount()) {
    widget = panel->child(index)->getComponent<T>();
  }
  if (widget == nullptr) {
    engine::Log::error(std::string("loginControl: no ") + member + " at child " +
                       std::to_string(index));
  }
  return widget;
}

// A null object is skipped without a log entry, so a layout without a loading mark or a panel
// still works.
void setActive(engine::GameObject* object, bool active) {
  if (object != nullptr) {
    object->setActive(active);
  }
}

}  // namespace

void loginControl::configure(engine::LayoutFields& fields) {
  // The inner callback refers to the component's own field, not to a local, so it writes straight
  // into this page. The keys are matched as text, which is why the spelling "regesterPanel" must
  // agree with the layout.
  const auto object = [&fields](const char* key, engine::GameObject*& member) {
    fields.object(key, [&member](engine::GameObject* found) { member = found; });
  };
  object("loginPanel", loginPanel);
  object("regesterPanel", regesterPanel);
  object("loading", loading);
  object("error", error);
  object("topdown", topdown);
}

// Needs the panels from configure. The child indexes passed here are the contract with the layout:
// reordering a panel's children breaks the lookup even though the names stay the same.
void loginControl::start() {
  registerName = widgetAt<engine::InputField>(regesterPanel, 0, "registerName");
  registerpassword = widgetAt<engine::InputField>(regesterPanel, 1, "registerpassword");
  registerButton = widgetAt<engine::Button>(regesterPanel, 2, "registerButton");
  loginName = widgetAt<engine::InputField>(loginPanel, 0, "loginName");
  loginPassword = widgetAt<engine::InputField>(loginPanel, 1, "loginPassword");
  loginButton = widgetAt<engine::Button>(loginPanel, 2, "loginButton");

  // The click handlers hold a Ref and test it before use, so a click that comes after the page is
  // gone does nothing.
  const engine::Ref<loginControl> self(this);
  if (registerButton) {
    registerButton->onClick.add([self] {
      if (self) {
        self->registerClick();
      }
    });
  }
  if (loginButton) {
    loginButton->onClick.add([self] {
      if (self) {
        self->loginClick();
      }
    });
  }

  engine::Engine& engine = engine::Engine::current();
  // The stored user name decides whether anything is filled in. The password may be absent even
  // then, because remember keeps the name when storing the password fails; the field is then left
  // empty.
  if (engine.preferences().hasKey(usernameKey)) {
    setText(loginName, engine.preferences().getString(usernameKey));
    setText(loginPassword, engine.credentials().get(passwordKey).value_or(""));
  }
}

// Drops the Authorization header set by an earlier login, so coming back to this page starts
// without the previous player's token.
void loginControl::onEnable() {
  engine::Engine::current().http().clearDefaultHeaders();
  loadJson::Instance().dataInit();
}

void loginControl::registerClick() {
  setLoading(true);
  // Read once and sent in both password positions of the model; loginClick leaves the last one
  // empty.
  const std::string password = textOf(registerpassword);
  currentRequest = ApiRequest(global::url + "/register");
  currentRequest.setBody(LoginModel{textOf(registerName), password, password});
  post(&loginControl::registerReply);
}

void loginControl::loginClick() {
  setLoading(true);
  currentRequest = ApiRequest(global::url + "/login");
  currentRequest.setBody(LoginModel{textOf(loginName), textOf(loginPassword), ""});
  post(&loginControl::loginReply);
}

// Shared by both buttons: onReply selects the handler for a reply that arrived, whatever its code.
// The caller must have filled currentRequest and switched the loading mark on.
void loginControl::post(void (loginControl::*onReply)(const LoginResult&)) {
  const engine::Ref<loginControl> self(this);
  ApiClient::Post<LoginResult>(currentRequest)
      .Then([self, onReply](const LoginResult& reply) {
        if (self) {
          (self.get()->*onReply)(reply);
        }
      })
      .Catch([self](const std::string& message) {
        // The reply handlers do not run on this path, so the loading mark has to be hidden here as
        // well.
        if (self) {
          self->setLoading(false);
          self->showError(message);
        }
      });
}

// Success does not log the player in. It stores the name and password, copies them to the login
// panel and switches panels, leaving only the login button to press.
void loginControl::registerReply(const LoginResult& reply) {
  if (reply.code == 200) {
    tooltip::Instance().openSuccess(reply.msg);
    const std::string name = textOf(registerName);
    const std::string password = textOf(registerpassword);
    remember(name, password);
    setText(loginName, name);
    setText(loginPassword, password);
    setActive(regesterPanel, false);
    setActive(loginPanel, true);
  } else {
    showTopdown(reply.msg);
  }
  setLoading(false);
}

void loginControl::loginReply(const LoginResult& reply) {
  if (reply.code == 200) {
    // Set before "/getGameInfo" is requested, so the token is already in place when that call is
    // made.
    engine::Engine::current().http().setDefaultHeader("Authorization", "Bearer " + reply.token);
    const engine::Ref<loginControl> self(this);
    // Without the character the page stays as it is, but the player is told why.
    ApiClient::Get<InfoResult>(global::url + "/getGameInfo")
        .Then([self](const InfoResult& info) {
          if (self) {
            self->gameInfoReply(info);
          }
        })
        .Catch([self](const std::string& message) {
          if (self) {
            self->showError(message);
          }
        });
  } else {
    showTopdown(reply.msg);
  }
  // Reached as soon as the login itself is answered; the character request started above may still
  // be running.
  setLoading(false);
}

void loginControl::gameInfoReply(const InfoResult& reply) {
  if (reply.code != 200) {
    showTopdown(reply.msg);
    return;
  }
  enterGame(reply.user);
}

void loginControl::registerForAd() {
  tooltip::Instance().通用提示框全局(
      "为防止无成本注册多个小号，特做如下防护，注册新号需感悟天道，修仙世界人太多，撑不住一人多号，"
      "一人便是一个宗门。",
      "感悟天道");
}

// Three outcomes: registerFinish other than "0" opens "主页"; "0" with absorbExp 0 opens "角色" to
// create a character; "0" with any other absorbExp shows the 主页死亡 notice. For example, a record
// with "0" and the 10 that rolePageControl::checkNext writes gets the notice, not the creation
// page.
void loginControl::enterGame(const PersonData& user) {
  广告& ad = 广告::Instance();
  if (ad.限制观看次数) {
    ad.限制观看次数->setText(std::to_string(user.adTimes));
  }
  if (ad.万界本源) {
    ad.万界本源->setText("万界本源:\t" + std::to_string(user.adCount));
  }
  // Stored before any page is opened, since rolePageControl works directly on this record.
  loadJson::Instance().userData = user;
  remember(textOf(loginName), textOf(loginPassword));
  if (user.registerFinish != "0") {
    uiControl::Instance().jumpPage("主页");
  } else if (user.absorbExp == 0) {
    uiControl::Instance().jumpPage("角色");
  } else if (engine::GameObject* notice = tooltip::Instance().主页死亡) {
    notice->setActive(true);
  } else {
    engine::Log::error("loginControl: tooltip.主页死亡 is not set");
  }
}

void loginControl::remember(const std::string& name, const std::string& password) {
  engine::Engine& engine = engine::Engine::current();
  engine.preferences().setString(usernameKey, name);
  // The name is already stored at this point, so a failure costs the player only the remembered
  // password.
  if (!engine.credentials().set(passwordKey, password)) {
    engine::Log::error("loginControl: the password could not be remembered");
  }
}

void loginControl::showTopdown(const std::string& message) {
  if (topdown == nullptr) {
    engine::Log::error("loginControl: topdown is not set");
    return;
  }
  topdown->setActive(true);
  // A refusal shown while an earlier one still stands gets its whole time.
  if (auto* animation = topdown->getComponent<BannerAnimation>()) {
    animation->restart();
  }
  if (auto* text = topdown->getComponentInChildren<engine::Text>()) {
    text->setText(message);
  }
}

void loginControl::showError(const std::string& message) {
  if (error == nullptr) {
    engine::Log::error("loginControl: error is not set");
    return;
  }
  error->setActive(true);
  // The index must be below the child count: an error object with one child has no child 1, so
  // body stays null and the missing text is logged, with the notice already visible.
  engine::GameObject* body = error->childCount() > 1 ? error->child(1) : nullptr;
  engine::GameObject* line = body != nullptr && body->childCount() > 0 ? body->child(0) : nullptr;
  if (auto* text = line != nullptr ? line->getComponent<engine::Text>() : nullptr) {
    text->setText(message);
  } else {
    engine::Log::error("loginControl: error has no text at child 0 of child 1");
  }
}

void loginControl::setLoading(bool shown) {
  setActive(loading, shown);
}

// A missing field reads as empty text, so requests can be built without checking each widget.
std::string loginControl::textOf(const engine::Ref<engine::InputField>& field) {
  return field ? field->text() : std::string();
}

void loginControl::setText(const engine::Ref<engine::InputField>& field, const std::string& text) {
  if (field) {
    field->setText(text);
  }
}
