/*
 * Keeps the latest frames' timings in a ring and averages them when the read-out is drawn. Until
 * the ring is full, only its first count_ entries hold samples; afterwards each new one replaces
 * the oldest, and order does not matter to the sums.
 */
#include "frontend/frame_stats.h"

#include <imgui.h>

namespace citybus {

void FrameStats::add(double frame, double logic, double physics, double drawing) {
  samples_[next_] = {frame, logic, physics, drawing};
  next_ = (next_ + 1) % kFrames;
  if (count_ < kFrames) ++count_;
}

FrameStats::Shares FrameStats::shares() const {
  Sample sum;
  for (size_t i = 0; i < count_; ++i) {
    sum.frame += samples_[i].frame;
    sum.logic += samples_[i].logic;
    sum.physics += samples_[i].physics;
    sum.drawing += samples_[i].drawing;
  }
  Shares s;
  // Before the first sample the sum is zero; returning the zeroed shares avoids a division by it.
  if (sum.frame <= 0) return s;
  // Frames over total time, so slow frames weigh in fully: 60 frames in 1.2 seconds give 50.
  s.fps = count_ / sum.frame;
  s.logic = sum.logic / sum.frame;
  s.physics = sum.physics / sum.frame;
  s.drawing = sum.drawing / sum.frame;
  return s;
}

void FrameStats::draw() const {
  Shares s = shares();
  ImGui::SetNextWindowPos({8, 8});
  ImGui::SetNextWindowBgAlpha(0.6f);
  ImGui::Begin("frame", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                   ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoFocusOnAppearing |
                   ImGuiWindowFlags_NoNav);
  ImGui::SetWindowFontScale(0.7f);
  ImGui::Text("%.0f fps  %.1f ms", s.fps, s.fps > 0 ? 1000.0 / s.fps : 0.0);
  ImGui::Text("logic %3.0f %%", s.logic * 100);
  ImGui::Text("physics %3.0f %%", s.physics * 100);
  ImGui::Text("drawing %3.0f %%", s.drawing * 100);
  ImGui::End();
}

}  // namespace citybus
