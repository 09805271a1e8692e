// The Sound object: control over the sounds of one clip (or of the whole
// movie) and over a sound attached from the library, through the Host.
#pragma once

#include "avm1_host.h"
#include "avm1_value.h"

namespace avm1 {

class VM;

// The clip a value names, by reference or by target path (0: none, or gone);
// shared with the clip built-ins.
ClipId ClipArg(VM& vm, const Value& v);

// Makes _global.Sound and its prototype.
void InstallSound(VM& vm);
// Once a frame: onSoundComplete for the sounds that played to their end
// since the last call, in the order they ended.
void DeliverSoundEvents(VM& vm);

}  // namespace avm1
