#pragma once
// The application's main menu (AppDelegate::installAppMenu) and the two window observers that switch the
// activation policy: regular while a titled window is key, accessory once the last one closes.
#include "main/Shell/AppDelegate.hpp"
