// The engine's one application object.
#include "runtime/saver_app.h"

CSaverApp theApp;
