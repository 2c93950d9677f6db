// refusing-prompter: a stand-in for the desktop's keyring prompter on a private session bus, that
// refuses every prompt it is asked to show, as a user pressing Cancel would; with --silent it
// answers none, as a prompt nobody looks at.
//
// It takes the bus name that the keyring daemon asks its prompts of, prints "ready" once it
// holds it, then one line for each prompt it refuses ("refused password") or leaves unanswered
// ("asked password"), and runs until it is killed. The daemon and its prompter speak gcr's internal
// prompter interface: the caller begins prompting with the path of its callback object, asks its
// questions, and stops; each answer goes back through the callback.
#include <gio/gio.h>

#include <cstdio>

namespace {

bool silent = false;

constexpr const char* kBusName = "org.gnome.keyring.SystemPrompter";
constexpr const char* kObjectPath = "/org/gnome/keyring/Prompter";
constexpr const char* kCallbackInterface = "org.gnome.keyring.internal.Prompter.Callback";

constexpr const char kInterfaceXml[] =
    "<node><interface name='org.gnome.keyring.internal.Prompter'>"
    "<method name='BeginPrompting'><arg type='o' name='callback' direction='in'/></method>"
    "<method name='PerformPrompt'><arg type='o' name='callback' direction='in'/>"
    "<arg type='s' name='type' direction='in'/><arg type='a{sv}' name='properties' direction='in'/>"
    "<arg type='s' name='exchange' direction='in'/></method>"
    "<method name='StopPrompting'><arg type='o' name='callback' direction='in'/></method>"
    "</interface></node>";

// `parameters` is floating and taken over; nullptr for a call without any.
void callBack(GDBusConnection* bus, const char* caller, const char* callback, const char* method,
              GVariant* parameters) {
  g_dbus_connection_call(bus, caller, callback, kCallbackInterface, method, parameters, nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

GVariant* promptReady(const char* reply) {
  GVariantBuilder noProperties;
  g_variant_builder_init(&noProperties, G_VARIANT_TYPE("a{sv}"));
  return g_variant_new("(sa{sv}s)", reply, &noProperties, "");
}

void onCall(GDBusConnection* bus, const char* caller, const char*, const char*, const char* method,
            GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  const char* callback = nullptr;
  const char* type = "";
  if (g_str_equal(method, "PerformPrompt")) {
    g_variant_get(parameters, "(&o&s@a{sv}@s)", &callback, &type, nullptr, nullptr);
  } else {
    g_variant_get(parameters, "(&o)", &callback);
  }
  // The reply to the call goes before the callback, as the caller expects.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (g_str_equal(method, "BeginPrompting")) {
    callBack(bus, caller, callback, "PromptReady", promptReady(""));
  } else if (g_str_equal(method, "PerformPrompt") && silent) {
    std::printf("asked %s\n", type);
    std::fflush(stdout);
  } else if (g_str_equal(method, "PerformPrompt")) {
    std::printf("refused %s\n", type);
    std::fflush(stdout);
    callBack(bus, caller, callback, "PromptReady", promptReady("no"));
  } else {
    callBack(bus, caller, callback, "PromptDone", nullptr);
  }
}

void onNameAcquired(GDBusConnection*, const char*, gpointer) {
  std::puts("ready");
  std::fflush(stdout);
}

void onNameLost(GDBusConnection*, const char*, gpointer loop) {
  std::fputs("refusing-prompter: the prompter's bus name is not ours\n", stderr);
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && g_str_equal(argv[1], "--silent")) {
    silent = true;
  } else if (argc > 1) {
    std::fputs(
        "Usage: refusing-prompter [--silent]\nRefuses every keyring prompt on the session "
        "bus; with --silent, answers none.\n",
        g_str_equal(argv[1], "--help") ? stdout : stderr);
    return g_str_equal(argv[1], "--help") ? 0 : 2;
  }
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    std::fprintf(stderr, "refusing-prompter: no session bus: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterfaceXml, nullptr);
  static const GDBusInterfaceVTable vtable = {onCall, nullptr, nullptr, {}};
  if (g_dbus_connection_register_object(bus, kObjectPath, node->interfaces[0], &vtable, nullptr,
                                        nullptr, &error) == 0) {
    std::fprintf(stderr, "refusing-prompter: %s\n", error->message);
    return 1;
  }
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_bus_own_name_on_connection(bus, kBusName, G_BUS_NAME_OWNER_FLAGS_NONE, onNameAcquired,
                               onNameLost, loop, nullptr);
  g_main_loop_run(loop);
  return 1;
}
