// The member told through the desktop's notifications (org.freedesktop.Notifications on the
// session bus), with an action that opens the installer.
#pragma once

#include <gio/gio.h>

#include <string>

#include "print_agent/agent_services.h"

namespace brelm_print_agent {

class DesktopNotice : public print_agent::MemberNotice {
 public:
  // `installer` is the installer's program, started with no argument when the member takes the
  // action; `log` is told what became of the notification.
  DesktopNotice(GDBusConnection* sessionBus, std::string installer, print_agent::AgentLog& log);
  ~DesktopNotice() override;
  DesktopNotice(const DesktopNotice&) = delete;
  DesktopNotice& operator=(const DesktopNotice&) = delete;

  void loginRefused() override;

 private:
  static void actionInvoked(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                            const gchar*, GVariant* parameters, gpointer self);

  GDBusConnection* bus_;
  std::string installer_;
  print_agent::AgentLog& log_;
  guint subscription_ = 0;
  // The notification shown last, whose action is ours to answer.
  guint32 shown_ = 0;
};

}  // namespace brelm_print_agent
