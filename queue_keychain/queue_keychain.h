// The print agent's side of the session's keychain (the Secret Service, through libsecret): the
// pane's item, which the agent only reads, and the items the agent keeps for each print queue,
// which GTK's print dialog finds by the queue's address.
//
// The pane's item is the internet password labelled "WENDIXPRINTER" for the print server. A
// queue's item has a schema of its own ("org.brelm.PrintQueuePassword") and the attributes GTK
// looks for: "uri" (ipp://localhost:PORT/printers/QUEUE), "user" and "server"; besides them
// "queue" (the queue's name) and "source" (which of the pane's items it was copied from, so that
// a copy of an older one is told apart without reading any password). Its label is
// "BRELM print queue QUEUE": never the pane's, whose removal matches its label exactly.
//
// Nothing here asks the user anything: a locked keychain is left locked, and reading from it
// fails. Each failure is a KeychainUnavailable, whose message holds no password.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace queue_keychain {

inline constexpr std::string_view kPaneItemLabel = "WENDIXPRINTER";
inline constexpr std::string_view kQueueItemSchema = "org.brelm.PrintQueuePassword";

class KeychainUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The pane's item, without its password.
struct PaneLogin {
  std::string login;
  // Changes whenever the item is replaced or its password changed: the item's object path and
  // the time it was last modified.
  std::string identity;
};

struct QueueItem {
  std::string queue;
  std::string uri;
  std::string user;
  std::string server;
  std::string source;

  bool operator==(const QueueItem&) const = default;
};

// A password read from the keychain, in memory that libsecret wipes when it is released.
class Password {
 public:
  struct Value;
  explicit Password(std::unique_ptr<Value> value);
  ~Password();
  Password(Password&&) noexcept;
  Password& operator=(Password&&) noexcept;
  std::string_view view() const;

 private:
  std::unique_ptr<Value> value_;
};

// One connection to the session's Secret Service, with a session that carries secrets
// encrypted. Opening it fails when there is no session bus or no keychain on it.
class Keychain {
 public:
  Keychain();
  ~Keychain();
  Keychain(const Keychain&) = delete;
  Keychain& operator=(const Keychain&) = delete;

  // The newest of the pane's items for `server`; nothing when there is none.
  std::optional<PaneLogin> paneLogin(std::string_view server);
  // The password of that item, read as it is now; fails when the item has changed since.
  Password panePassword(std::string_view server, const PaneLogin& login);

  // Every queue item, whatever queue or login it is for.
  std::vector<QueueItem> queueItems();
  void addQueueItem(const QueueItem& item, std::string_view password);
  // Removes every queue item; returns how many there were.
  std::size_t removeQueueItems();

 private:
  struct Connection;
  std::unique_ptr<Connection> connection_;
};

// The label of the item kept for `queue`.
std::string queueItemLabel(std::string_view queue);

}  // namespace queue_keychain
