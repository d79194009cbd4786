#pragma once
// The frame-time read-out (F3): frames per second and the share of the frame taken by the game
// logic, the physics and the drawing, averaged over the last second or so.

#include <array>
#include <cstddef>

namespace citybus {

class FrameStats {
 public:
  struct Shares {
    double fps = 0;
    double logic = 0, physics = 0, drawing = 0;  // fractions of the frame
  };

  // One frame's real seconds: all of it, and the parts spent in logic, physics and drawing.
  void add(double frame, double logic, double physics, double drawing);
  Shares shares() const;
  // Draws the read-out into the interface's frame (between its begin and render).
  void draw() const;

 private:
  static constexpr size_t kFrames = 60;
  struct Sample {
    double frame = 0, logic = 0, physics = 0, drawing = 0;
  };
  std::array<Sample, kFrames> samples_{};
  size_t next_ = 0, count_ = 0;
};

}  // namespace citybus
