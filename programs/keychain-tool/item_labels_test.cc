// The label batch against a keychain of the test's own on a bus of its own whose limit of
// pending replies per connection is tiny, as a bus's limit meets a batch of thousands.
#include "programs/keychain-tool/item_labels.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "testing/child_process.h"

namespace keychain_tool {
namespace {

// Runs itemLabels against a real dbus-daemon and a small keychain served over GDBus, so that
// refusals, retries and missing items come from the bus and not from a stub. TinyBus starts the
// daemon and hands out connections. SlowKeychain takes one on its own thread and answers property
// reads there, while the test thread sends the batch over a second one. The bus has to be ready
// before the keychain connects, and the keychain has to be registered before the first request, so
// each constructor waits for its part.
constexpr int kPendingRepliesAllowed = 4;

// A bus that lets each connection have only a few replies pending.
class TinyBus {
 public:
  TinyBus() {
    char pattern[] = "/tmp/item-labels-test-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    address_ = "unix:path=" + (folder_ / "bus").string();
    std::ofstream(folder_ / "bus.conf")
        << "<busconfig><type>session</type><listen>" << address_
        << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
           "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/><allow own=\"*\"/>"
           "</policy><limit name=\"max_replies_per_connection\">"
        << kPendingRepliesAllowed << "</limit></busconfig>\n";
    // The temporary stream above is closed at the end of its statement, so the configuration is on
    // disk before the daemon reads it. The daemon prints its address once it listens, which makes
    // the first line the sign that clients can connect.
    daemon_.emplace(std::vector<std::string>{"/usr/bin/dbus-daemon",
                                             "--config-file=" + (folder_ / "bus.conf").string(),
                                             "--nofork", "--print-address=1"});
    ready_ = daemon_->readLine(std::chrono::seconds(10)).has_value();
  }
  // The daemon has to exit before the folder goes, since its socket and configuration live there.
  ~TinyBus() {
    daemon_->signal(SIGTERM);
    daemon_->waitForExit();
    std::filesystem::remove_all(folder_);
  }
  bool ready() const { return ready_; }
  // Opens a new connection at each call, so the client and the keychain have separate ones. The
  // caller owns the reference; a failure gives null.
  GDBusConnection* connect() const {
    return g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
  }

 private:
  std::filesystem::path folder_;
  std::string address_;
  std::optional<testing_support::ChildProcess> daemon_;
  bool ready_ = false;
};

// Items /items/0 to /items/N-1 labelled "item N", answered one at a time and slowly, on a
// thread of their own, so that the requests pile up at the bus.
class SlowKeychain {
 public:
  SlowKeychain(const TinyBus& bus, int items) : items_(items) {
    thread_ = std::thread([this, &bus] { serve(bus); });
    std::unique_lock lock(mutex_);
    // The predicate covers a thread that finished starting before this wait began. After it, name_
    // and loop_ are set and can be read here.
    started_.wait(lock, [this] { return done_starting_; });
  }
  ~SlowKeychain() {
    if (loop_ != nullptr) g_main_loop_quit(loop_);
    // The join comes before item_ is released because interfaces() reads it on that thread.
    thread_.join();
    if (item_ != nullptr) g_dbus_node_info_unref(item_);
  }
  const std::string& name() const { return name_; }

 private:
  // Each item's label, slowly.
  static GVariant* label(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                         const gchar*, GError**, gpointer) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The last part of the path is the number: /items/7 gives "item 7".
    const std::string node = std::filesystem::path(path).filename();
    return g_variant_new_string(("item " + node).c_str());
  }

  // Lists no children; the flag given at registration has GDBus ask interfaces() about them all
  // the same.
  static gchar** nodes(GDBusConnection*, const gchar*, const gchar*, gpointer) {
    return g_new0(gchar*, 1);
  }

  // The item interface, on the nodes that are items; none on the others.
  static GDBusInterfaceInfo** interfaces(GDBusConnection*, const gchar*, const gchar*,
                                         const gchar* node, gpointer data) {
    auto* self = static_cast<SlowKeychain*>(data);
    // A null node is the subtree's root, and must be ruled out before std::stoi. With 200 items,
    // node 199 is served and 200 is not, so a read of it fails.
    if (node == nullptr || std::stoi(node) >= self->items_) return nullptr;
    // Two slots: the interface and the terminating null. GDBus frees the array and drops the
    // reference, hence a new one for each call.
    GDBusInterfaceInfo** found = g_new0(GDBusInterfaceInfo*, 2);
    found[0] = g_dbus_interface_info_ref(self->item_->interfaces[0]);
    return found;
  }

  static const GDBusInterfaceVTable* dispatch(GDBusConnection*, const gchar*, const gchar*,
                                              const gchar*, const gchar*, gpointer* data,
                                              gpointer self) {
    static const GDBusInterfaceVTable table = {nullptr, label, nullptr, {}};
    *data = self;
    return &table;
  }

  void serve(const TinyBus& bus) {
    // GDBus calls back on the context that is the thread's default at registration, so it is
    // pushed first and the loop below runs on it.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GDBusConnection* connection = bus.connect();
    static const GDBusSubtreeVTable subtree = {nodes, interfaces, dispatch, {}};
    item_ = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.freedesktop.Secret.Item'>"
        "<property name='Label' type='s' access='read'/></interface></node>",
        nullptr);
    if (connection != nullptr) {
      name_ = g_dbus_connection_get_unique_name(connection);
      g_dbus_connection_register_subtree(connection, "/items", &subtree,
                                         G_DBUS_SUBTREE_FLAGS_DISPATCH_TO_UNENUMERATED_NODES, this,
                                         nullptr, nullptr);
      loop_ = g_main_loop_new(context, FALSE);
    }
    {
      // Reached without a connection too, so the constructor never hangs; name_ then stays empty,
      // which the test checks.
      std::lock_guard lock(mutex_);
      done_starting_ = true;
    }
    started_.notify_all();
    if (loop_ != nullptr) {
      g_main_loop_run(loop_);
      g_main_loop_unref(loop_);
      g_object_unref(connection);
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  int items_;
  GDBusNodeInfo* item_ = nullptr;
  std::string name_;
  GMainLoop* loop_ = nullptr;
  std::mutex mutex_;
  std::condition_variable started_;
  bool done_starting_ = false;
  std::thread thread_;
};

TEST(ItemLabels, EveryLabelComesBackWhateverTheBusLetsPend) {
  if (!std::filesystem::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "dbus-daemon is missing";
  const TinyBus bus;
  ASSERT_TRUE(bus.ready()) << "the test's bus did not start";
  constexpr int kItems = 200;
  // Declared after the bus and so destroyed before it, while the daemon still runs.
  const SlowKeychain keychain(bus, kItems);
  ASSERT_FALSE(keychain.name().empty()) << "the test's keychain did not connect";
  GDBusConnection* client = bus.connect();
  ASSERT_NE(client, nullptr);

  std::vector<std::string> paths;
  // Three paths past the last item, 200 to 202, must come back empty without failing the batch.
  for (int i = 0; i < kItems + 3; ++i) paths.push_back("/items/" + std::to_string(i));
  GError* error = nullptr;
  std::size_t answers = 0;
  // Up to 64 requests go out against a limit of 4. A refusal seen with 64 pending queues its index
  // again and lowers the bound to 32, and so on down. Refused requests also count as answers, so
  // the counter may exceed the 203 paths.
  const auto labels =
      itemLabels(client, keychain.name(), paths, nullptr, &error, [&answers] { ++answers; });

  EXPECT_EQ(error, nullptr) << (error ? error->message : "");
  if (error != nullptr) g_error_free(error);
  ASSERT_EQ(labels.size(), paths.size());
  // Each answer is told as it comes, so that the caller's bound is one call's, not the batch's.
  EXPECT_GE(answers, paths.size());
  for (int i = 0; i < kItems; ++i) {
    EXPECT_EQ(labels[i], "item " + std::to_string(i)) << i;
  }
  for (std::size_t i = kItems; i < paths.size(); ++i) {
    EXPECT_EQ(labels[i], std::nullopt) << "an item that is not there";
  }
  g_object_unref(client);
}

}  // namespace
}  // namespace keychain_tool
