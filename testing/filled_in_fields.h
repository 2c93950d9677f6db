// The pane's login and password fields and its status line, connected as the bundle's view
// connects them and filled in, and the pane entered: for tests and benchmarks that drive the pane
// itself. The pane holds its outlets weakly, so they live here.
#pragma once

#include <memory>
#include <string>

#include "host/contract/controls.h"
#include "pane/my_installer_pane.h"

namespace testing_support {

struct FilledInFields {
  FilledInFields(pane::MyInstallerPane& pane, const std::string& typedLogin,
                 const std::string& typedPassword) {
    pane.setBrelmLogin(login);
    pane.setBrelmPassword(password);
    pane.setTestDebug(status);
    login->setStringValue(typedLogin);
    password->setStringValue(typedPassword);
    pane.didEnterPane(host::InstallerDirectionForward);
  }

  const std::shared_ptr<host::TextField> login = std::make_shared<host::TextField>("login");
  const std::shared_ptr<host::SecureTextField> password =
      std::make_shared<host::SecureTextField>("password");
  const std::shared_ptr<host::TextField> status = std::make_shared<host::TextField>("status");
};

}  // namespace testing_support
