#pragma once
// Stored settings in views: a binding to a user-defaults key that redraws the view whenever the key is written,
// here or anywhere else (equal values included).
//   auto chime = ui::storedBool(ctx, "zuliChime", true);   ui::Toggle("Chime", chime)
#include <cstdint>
#include <string>

#include "platform/base/Defaults.hpp"
#include "platform/ui/View.hpp"

namespace platform::ui {

Binding<bool> storedBool(Context& ctx, const std::string& key, bool fallback,
                         base::Defaults& defaults = base::Defaults::standard());
Binding<int64_t> storedInt(Context& ctx, const std::string& key, int64_t fallback,
                           base::Defaults& defaults = base::Defaults::standard());
Binding<double> storedDouble(Context& ctx, const std::string& key, double fallback,
                             base::Defaults& defaults = base::Defaults::standard());
Binding<std::string> storedString(Context& ctx, const std::string& key, std::string fallback,
                                  base::Defaults& defaults = base::Defaults::standard());

}  // namespace platform::ui
