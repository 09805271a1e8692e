// Hands the deletion of the running uninstaller and of its folder to a hidden
// batch process that outlives it.
#pragma once

void StartSelfRemoval();
