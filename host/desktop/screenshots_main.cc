// installer-screenshots: renders the graphical window's steps to PNG files, for the README.
//
// The window runs on Qt's offscreen platform with the real pane on in-memory services (a
// transport that refuses, then grants; a launcher that starts nothing), so no display, service
// or keychain is needed and the pictures come out the same on every run.
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QtTest>
#include <iostream>
#include <memory>
#include <optional>

#include "host/app/installer.h"
#include "host/app/translation.h"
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
    "Usage: installer-screenshots [--prefix NAME] [--pane-only] [--dark] [--scale N] FOLDER\n"
    "\n"
    "Renders the installer's graphical window on Qt's offscreen platform to FOLDER/NAME*.png:\n"
    "introduction, pane (the entries empty), pane-loading (the exchange running), pane-refused,\n"
    "notice, summary and summary-not-stored; with --pane-only, pane-refused alone. --dark draws\n"
    "it in a dark palette, --scale N at N device pixels a pixel. The pane's title and the\n"
    "installer's texts follow LANGUAGE, as installed.\n";

struct Options {
  QString prefix;
  bool paneOnly = false;
  bool dark = false;
  QByteArray scale;
  QString folder;
};

// The options, or nothing (with the reason on standard error) when they are wrong.
std::optional<Options> readOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but comes last matches no branch that takes one, and so ends in
    // the error for incomplete arguments.
    const bool hasValue = i + 1 < argc;
    if (arg == "--prefix" && hasValue) {
      options.prefix = QString::fromLocal8Bit(argv[++i]);
    } else if (arg == "--pane-only") {
      options.paneOnly = true;
    } else if (arg == "--dark") {
      options.dark = true;
    } else if (arg == "--scale" && hasValue) {
      options.scale = argv[++i];
      bool number = false;
      // Text that is not a number converts to 0, so "abc" is refused just as "0" and "-1" are,
      // while "1.5" passes.
      if (options.scale.toDouble(&number) <= 0 || !number) {
        std::cerr << "installer-screenshots: --scale needs a number above 0\n";
        return std::nullopt;
      }
    } else if (!arg.starts_with("--") && options.folder.isEmpty()) {
      // The first bare word is the folder; a second one finds it filled and is reported as
      // unknown.
      options.folder = QString::fromLocal8Bit(argv[i]);
    } else {
      std::cerr << "installer-screenshots: unknown or incomplete argument '" << arg << "'\n";
      return std::nullopt;
    }
  }
  if (options.folder.isEmpty()) {
    std::cerr << "installer-screenshots: no FOLDER given\n";
    return std::nullopt;
  }
  return options;
}

// A dark palette, as a dark desktop theme gives one.
QPalette darkPalette() {
  QPalette dark;
  const QColor window(0x2b, 0x2d, 0x30), base(0x1e, 0x1f, 0x22), text(0xe6, 0xe6, 0xe6);
  dark.setColor(QPalette::Window, window);
  dark.setColor(QPalette::WindowText, text);
  dark.setColor(QPalette::Base, base);
  dark.setColor(QPalette::AlternateBase, QColor(0x35, 0x37, 0x3b));
  dark.setColor(QPalette::Text, text);
  dark.setColor(QPalette::Button, QColor(0x3a, 0x3c, 0x40));
  dark.setColor(QPalette::ButtonText, text);
  dark.setColor(QPalette::Highlight, QColor(0x3d, 0x7a, 0xc7));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  dark.setColor(QPalette::Link, QColor(0x7a, 0xb4, 0xff));
  dark.setColor(QPalette::ToolTipBase, base);
  dark.setColor(QPalette::ToolTipText, text);
  dark.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
  // The calls above set a role for every colour group at once, so the grey of disabled text has to
  // come after them or it would be overwritten.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    dark.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
  }
  dark.setColor(QPalette::Light, QColor(0x50, 0x52, 0x56));
  dark.setColor(QPalette::Midlight, QColor(0x45, 0x47, 0x4b));
  dark.setColor(QPalette::Mid, QColor(0x25, 0x26, 0x29));
  dark.setColor(QPalette::Dark, QColor(0x18, 0x19, 0x1b));
  dark.setColor(QPalette::Shadow, Qt::black);
  return dark;
}

// Answers that the page was opened without starting anything, so the caller carries on as after a
// successful hand-over.
class NoWorkspace final : public host::Workspace {
 public:
  bool openURL(const std::string&) override { return true; }
};

// Lists each written file on standard output; the result feeds the exit status that main returns.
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
    // When the built bundle cannot be opened, the inner pane's own title is used.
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
  // Holds the real behaviour. The view is loaded against the wrapper, so outlets, actions, the
  // delegate and the section events all have to be forwarded here; the title alone is answered
  // differently.
  pane::MyInstallerPane inner_;
};

// Shows the notice over the window, takes the picture of both, and answers it.
class PicturingPresenter final : public host::AlertPresenter {
 public:
  // Takes a reference to the pointer, not its value: the presenter is built before the window, and
  // main fills the pointer in once the window exists.
  PicturingPresenter(QWidget*& window, QString path) : window_(window), path_(std::move(path)) {}
  // Does not wait for a user: it shows the dialog, draws it over a picture of the window, closes
  // it and answers 0.
  std::size_t runModal(const host::Alert& alert) override {
    host::desktop::NoticeDialog dialog(alert, window_);
    dialog.show();
    dialog.adjustSize();
    // Lets the events queued by showing and resizing the dialog run before it is grabbed.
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
    // The painter is still in scope, so it must let go of the image explicitly before the image is
    // saved.
    painter.end();
    saved = save(picture, path_);
    dialog.close();
    return 0;
  }
  // Stays false if no notice was ever presented, which makes main fail just as an unwritten file
  // does.
  bool saved = false;

 private:
  QWidget*& window_;
  QString path_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::cout << kUsage;
    return 0;
  }
  const auto options = readOptions(argc, argv);
  if (!options) {
    std::cerr << kUsage;
    return 2;
  }
  // The build's catalogues, where an installed host finds its own beside it.
  host::loadTranslations(BUILT_LOCALE_DIR);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!options->scale.isEmpty()) qputenv("QT_SCALE_FACTOR", options->scale);
  QApplication application(argc, argv);
  if (options->dark) QApplication::setPalette(darkPalette());
  const QDir folder(options->folder);
  if (!folder.exists() && !QDir().mkpath(folder.path())) {
    std::cerr << "installer-screenshots: cannot make " << options->folder.toStdString() << '\n';
    return 1;
  }
  const auto file = [&](const char* name) {
    return folder.filePath(options->prefix + QString::fromLatin1(name));
  };

  NoWorkspace workspace;
  QWidget* shown = nullptr;
  PicturingPresenter notices(shown, file("notice.png"));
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
  transport.whileBlocked = [&installer] { return installer.whileBlocked(); };
  shown = &window;
  window.resize(window.size().expandedTo(QSize(760, 400)).boundedTo(QSize(900, 520)));
  window.show();
  QCoreApplication::processEvents();
  const auto picture = [&window, &file](const char* name) {
    QCoreApplication::processEvents();
    return save(window.grab().toImage(), file(name));
  };
  bool done = options->paneOnly || picture("introduction.png");

  window.continueButton().click();
  done = done && (options->paneOnly || picture("pane.png"));
  QTest::keyClicks(QApplication::focusWidget(), "alice");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::keyClicks(QApplication::focusWidget(), "not her password");
  transport.reply = "{\"message\":\"Invalid login or password\"}";
  if (!options->paneOnly) {
    // Taken while the exchange holds, once the busy indicator has moved a little.
    transport.holdFor = std::chrono::milliseconds(400);
    transport.onSend = [&] {
      QTest::qWait(200);
      done = done && picture("pane-loading.png");
    };
  }
  window.continueButton().click();
  transport.onSend = nullptr;
  transport.holdFor = std::chrono::milliseconds(0);
  done = done && picture("pane-refused.png");
  if (options->paneOnly) return done ? 0 : 1;

  dynamic_cast<QPushButton*>(window.paneWidgets().widgetFor("info"))->click();
  done = done && notices.saved;

  transport.reply = "{\"access\":true}";
  window.continueButton().click();
  installer.hostIsIdle();  // the write has ended: the summary says where the login is stored
  done = done && picture("summary.png");

  // Once more, with a keychain that refuses the write (its tool's status 12): the removal on
  // entering the pane again, then the write.
  launcher.exitStatuses = {0, 0, 0, 12};
  window.backButton().click();
  window.continueButton().click();
  installer.hostIsIdle();
  done = done && picture("summary-not-stored.png");
  return done ? 0 : 1;
}
