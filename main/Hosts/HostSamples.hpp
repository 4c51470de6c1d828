#pragma once
// Sample models for the host views' previews: never run a command (the hooks model is fixed, the tools
// models only hold what was set on them).
#include <memory>
#include <string>

#include "main/Hosts/AgentSetupModel.hpp"
#include "main/Hosts/HooksModel.hpp"
#include "main/Records/HostToolsModel.hpp"

namespace mv::hostsamples {

HostToolsModel::Change change(std::string id, std::string path, std::string action, bool installed, bool edited = false);
HostToolsModel::Conflict conflict(std::string id, std::string path, std::string piece, bool replaceable = true);
HooksModel::Hook hook(std::string agent, std::string file, bool installed, bool current);
std::string home(const std::string& rest);

// Sample sets keep their models for the process; each name is one set.
HooksModel& hooks(const std::string& name);
HostToolsModel& tools(const std::string& name, const std::string& host);
AgentSetupModel& setup(const std::string& name);

}  // namespace mv::hostsamples
