// Fixed values that vary by build: the web addresses the dialogs link to and
// the settings dialog's banner, kept scrambled.
#pragma once
#include "banner.h"
#include "settings_config.h"

extern const char kProductLinkText[];  // the authoring product's address as shown
extern const char kProductLinkURL[];   // what the product link opens
extern const char kFlashPlayerURL[];   // the Flash Player download page

constexpr unsigned char kBannerAddend = MVLF_BANNER_ADDEND;
inline constexpr auto kBannerText = banner::ScrambleText(MVLF_BANNER_TEXT, kBannerAddend);
