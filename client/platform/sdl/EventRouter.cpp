/*
 * Translates SDL events into engine input, scrolling, text edits, pause and quit. handle is the
 * entry point, and pointer positions pass through the letterbox into reference pixels before they
 * reach the engine or a scroll view. A left press sets up state that later motion and release
 * events use, while typing and erasing go to the InputField selected at that moment.
 */
#include "platform/sdl/EventRouter.h"

#include <SDL2/SDL.h>

#include "platform/Engine.h"
#include "platform/ScreenPlacement.h"
#include "platform/widgets/InputField.h"
#include "platform/widgets/ScrollRect.h"

namespace engine {

namespace {

Vector2 point(int x, int y) {
  return {static_cast<float>(x), static_cast<float>(y)};
}

}  // namespace

EventRouter::EventRouter(Engine& engine, int windowWidth, int windowHeight)
    : engine_(engine), letterbox_(windowWidth, windowHeight) {}

void EventRouter::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      engine_.quit();
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      ++windowChanges_;
      break;
    case SDL_WINDOWEVENT:
      // The same event goes through two switches: the first counts changes that call for a redraw,
      // the second acts on the window's state. Some events, such as RESTORED, need both.
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
          ++windowChanges_;
          break;
        default:
          break;
      }
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // Pointer events handled after this convert with the new window size.
          letterbox_ = Letterbox(event.window.data1, event.window.data2);
          break;
        // The game runs on behind other windows: only a window the player cannot see is
        // one the game has gone to the background from.
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          setPaused(true);
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
          setPaused(false);
          break;
        case SDL_WINDOWEVENT_CLOSE:
          engine_.quit();
          break;
        default:
          break;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT) {
        press(letterbox_.toReference(point(event.button.x, event.button.y)));
      }
      break;
    case SDL_MOUSEBUTTONUP:
      // A release counts only after a press that landed on the screen, so letting go after a click
      // on the bars does nothing.
      if (event.button.button == SDL_BUTTON_LEFT && pressed_) {
        pressed_ = false;
        dragged_ = nullptr;
        // Moved first, so the release happens where the pointer is now, not where the last motion
        // left it.
        engine_.input().moveTo(letterbox_.toReference(point(event.button.x, event.button.y)));
        engine_.input().release();
      }
      break;
    case SDL_MOUSEMOTION:
      drag(letterbox_.toReference(point(event.motion.x, event.motion.y)));
      break;
    case SDL_MOUSEWHEEL:
      // SDL reports wheel-up as a positive y. Negated, one notch up is -60, which scrollBy turns
      // into a higher position.
      scrollBy(static_cast<float>(-event.wheel.y) * kWheelStep,
               letterbox_.toReference(point(event.wheel.mouseX, event.wheel.mouseY)));
      break;
    case SDL_TEXTINPUT:
      type(event.text.text);
      break;
    case SDL_KEYDOWN:
      if (event.key.keysym.sym == SDLK_BACKSPACE) {
        erase();
      } else if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) {
        if (InputField* field = focusedField()) {
          field->submit();
        }
      }
      break;
    default:
      break;
  }
}

void EventRouter::press(Vector2 at) {
  if (!Letterbox::onScreen(at)) {
    return;  // on the bars beside the screen
  }
  pressed_ = true;
  engine_.input().press(at);
  dragged_ = ScreenPlacement::scrollViewAt(engine_.scene(), at);
  if (dragged_ != nullptr) {
    dragAlive_ = dragged_->lifeToken();
    dragLastY_ = at.y;
  }
}

void EventRouter::drag(Vector2 at) {
  engine_.input().moveTo(at);
  // The view may be destroyed while the pointer is held; the expired token keeps the raw pointer
  // from being used.
  if (dragged_ == nullptr || dragAlive_.expired()) {
    return;
  }
  const float moved = at.y - dragLastY_;
  // Stored before the range is checked, so moves made while nothing can scroll don't cause a jump
  // later.
  dragLastY_ = at.y;
  // Dragging down shows what is above: the content follows the pointer.
  ScrollRect& scroll = *dragged_;
  const float range = ScreenPlacement::scrollRange(*scroll.gameObject());
  if (range > 0) {
    // A move of 30 over a range of 300 adds 0.1.
    scroll.verticalNormalizedPosition = scroll.verticalNormalizedPosition + moved / range;
  }
}

void EventRouter::scrollBy(float pixels, Vector2 at) {
  ScrollRect* scroll = ScreenPlacement::scrollViewAt(engine_.scene(), at);
  if (scroll == nullptr) {
    return;
  }
  const float range = ScreenPlacement::scrollRange(*scroll->gameObject());
  // Guards the division when there is nothing to scroll.
  if (range > 0) {
    scroll->verticalNormalizedPosition = scroll->verticalNormalizedPosition - pixels / range;
  }
}

GameObject* EventRouter::pressed() const {
  return engine_.input().pressed();
}

InputField* EventRouter::focusedField() const {
  GameObject* selected = engine_.input().selected();
  // The selected control may have been hidden since; typing then goes nowhere.
  if (selected == nullptr || !selected->activeInHierarchy()) {
    return nullptr;
  }
  return selected->getComponent<InputField>();
}

void EventRouter::type(const char* text) {
  if (InputField* field = focusedField()) {
    field->setText(field->text() + text);
  }
}

void EventRouter::erase() {
  InputField* field = focusedField();
  if (field == nullptr || field->text().empty()) {
    return;
  }
  std::string text = field->text();
  // Back over continuation bytes to the start of the last character.
  std::size_t end = text.size() - 1;
  // UTF-8 continuation bytes have the form 10xxxxxx. For é, stored as C3 A9, end steps from A9
  // back to C3, and the resize drops both.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
    --end;
  }
  text.resize(end);
  field->setText(std::move(text));
}

void EventRouter::setPaused(bool paused) {
  // Several events can report one change, and SHOWN can arrive without a pause before it.
  // Comparing with the stored state makes pause and resume alternate, starting with a pause.
  if (paused == paused_) {
    return;
  }
  paused_ = paused;
  if (paused) {
    engine_.pause();
  } else {
    engine_.resume();
  }
}

}  // namespace engine
