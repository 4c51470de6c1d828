#pragma once
// Every design token of the library in one include.
#include "MirravelUI/MvColor.hpp"
#include "MirravelUI/MvEnvironment.hpp"
#include "MirravelUI/MvKey.hpp"
#include "MirravelUI/MvLanguage.hpp"
#include "MirravelUI/MvShadow.hpp"
#include "MirravelUI/MvTextStyle.hpp"
