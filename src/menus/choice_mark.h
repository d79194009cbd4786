#pragma once
// The mark of the chosen one among a row of buttons (a tab, a quality, a language, a page): its
// picture is tinted, the others keep their own colour.

#include "platform/math.h"
#include "platform/scene.h"

namespace citybus {

// The tint of a chosen button's picture.
inline constexpr Color kChosenTint{1.0f, 0.78f, 0.25f, 1.0f};

// Tints the button's picture when `chosen`, else shows it plain.
void markChoice(const Ref<SceneObject>& button, bool chosen);

}  // namespace citybus
