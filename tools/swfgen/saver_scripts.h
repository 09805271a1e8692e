// Saver-like movies whose pictures scripts make (mvlf-swfgen --scripted):
//   starfield  stars placed by attachMovie at Math.random() places, each
//              moved to the right by its own onEnterFrame, wrapping round;
//   clock      a dial with hour, minute and second hands drawn with the
//              drawing API from Date every frame;
//   pattern    a rosette of twelve petals in two colours (curveTo) with a red
//              hub ringed in white, over a linear gradient from navy (left)
//              to maroon (right), drawn once.
// Each is laid out on the movie's size; the engine's tests check them at pixels.
#pragma once
#include <string>

#include "swf_writer.h"

namespace swfw {

// The named movie's tags (with its background); false with a reason for an unknown name.
bool ScriptedSaver(const std::string& name, int width, int height, Tags* tags, std::string* why);

}  // namespace swfw
