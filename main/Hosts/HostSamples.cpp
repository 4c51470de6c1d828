#include "main/Hosts/HostSamples.hpp"

#include <map>

#include "platform/base/Places.hpp"

namespace mv::hostsamples {

HostToolsModel::Change change(std::string id, std::string path, std::string action, bool installed, bool edited) {
    HostToolsModel::Change c;
    c.id = std::move(id);
    c.path = std::move(path);
    c.action = std::move(action);
    c.installed = installed;
    c.edited = edited;
    if (c.id == "mcp_server") {
        c.preview = "[mcp_servers.mirravel]\ncommand = \"/Applications/Mirravel Vond.app/Contents/Helpers/node\"\nargs = [\"mcp/src/server.mjs\"]";
        c.marker = "mcp_servers.mirravel";
    } else if (c.id == "skill") {
        c.preview = "---\nname: mirravel\ndescription: Keep track of the person's tasks\n---";
    } else if (c.id == "rules") {
        c.preview = "<!-- mirravel:start -->\nRecord each task the person hands you.\n<!-- mirravel:end -->";
        c.marker = "<!-- mirravel -->";
    } else {
        c.preview = "{\"SessionStart\": [{\"command\": \"mirravel-hook session\"}]}";
    }
    if (edited) c.current = c.preview + "\n# my own line";
    return c;
}

HostToolsModel::Conflict conflict(std::string id, std::string path, std::string piece, bool replaceable) {
    HostToolsModel::Conflict c;
    c.id = std::move(id);
    c.path = std::move(path);
    c.piece = std::move(piece);
    c.replaceable = replaceable;
    return c;
}

HooksModel::Hook hook(std::string agent, std::string file, bool installed, bool current) {
    HooksModel::Hook h;
    h.agent = std::move(agent);
    h.file = std::move(file);
    h.configExists = true;
    h.installed = installed;
    h.current = current;
    if (installed) h.written = "{\"matcher\": \"*\", \"hooks\": [{\"type\": \"command\", \"command\": \"mirravel-hook\"}]}";
    return h;
}

std::string home(const std::string& rest) { return platform::base::Places::home() + rest; }

HooksModel& hooks(const std::string& name) {
    static std::map<std::string, std::unique_ptr<HooksModel>> all;
    auto& slot = all[name];
    if (!slot) {
        slot = std::make_unique<HooksModel>();
        slot->fixed = true;
        slot->loaded = true;
    }
    return *slot;
}

HostToolsModel& tools(const std::string& name, const std::string& host) {
    static std::map<std::string, std::unique_ptr<HostToolsModel>> all;
    auto& slot = all[name + "/" + host];
    if (!slot) slot = std::make_unique<HostToolsModel>(host);
    return *slot;
}

AgentSetupModel& setup(const std::string& name) {
    static std::map<std::string, std::unique_ptr<AgentSetupModel>> all;
    auto& slot = all[name];
    if (!slot) slot = std::make_unique<AgentSetupModel>();
    return *slot;
}

}  // namespace mv::hostsamples
