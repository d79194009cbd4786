#pragma once
// One text element as a translation found it, so that the way back restores it exactly.

#include <string>

#include "platform/handle.h"
#include "platform/ui.h"

namespace citybus {

struct SafeText {
  SafeText(Text& element, std::string before)
      : text(&element), first(std::move(before)), firstSize(element.fontSize) {}

  Ref<Text> text;         // empty once the element is destroyed
  std::string first;      // the text before translation
  int firstSize;          // the font size before translation
  std::string shown;      // what the translation set, to tell whether the game rewrote it since
  int shownSize = 0;
};

}  // namespace citybus
