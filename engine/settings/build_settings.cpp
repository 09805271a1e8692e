#include "build_settings.h"

const char kProductLinkText[] = MVLF_PRODUCT_LINK_TEXT;
const char kProductLinkURL[] = MVLF_PRODUCT_LINK_URL;
const char kFlashPlayerURL[] = MVLF_FLASH_PLAYER_URL;
