// The graphical window with the built pane bundle, its real transport and keychain tool, against
// brelm-dev-service on the build's endpoint and a private keychain, on the offscreen platform.
#include <signal.h>

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "build_settings/build_settings.h"
#include "host/app/installer.h"
#include "host/desktop/installer_window.h"
#include "host/desktop/link_label.h"
#include "host/desktop/notice_dialog.h"
#include "testing/child_process.h"
#include "testing/private_keychain.h"
#include "testing/program_run.h"

namespace host::desktop {
namespace {

// Drives one sign-in from the introduction to the summary with synthetic keys, against a service
// process and a keychain that are set up once for the class. The keychain comes up first and the
// service second, and they are taken down in the opposite order; the test in between relies on
// both. It is refused once with a wrong password and then granted. At the end the stored item is
// read back through the keychain tool, so the check does not rest on what the installer says of
// its own write. Help pages are recorded here and not opened.
class RecordingWorkspace final : public Workspace {
 public:
  bool openURL(const std::string& url) override {
    opened.push_back(url);
    return true;
  }
  std::vector<std::string> opened;
};

// Takes the port from the build's endpoint, so that the service listens where the pane will
// connect: an address with ":8443/" after the host gives 8443. Without an explicit port, or
// without a slash after it, the result is 443.
int endpointPort() {
  static const std::regex port("^https://[^/:]+:([0-9]+)/");
  std::match_results<std::string_view::const_iterator> match;
  const auto url = build_settings::authEndpointUrl;
  return std::regex_search(url.begin(), url.end(), match, port) ? std::stoi(match[1].str()) : 443;
}

std::string storedItem() {
  return testing_support::runProgram(std::string(build_settings::keychainToolPath),
                                     {"find-internet-password", "-l", "WENDIXPRINTER"})
      .out;
}

}  // namespace

class InstallerWindowServiceTest final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (!testing_support::PrivateKeychain::available()) {
      QSKIP("gnome-keyring-daemon is not installed");
    }
    keychain_ = std::make_unique<testing_support::PrivateKeychain>();
    service_ = std::make_unique<testing_support::ChildProcess>(std::vector<std::string>{
        DEV_SERVICE_PROGRAM, "--port", std::to_string(endpointPort()), "--cert",
        DEV_PKI_DIR "/server.pem", "--key", DEV_PKI_DIR "/server.key", "--accounts",
        DEMO_ACCOUNTS_FILE, "--token-multiplier", std::to_string(build_settings::tokenMultiplier)});
    // Waits for the service's first line, so that no attempt is made before it listens.
    const auto line = service_->readLine();
    QVERIFY2(line && line->find("listening on") != std::string::npos, "the service did not start");
  }

  void cleanupTestCase() {
    // Qt runs this even when initTestCase skipped, and then there is no service to stop.
    if (service_) {
      service_->signal(SIGTERM);
      service_->waitForExit();
    }
    service_.reset();
    keychain_.reset();
  }

  void aRefusedThenAGrantedAttemptStepByStep() {
    RecordingWorkspace workspace;
    NoticePresenter notices;
    auto installer = std::make_unique<Installer>(workspace, notices);
    installer->loadPane(BUILT_BUNDLE);
    InstallerWindow window(*installer);
    notices.setWindow(&window);
    std::optional<int> endStatus;
    window.setEndHandler([&endStatus](int status) { endStatus = status; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* handle = window.windowHandle();
    const auto type = [handle](const QString& text) {
      for (const QChar c : text) {
        // Each character goes as text with an unknown key code, so that commas and spaces need no
        // key of their own.
        QTest::sendKeyEvent(QTest::Click, handle, Qt::Key_unknown, QString(c), Qt::NoModifier);
      }
    };
    auto& status = *dynamic_cast<LinkLabel*>(window.paneWidgets().widgetFor("status"));

    QTest::keyClick(handle, Qt::Key_Return);
    QCOMPARE(installer->step(), InstallerStep::pane);
    QCOMPARE(installer->stepTitle(), std::string("BRELM Account"));
    QCOMPARE(QApplication::focusWidget(), window.paneWidgets().widgetFor("login"));
    QVERIFY(!window.continueButton().isEnabled());
    type("alice");
    QTest::keyClick(handle, Qt::Key_Tab);
    type("not her password, longer than sixteen");
    QVERIFY(window.continueButton().isEnabled());

    // The press runs inside this call, the exchange included, so the verdict is there when it
    // returns.
    QTest::keyClick(handle, Qt::Key_Return);
    QCOMPARE(installer->step(), InstallerStep::pane);
    QCOMPARE(status.text(), QString("BRELM error: Invalid login or password"));
    QVERIFY(window.continueButton().isEnabled());
    QVERIFY(window.backButton().isEnabled());

    // The focus is in the password entry after the refusal, so this selects the refused password
    // and the typing replaces it.
    QTest::keyClick(handle, Qt::Key_A, Qt::ControlModifier);
    type("wonderland");
    QCOMPARE(status.text(), QString());  // the next edit clears the verdict
    QTest::keyClick(handle, Qt::Key_Return);
    QCOMPARE(installer->step(), InstallerStep::summary);
    QCOMPARE(window.continueButton().text(), QString("&Close"));
    QVERIFY(window.continueButton().hasFocus());

    QTest::keyClick(handle, Qt::Key_Return);
    QCOMPARE(endStatus, std::optional(0));
    // The keychain tool is a process of its own and may still be writing when the window ends, so
    // the item is polled for up to ten seconds.
    QTRY_VERIFY_WITH_TIMEOUT(storedItem().find("attribute.user = alice") != std::string::npos,
                             10000);
  }

 private:
  std::unique_ptr<testing_support::PrivateKeychain> keychain_;
  std::unique_ptr<testing_support::ChildProcess> service_;
};

}  // namespace host::desktop

QTEST_MAIN(host::desktop::InstallerWindowServiceTest)
#include "installer_window_service_test.moc"
