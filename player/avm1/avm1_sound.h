// The Sound object: control over the sounds of one clip (or of the whole
// movie) and over a sound attached from the library, through the Host.
#pragma once

namespace avm1 {

class VM;

// Makes _global.Sound and its prototype.
void InstallSound(VM& vm);
// Once a frame: onSoundComplete for the sounds that played to their end
// since the last call, in the order they ended.
void DeliverSoundEvents(VM& vm);

}  // namespace avm1
