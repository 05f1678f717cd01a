// A modal question with two buttons, shown in a small window of its own.
#pragma once

#include <string>

#include "pellora/platform/pixel_canvas.h"

namespace pellora::platform {

struct YesNoQuestion {
  std::string caption;  // the window title
  std::string text;     // may hold line feeds; long lines are wrapped at word boundaries
  std::string yes_label = "Ja";
  std::string no_label = "Nein";
};

enum class DialogAnswer { Yes, No, NoDisplay };

// Shows the question with an error sign and blocks until it is answered: a click on a button, Return or
// space on the focused button (the yes button to begin with; Tab and the arrow keys move the focus),
// the first letter of a label, or Escape or closing the window for No. NoDisplay when no window can be
// shown; No when the display goes away while the question is open.
DialogAnswer ask_yes_no(const YesNoQuestion& question);

struct YesNoButtons {
  Rect yes;
  Rect no;
};
// Where the two buttons sit in a question window of the given size: bottom right, yes left of no.
YesNoButtons yes_no_button_rects(int window_width, int window_height);

}  // namespace pellora::platform
