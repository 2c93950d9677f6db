// The graphical window with the built pane bundle, its real transport and keychain tool, against
// brelm-dev-service on the build's endpoint and a private keychain, on the offscreen platform.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <string>
#include <thread>

#include "build_settings/build_settings.h"
#include "host/app/installer.h"
#include "host/app/recording_workspace.h"
#include "host/desktop/installer_window.h"
#include "host/desktop/link_label.h"
#include "host/desktop/notice_dialog.h"
#include "testing/child_process.h"
#include "testing/dev_service.h"
#include "testing/private_keychain.h"
#include "testing/program_run.h"
#include "testing/qt_test_main.h"

namespace host::desktop {
namespace {

using host::testing::RecordingWorkspace;

std::string storedItem() {
  return testing_support::runProgram(std::string(build_settings::keychainToolPath),
                                     {"find-internet-password", "-l", "WENDIXPRINTER"})
      .out;
}

// Counts the paint events a widget gets.
class PaintCount final : public QObject {
 public:
  explicit PaintCount(QWidget& widget) : widget_(widget) { widget.installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &widget_ && event->type() == QEvent::Paint) ++count;
    return false;
  }

 private:
  QWidget& widget_;
};

// Listens on the port (any loopback address) and never accepts: connections open, and nothing
// follows.
class SilentListener {
 public:
  explicit SilentListener(int port) {
    for (const char* address : {"127.0.0.1", "::1"}) {
      const bool v6 = std::string(address) == "::1";
      const int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      int yes = 1;
      setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
      sockaddr_storage storage{};
      socklen_t length = 0;
      if (v6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(std::uint16_t(port));
        inet_pton(AF_INET6, address, &in6->sin6_addr);
        length = sizeof(*in6);
      } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(std::uint16_t(port));
        inet_pton(AF_INET, address, &in4->sin_addr);
        length = sizeof(*in4);
      }
      if (bind(fd, reinterpret_cast<sockaddr*>(&storage), length) == 0 && listen(fd, 8) == 0) {
        fds_.push_back(fd);
      } else {
        close(fd);
      }
    }
  }
  ~SilentListener() {
    for (const int fd : fds_) close(fd);
  }
  // On both addresses: "localhost" may be either.
  bool listening() const { return fds_.size() == 2; }

 private:
  std::vector<int> fds_;
};

// The installer with the built bundle in its window, shown.
struct WindowWithBundle {
  WindowWithBundle()
      : installer(workspace, notices), window((installer.loadPane(PANE_BUNDLE), installer)) {
    notices.setWindow(&window);
    window.setEndHandler([this](int status) { endStatus = status; });
    window.show();
  }
  void type(const QString& text) {
    for (const QChar c : text) {
      QTest::sendKeyEvent(QTest::Click, window.windowHandle(), Qt::Key_unknown, QString(c),
                          Qt::NoModifier);
    }
  }
  LinkLabel& label(const char* id) {
    return *dynamic_cast<LinkLabel*>(window.paneWidgets().widgetFor(id));
  }
  QLineEdit& entry(const char* id) {
    return *qobject_cast<QLineEdit*>(window.paneWidgets().widgetFor(id));
  }

  RecordingWorkspace workspace;
  NoticePresenter notices;
  Installer installer;
  InstallerWindow window;
  std::optional<int> endStatus;
};

}  // namespace

class InstallerWindowServiceTest final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (!testing_support::PrivateKeychain::available()) {
      QSKIP("gnome-keyring-daemon is not installed");
    }
    keychain_ = std::make_unique<testing_support::PrivateKeychain>();
  }

  void cleanupTestCase() { keychain_.reset(); }

  // A server that takes the connection and never says a word: the exchange waits up to the
  // transport's time-outs. The window keeps painting, takes no input, and Ctrl+Q or the close
  // button ends it at once.
  void whileASilentServerHoldsTheExchange_data() {
    QTest::addColumn<bool>("byCtrlQ");
    QTest::newRow("Ctrl+Q") << true;
    QTest::newRow("close button") << false;
  }
  void whileASilentServerHoldsTheExchange() {
    QFETCH(bool, byCtrlQ);
    SilentListener silent(testing_support::endpointPort());
    QVERIFY2(silent.listening(), "the endpoint's port is taken");
    WindowWithBundle w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QTest::keyClick(w.window.windowHandle(), Qt::Key_Return);
    w.type("alice");
    QTest::keyClick(w.window.windowHandle(), Qt::Key_Tab);
    w.type("wonderland");

    PaintCount paints(w.window);
    QTimer resizing;
    int turn = 0;
    connect(&resizing, &QTimer::timeout, [&] {
      w.window.resize(w.window.width() + (turn++ % 2 == 0 ? 30 : -30), w.window.height());
    });
    resizing.start(100);
    QTimer::singleShot(1000, &w.window, [&w] {
      w.type("zz");
      QTest::keyClick(w.window.windowHandle(), Qt::Key_Escape);
    });
    // The quit is timed from the same clock as the exchange, on a precise timer: Qt's default for
    // intervals of seconds is a coarse one, which may fire a few per cent early. Both timers go
    // with the window, should the exchange end early and the test with it.
    QElapsedTimer clock;
    clock.start();
    int paintsBeforeQuit = 0;
    qint64 quitAt = -1;
    QTimer::singleShot(3000, Qt::PreciseTimer, &w.window, [&] {
      quitAt = clock.elapsed();
      paintsBeforeQuit = paints.count;
      // Had the exchange ended early, Escape would have asked to quit: fail, rather than wait.
      if (auto* question = QApplication::activeModalWidget()) question->close();
      if (byCtrlQ) {
        QTest::keyClick(w.window.windowHandle(), Qt::Key_Q, Qt::ControlModifier);
      } else {
        w.window.close();
      }
    });
    QTest::keyClick(w.window.windowHandle(), Qt::Key_Return);
    resizing.stop();
    // Had the exchange ended before the quit, the press would have come back first.
    QVERIFY2(quitAt >= 2900, qPrintable("the exchange did not wait on the silent server: " +
                                        w.label("status").text()));
    QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(paintsBeforeQuit >= 10, qPrintable(QString::number(paintsBeforeQuit)));
    QCOMPARE(w.entry("password").text(), QString("wonderland"));
    QCOMPARE(w.endStatus, std::optional(1));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
  }

  void aRefusedThenAGrantedAttemptStepByStep() {
    const testing_support::DevService service;
    QVERIFY2(service.listening(), service.failure().c_str());
    WindowWithBundle w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    auto* handle = w.window.windowHandle();
    auto& installer = w.installer;
    auto& window = w.window;
    auto& endStatus = w.endStatus;
    auto& status = w.label("status");
    const auto type = [&w](const QString& text) { w.type(text); };

    QTest::keyClick(handle, Qt::Key_Return);
    QCOMPARE(installer.step(), InstallerStep::pane);
    QCOMPARE(installer.stepTitle(), std::string("BRELM Account"));
    QCOMPARE(QApplication::focusWidget(), window.paneWidgets().widgetFor("login"));
    QVERIFY(!window.continueButton().isEnabled());
    type("alice");
    QTest::keyClick(handle, Qt::Key_Tab);
    type("not her password, longer than sixteen");
    QVERIFY(window.continueButton().isEnabled());

    QTest::keyClick(handle, Qt::Key_Return);
    QCOMPARE(installer.step(), InstallerStep::pane);
    QCOMPARE(status.text(), QString("BRELM error: Invalid login or password"));
    QVERIFY(window.continueButton().isEnabled());
    QVERIFY(window.backButton().isEnabled());

    QTest::keyClick(handle, Qt::Key_A, Qt::ControlModifier);
    type("wonderland");
    QCOMPARE(status.text(), QString());  // the next edit clears the verdict
    QTest::keyClick(handle, Qt::Key_Return);
    QCOMPARE(installer.step(), InstallerStep::summary);
    QCOMPARE(window.continueButton().text(), QString("C&lose"));
    QVERIFY(window.continueButton().hasFocus());

    QTest::keyClick(handle, Qt::Key_Return);
    QCOMPARE(endStatus, std::optional(0));
    QTRY_VERIFY_WITH_TIMEOUT(storedItem().find("attribute.user = alice") != std::string::npos,
                             10000);
  }

 private:
  std::unique_ptr<testing_support::PrivateKeychain> keychain_;
};

}  // namespace host::desktop

BRELM_QTEST_MAIN(host::desktop::InstallerWindowServiceTest)
#include "desktop_window_service_test.moc"
