#pragma once
// Tells which answered question ids are new since the previous look: the first look only remembers.
#include "main/Questions/NeedsYouChime.hpp"

namespace mv {

struct ZuliAnsweredWatch : NeedsYouChime {};

}  // namespace mv
