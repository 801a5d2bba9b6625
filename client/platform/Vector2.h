/*
 * A pair of floats for points and sizes, with component-wise sum and difference and exact,
 * tolerance-free equality.
 */
#pragma once

namespace engine {

struct Vector2 {
  float x = 0;
  float y = 0;

  friend bool operator==(const Vector2&, const Vector2&) = default;
  friend Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
};

}  // namespace engine
