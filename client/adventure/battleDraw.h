#pragma once

// The battle's uniform draws from the engine's random source.
class battleDraw {
 public:
  // An integer from a to b, both included; bounds given the wrong way round still give a value
  // between the two.
  static int between(int a, int b);
  // An integer from 0 to m − 1; 0, without a draw, when m is 0 or less.
  static int below(int m);
  // A real from a to b, both included.
  static float real(float a, float b);
};
