// installer-screenshots: renders the graphical window's steps to PNG files, for the README.
//
// The window runs on Qt's offscreen platform with the real pane on in-memory services (a
// transport that refuses, then grants; a launcher that starts nothing), so no display, service
// or keychain is needed and the pictures come out the same on every run.
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPushButton>
#include <QtTest>
#include <iostream>
#include <memory>

#include "host/app/installer.h"
#include "host/app/view_loader.h"
#include "host/contract/bundle.h"
#include "host/desktop/holding_transport.h"
#include "host/desktop/installer_window.h"
#include "host/desktop/notice_dialog.h"
#include "pane/my_installer_pane.h"
#include "testing/fakes/fixed_clock.h"
#include "testing/fakes/recording_launcher.h"

namespace {

constexpr const char* kUsage =
    "Usage: installer-screenshots FOLDER\n"
    "\n"
    "Renders the installer's graphical window to FOLDER/introduction.png, pane-refused.png,\n"
    "notice.png and summary.png on Qt's offscreen platform.\n";

class NoWorkspace final : public host::Workspace {
 public:
  bool openURL(const std::string&) override { return true; }
};

bool save(const QImage& image, const QString& path) {
  if (!image.save(path)) {
    std::cerr << "installer-screenshots: cannot write " << path.toStdString() << '\n';
    return false;
  }
  std::cout << path.toStdString() << '\n';
  return true;
}

// The pane, with its title read from the built bundle's strings, as the bundle's own pane reads
// it from its library's folder.
class TitledPane final : public host::InstallerPane {
 public:
  TitledPane(host::PaneHost& host, pane::PaneServices services)
      : InstallerPane(host), inner_(host, services) {}
  std::string title() const override {
    const auto bundle = host::Bundle::atPath(BUILT_BUNDLE);
    return bundle ? bundle->localizedString("PaneTitle") : inner_.title();
  }
  void didEnterPane(host::InstallerSectionDirection direction) override {
    inner_.didEnterPane(direction);
  }
  bool shouldExitPane(host::InstallerSectionDirection direction) override {
    return inner_.shouldExitPane(direction);
  }
  void hostIsIdle() override { inner_.hostIsIdle(); }
  bool connectOutlet(std::string_view outlet,
                     const std::shared_ptr<host::Control>& control) override {
    return inner_.connectOutlet(outlet, control);
  }
  host::Button::Action action(std::string_view name) override { return inner_.action(name); }
  host::TextFieldDelegate* textFieldDelegate() override { return inner_.textFieldDelegate(); }

 private:
  pane::MyInstallerPane inner_;
};

// Shows the notice over the window, takes the picture of both, and answers it.
class PicturingPresenter final : public host::AlertPresenter {
 public:
  PicturingPresenter(QWidget*& window, QString path) : window_(window), path_(std::move(path)) {}
  std::size_t runModal(const host::Alert& alert) override {
    host::desktop::NoticeDialog dialog(alert, window_);
    dialog.show();
    dialog.adjustSize();
    QCoreApplication::processEvents();
    auto picture = window_->grab().toImage();
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), QColor(0, 0, 0, 60));  // the window underneath, held
    const auto notice = dialog.grab().toImage();
    painter.drawImage((picture.width() - notice.width()) / 2, picture.height() / 4, notice);
    painter.setPen(dialog.palette().color(QPalette::Mid));
    painter.drawRect(
        QRect(QPoint((picture.width() - notice.width()) / 2, picture.height() / 4), notice.size())
            .adjusted(0, 0, -1, -1));
    painter.end();
    saved = save(picture, path_);
    dialog.close();
    return 0;
  }
  bool saved = false;

 private:
  QWidget*& window_;
  QString path_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]) == "--help") {
    (argc == 2 ? std::cout : std::cerr) << kUsage;
    return argc == 2 ? 0 : 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!folder.exists() && !QDir().mkpath(folder.path())) {
    std::cerr << "installer-screenshots: cannot make " << argv[1] << '\n';
    return 1;
  }

  NoWorkspace workspace;
  QWidget* shown = nullptr;
  PicturingPresenter notices(shown, folder.filePath("notice.png"));
  // The pane's services outlive the installer, whose pane waits for its runs as it goes.
  host::desktop::testing::HoldingTransport transport;
  fakes::FixedClock clock;
  fakes::RecordingLauncher launcher;
  host::Installer installer(workspace, notices);
  auto pane =
      std::make_unique<TitledPane>(installer, pane::PaneServices{transport, clock, launcher});
  auto view = host::loadViewFile(PANE_VIEW_DESCRIPTION, *pane);
  installer.attachPane(host::LoadedPlugin{"screenshots", std::move(pane), std::move(view)});

  host::desktop::InstallerWindow window(installer);
  shown = &window;
  window.resize(760, 400);
  window.show();
  QCoreApplication::processEvents();
  const auto picture = [&window, &folder](const char* name) {
    QCoreApplication::processEvents();
    return save(window.grab().toImage(), folder.filePath(name));
  };
  bool done = picture("introduction.png");

  window.continueButton().click();
  QTest::keyClicks(QApplication::focusWidget(), "alice");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::keyClicks(QApplication::focusWidget(), "not her password");
  transport.reply = "{\"message\":\"Invalid login or password\"}";
  window.continueButton().click();
  done = done && picture("pane-refused.png");

  dynamic_cast<QPushButton*>(window.paneWidgets().widgetFor("info"))->click();
  done = done && notices.saved;

  transport.reply = "{\"access\":true}";
  window.continueButton().click();
  installer.hostIsIdle();  // the write has ended: the summary says where the login is stored
  done = done && picture("summary.png");
  return done ? 0 : 1;
}
