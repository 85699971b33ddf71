#pragma once

// How release texts are shown and drawn, in quarrow.ini, group "texts": blinking in the
// window, the DOS aspect SAUCE may ask for, and the pictures' background and scale.

#include "core/AppState.h"

namespace quarrow {

struct TextSettings {
    bool blink = false;        // blink without iCE colours blinks in the window
    bool dosAspect = true;     // pictures keep the 1.35 aspect a SAUCE record asks for
    bool transparent = false;  // pictures leave the black background out
    int scale = 1;             // pictures' scale, 1..8
};

TextSettings LoadTextSettings(const AppState& state);
void SaveTextSettings(const AppState& state, const TextSettings& settings);

}  // namespace quarrow
