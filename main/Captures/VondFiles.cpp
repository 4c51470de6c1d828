#include "main/Captures/VondFiles.hpp"

#include "main/Board/VondAsksModel.hpp"
#include "main/Sync/UILanguage.hpp"
#include "main/Board/VondContent.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Url.hpp"
#include "platform/loop/Queue.hpp"

namespace mv {

namespace pb = platform::base;
namespace ak = platform::appkit;
using pb::Json;

std::string VondFiles::unconfirmedText() {
    return UILanguage::pick("文件版本待确认，请刷新后再打开。", "The file version is unconfirmed. Refresh before opening.");
}
std::string VondFiles::goneText() { return UILanguage::pick("这份文件已不在这台 Mac 上。", "This file is no longer on this Mac."); }
std::string VondFiles::cannotOpenText() { return UILanguage::pick("无法打开这份文件。", "Couldn't open this file."); }
std::string VondFiles::notOpenedHereText() {
    return UILanguage::pick("这是一个应用或程序，不会直接打开。请在访达中查看。",
                            "This is an app or a program, so it isn't opened from here. Show it in Finder instead.");
}

std::optional<std::string> VondFiles::accountKey(const VondAsksModel& asks) {
    const auto& s = asks.snapshot.peek();
    if (!s) return std::nullopt;
    return s->account_scope ? s->account_scope : s->account_revision;
}

VondFiles::VondFiles(VondAsksModel* asksModel) : asks(asksModel ? *asksModel : VondAsksModel::shared()) {
    auto last = std::make_shared<std::optional<std::optional<std::string>>>();
    m_accountObserver = asks.snapshot.sink([this, last](const std::shared_ptr<const VondAsksSnapshot>& s) {
        std::optional<std::string> key;
        if (s) key = s->account_scope ? s->account_scope : s->account_revision;
        if (*last && **last == key) return;
        *last = key;
        // A reply still out belongs to the old account.
        ++m_request;
        items.set({});
        error.set(std::nullopt);
    });
}

VondFiles::~VondFiles() {
    for (auto& end : m_ends) end();
}

void VondFiles::load(std::function<void()> done) {
    if (!done) done = [] {};
    loading.set(true);
    const int64_t request = ++m_request;
    std::weak_ptr<bool> alive = m_alive;
    keep(VondContent::callCancellable("localDeliverables", Json::object(), kCallTimeLimit, [this, alive, request, done](VondContent::Result r) {
        if (alive.expired()) return done();
        if (request != m_request) return done();   // a newer load (or an account change) decides
        if (!r.ok()) {
            error.set(r.failure ? r.failure->message : r.serializationError.value_or(""));
            loading.set(false);
            return done();
        }
        Json taken = pb::member(*r.data, "items") ? std::move((*r.data)["items"]) : Json::array();
        // A long list is decoded on a worker; it is published only if no newer load or account change came.
        if (!taken.is_array() || taken.size() <= kDecodedInPlace) return take(request, VondLocalFile::decodeList(taken), done);
        platform::loop::Queue::global(platform::loop::Qos::userInitiated).async([this, alive, request, done, taken = std::move(taken)] {
            auto decoded = std::make_shared<VondLocalFile::Decoded>(VondLocalFile::decodeList(taken));
            platform::loop::Queue::main().async([this, alive, request, done, decoded] {
                if (alive.expired()) return done();
                take(request, std::move(*decoded), done);
            });
        });
    }));
}

void VondFiles::take(int64_t request, VondLocalFile::Decoded decoded, const std::function<void()>& done) {
    if (request != m_request) return done();
    if (decoded.files) {
        items.set(std::move(*decoded.files));
        error.set(std::nullopt);
    } else {
        error.set(decoded.error);
    }
    loading.set(false);
    done();
}

void VondFiles::keep(std::function<void()> end) {
    // Only the ends of calls that may still be out are worth keeping; ending a finished one does nothing.
    if (m_ends.size() >= 64) m_ends.erase(m_ends.begin());
    m_ends.push_back(std::move(end));
}

void VondFiles::resolve(const VondLocalFile& file, std::function<void(Resolved)> done) {
    Json params = {{"id", file.id}, {"version", file.version}};
    std::weak_ptr<bool> alive = m_alive;
    keep(VondContent::callCancellable("localDeliverable", params, kCallTimeLimit, [file, done](VondContent::Result r) {
        if (!r.ok()) return done({std::nullopt, r.failure ? r.failure->message : r.serializationError.value_or("")});
        const Json* item = pb::object(*r.data, "item");
        if (!item || pb::str(*item, "id") != file.id || pb::strictInt(*item, "version") != file.version)
            return done({std::nullopt, unconfirmedText()});
        auto path = pb::str(*r.data, "open_path");
        if (!path || path->empty() || !pb::exists(*path)) return done({std::nullopt, goneText()});
        done({*path, std::nullopt});
    }));
}

void VondFiles::open(const VondLocalFile& file, bool reveal, std::function<void()> done) {
    if (!done) done = [] {};
    std::weak_ptr<bool> alive = m_alive;
    resolve(file, [this, alive, reveal, done](Resolved r) {
        if (alive.expired()) return done();
        if (!r.path) {
            error.set(r.failure);
            return done();
        }
        auto& ws = ak::Workspace::shared();
        if (reveal) {
            ws.activateFileViewerSelecting({*r.path});
        } else {
            // The service names the path; a bundle or a program there is shown, never launched from this list.
            auto info = pb::stat(*r.path);
            bool program = (info.isDir && r.path->ends_with(".app")) || (info.isDir && pb::isDir(*r.path + "/Contents/MacOS")) ||
                           (info.isRegular && info.isExecutable);
            if (program) {
                error.set(notOpenedHereText());
                return done();
            }
            // Escaped, so a "#" or "?" in a name cannot cut the path and open another file.
            if (!ws.open("file://" + pb::percentEncode(*r.path, "/"))) {
                error.set(cannotOpenText());
                return done();
            }
        }
        error.set(std::nullopt);
        done();
    });
}

}  // namespace mv
