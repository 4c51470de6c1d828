#pragma once
// Every design token of the library in one include.
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvKey.hpp"
#include "MirravelUI/State/MvLanguage.hpp"
#include "MirravelUI/State/MvShadow.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
