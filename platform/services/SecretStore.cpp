// Compiled on its own (no unity batch): GLib's headers define macros the other sources do not expect.
#include "platform/services/SecretStore.hpp"

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace platform::services::SecretStore {

namespace {

// The item schema: a service and an account, as generic passwords are keyed.
const SecretSchema* schema() {
    static const SecretSchema s = {
        "app.mirravel.vond.GenericPassword",
        SECRET_SCHEMA_NONE,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

// Cancels its cancellable when the time is up, unless it was let go first.
class Deadline {
public:
    explicit Deadline(double seconds) : m_cancel(g_cancellable_new()) {
        m_thread = std::thread([this, seconds] {
            std::unique_lock<std::mutex> lock(m_mu);
            if (!m_cv.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return m_done; }))
                g_cancellable_cancel(m_cancel);
        });
    }
    ~Deadline() {
        {
            std::lock_guard<std::mutex> lock(m_mu);
            m_done = true;
        }
        m_cv.notify_all();
        m_thread.join();
        g_object_unref(m_cancel);
    }
    GCancellable* cancellable() const { return m_cancel; }

private:
    GCancellable* m_cancel;
    std::mutex m_mu;
    std::condition_variable m_cv;
    bool m_done = false;
    std::thread m_thread;
};

struct Error {
    GError* e = nullptr;
    ~Error() {
        if (e) g_error_free(e);
    }
    std::string text() const { return e ? e->message : "unknown"; }
    // Our own refusal of a prompt: the item or collection is locked.
    bool prompted() const { return e && e->domain == G_IO_ERROR && e->code == G_IO_ERROR_PERMISSION_DENIED; }
};

GHashTable* attributes(const std::string& service, const std::optional<std::string>& account) {
    GHashTable* t = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(t, g_strdup("service"), g_strdup(service.c_str()));
    if (account) g_hash_table_insert(t, g_strdup("account"), g_strdup(account->c_str()));
    return t;
}

}  // namespace

}  // namespace platform::services::SecretStore

// A service proxy whose prompts are refused at once, so that nothing ever asks the person.
extern "C" {
typedef struct {
    SecretService parent;
} MvQuietService;
typedef struct {
    SecretServiceClass parent_class;
} MvQuietServiceClass;
GType mv_quiet_service_get_type(void);
}

G_DEFINE_TYPE(MvQuietService, mv_quiet_service, SECRET_TYPE_SERVICE)

static GVariant* mv_quiet_prompt_sync(SecretService*, SecretPrompt*, GCancellable*, const GVariantType*, GError** error) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "a prompt would be needed");
    return nullptr;
}

static void mv_quiet_prompt_async(SecretService* self, SecretPrompt*, const GVariantType*, GCancellable*,
                                  GAsyncReadyCallback callback, gpointer data) {
    GTask* task = g_task_new(self, nullptr, callback, data);
    g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "a prompt would be needed");
    g_object_unref(task);
}

static GVariant* mv_quiet_prompt_finish(SecretService*, GAsyncResult* result, GError** error) {
    return static_cast<GVariant*>(g_task_propagate_pointer(G_TASK(result), error));
}

static void mv_quiet_service_class_init(MvQuietServiceClass* klass) {
    SecretServiceClass* s = SECRET_SERVICE_CLASS(klass);
    s->prompt_sync = mv_quiet_prompt_sync;
    s->prompt_async = mv_quiet_prompt_async;
    s->prompt_finish = mv_quiet_prompt_finish;
}

static void mv_quiet_service_init(MvQuietService*) {}

namespace platform::services::SecretStore {

struct Connection::State {
    std::mutex mu;
    GDBusConnection* bus = nullptr;
    SecretService* service = nullptr;
    ~State() {
        if (service) g_object_unref(service);
        if (bus) g_object_unref(bus);
    }
    // The items of the service (and account, when given), locked ones too, without their secrets unless asked.
    GList* search(const std::string& svc, const std::optional<std::string>& account, bool secrets, GCancellable* c,
                  Error& err) {
        GHashTable* attrs = attributes(svc, account);
        int flags = SECRET_SEARCH_ALL | (secrets ? SECRET_SEARCH_LOAD_SECRETS : 0);
        GList* found = secret_service_search_sync(service, schema(), attrs, static_cast<SecretSearchFlags>(flags), c, &err.e);
        g_hash_table_unref(attrs);
        return found;
    }
};

std::shared_ptr<Connection> Connection::open(double timeLimit, std::string* why) {
    auto fail = [why](std::string reason) -> std::shared_ptr<Connection> {
        if (why) *why = std::move(reason);
        return nullptr;
    };
    std::shared_ptr<Connection> c(new Connection());
    c->m = std::make_unique<State>();
    Deadline deadline(timeLimit);
    Error err;
    // The session bus GLib keeps for the process, which libsecret's proxies use too. Losing it must not end the
    // application, as it would by default.
    c->m->bus = g_bus_get_sync(G_BUS_TYPE_SESSION, deadline.cancellable(), &err.e);
    if (!c->m->bus) return fail("the session bus did not answer: " + err.text());
    g_dbus_connection_set_exit_on_close(c->m->bus, FALSE);
    gpointer made = g_initable_new(mv_quiet_service_get_type(), deadline.cancellable(), &err.e, "g-flags",
                                   G_DBUS_PROXY_FLAGS_NONE, "g-name", "org.freedesktop.secrets", "g-bus-type",
                                   G_BUS_TYPE_SESSION, "g-object-path", "/org/freedesktop/secrets", "g-interface-name",
                                   "org.freedesktop.Secret.Service", "flags", SECRET_SERVICE_OPEN_SESSION, nullptr);
    if (!made) return fail("no secret service answered: " + err.text());
    c->m->service = SECRET_SERVICE(made);
    const gchar* algorithms = secret_service_get_session_algorithms(c->m->service);
    if (!algorithms || std::strcmp(algorithms, "plain") == 0)
        return fail("the secret service would take secrets in the clear");
    return c;
}

Connection::~Connection() = default;

Status Connection::read(const std::string& svc, const std::string& account, std::string* data) {
    std::lock_guard<std::mutex> lock(m->mu);
    Deadline deadline(callTimeLimit);
    Error err;
    GList* found = m->search(svc, account, true, deadline.cancellable(), err);
    if (err.e) return Status::failed;
    Status status = Status::notFound;
    for (GList* l = found; l && status == Status::notFound; l = l->next) {
        auto* item = SECRET_ITEM(l->data);
        if (secret_item_get_locked(item)) {
            status = Status::locked;
            continue;
        }
        SecretValue* value = secret_item_get_secret(item);
        if (!value) {
            status = Status::failed;
            continue;
        }
        gsize n = 0;
        const gchar* bytes = secret_value_get(value, &n);
        if (data) data->assign(bytes, n);
        secret_value_unref(value);
        status = Status::ok;
    }
    g_list_free_full(found, g_object_unref);
    return status;
}

Status Connection::add(const std::string& svc, const std::string& account, const std::string& label,
                       const std::string& data) {
    std::lock_guard<std::mutex> lock(m->mu);
    Deadline deadline(callTimeLimit);
    Error err;
    GList* found = m->search(svc, account, false, deadline.cancellable(), err);
    bool exists = found != nullptr;
    g_list_free_full(found, g_object_unref);
    if (err.e) return Status::failed;
    if (exists) return Status::failed;   // a duplicate, as the system answers
    SecretCollection* collection = secret_collection_for_alias_sync(m->service, SECRET_COLLECTION_DEFAULT,
                                                                    SECRET_COLLECTION_NONE, deadline.cancellable(), &err.e);
    if (!collection) return Status::failed;
    if (secret_collection_get_locked(collection)) {
        g_object_unref(collection);
        return Status::locked;
    }
    GHashTable* attrs = attributes(svc, account);
    SecretValue* value = secret_value_new(data.data(), static_cast<gssize>(data.size()), "application/octet-stream");
    SecretItem* item = secret_item_create_sync(collection, schema(), attrs, label.c_str(), value, SECRET_ITEM_CREATE_NONE,
                                               deadline.cancellable(), &err.e);
    secret_value_unref(value);
    g_hash_table_unref(attrs);
    g_object_unref(collection);
    if (!item) return err.prompted() ? Status::locked : Status::failed;
    g_object_unref(item);
    return Status::ok;
}

Status Connection::remove(const std::string& svc, const std::string& account) {
    std::lock_guard<std::mutex> lock(m->mu);
    Deadline deadline(callTimeLimit);
    Error err;
    GList* found = m->search(svc, account, false, deadline.cancellable(), err);
    if (err.e) return Status::failed;
    Status status = found ? Status::ok : Status::notFound;
    for (GList* l = found; l; l = l->next) {
        Error del;
        if (!secret_item_delete_sync(SECRET_ITEM(l->data), deadline.cancellable(), &del.e))
            status = del.prompted() ? Status::locked : Status::failed;
    }
    g_list_free_full(found, g_object_unref);
    return status;
}

Status Connection::list(const std::string& svc, std::vector<Item>* items) {
    std::lock_guard<std::mutex> lock(m->mu);
    Deadline deadline(callTimeLimit);
    Error err;
    GList* found = m->search(svc, std::nullopt, false, deadline.cancellable(), err);
    if (err.e) return Status::failed;
    std::vector<Item> out;
    for (GList* l = found; l; l = l->next) {
        auto* item = SECRET_ITEM(l->data);
        Item it;
        it.service = svc;
        if (GHashTable* attrs = secret_item_get_attributes(item)) {
            if (auto* a = static_cast<const char*>(g_hash_table_lookup(attrs, "account"))) it.account = a;
            g_hash_table_unref(attrs);
        }
        if (gchar* label = secret_item_get_label(item)) {
            it.label = label;
            g_free(label);
        }
        out.push_back(std::move(it));
    }
    g_list_free_full(found, g_object_unref);
    if (out.empty()) return Status::notFound;
    if (items) *items = std::move(out);
    return Status::ok;
}

}  // namespace platform::services::SecretStore
