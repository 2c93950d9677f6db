// The graphical window as a person meets it, on Qt's offscreen platform: the real pane on
// in-memory services, keys and clicks sent through the window system's way in.
#include "host/desktop/installer_window.h"

#include <signal.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "build_settings/build_settings.h"
#include "host/app/key_table.h"
#include "host/app/recording_workspace.h"
#include "host/app/summary_text.h"
#include "host/app/test_pane.h"
#include "host/app/translation.h"
#include "host/app/view_loader.h"
#include "host/desktop/desktop_workspace.h"
#include "host/desktop/holding_transport.h"
#include "host/desktop/input_hold.h"
#include "host/desktop/link_label.h"
#include "host/desktop/notice_dialog.h"
#include "host/desktop/quit_signals.h"
#include "host/desktop/status_mark.h"
#include "pane/my_installer_pane.h"
#include "platform/process_launcher.h"
#include "testing/fakes/fixed_clock.h"
#include "testing/fakes/recording_launcher.h"
#include "testing/qt_test_main.h"

namespace host::desktop {
namespace {

// Written without raw strings, which Qt's moc cannot read.
constexpr const char* kRefused = "{\"message\":\"Invalid login or password\"}";
// The grant, as the pane reads it from the service. Tests that reach the summary without setting a
// reply rest on the holding transport answering with a grant of its own accord, so a refusal has
// to be set explicitly.
constexpr const char* kGranted = "{\"access\":true}";

using host::testing::RecordingWorkspace;

// Starts nothing, as the recording launcher, and lets the test act as a run starts (the pane
// starts one as it is entered).
class HookedLauncher final : public platform::ProcessLauncher {
 public:
  // The hook runs before the run is handed on, so what it changes in `recording` already applies
  // to this very start. The summary test uses that to make the keychain write the run that cannot
  // start, after the removal has started normally.
  std::optional<platform::StartedProcess> start(const std::string& path,
                                                const std::vector<std::string>& arguments,
                                                std::optional<std::string_view> input) override {
    if (onStart) onStart();
    return recording.start(path, arguments, input);
  }
  void waitForExit(const platform::StartedProcess& process) override {
    recording.waitForExit(process);
  }
  bool waitForExitWithin(const platform::StartedProcess& process,
                         std::chrono::milliseconds timeout) override {
    return recording.waitForExitWithin(process, timeout);
  }
  std::optional<int> exitStatusWithin(const platform::StartedProcess& process,
                                      std::chrono::milliseconds timeout) override {
    // Of the three ways to wait, this one alone calls the hook; the two above forward without it.
    // A hook here therefore runs each time a caller asks for an exit status with a time limit,
    // before the recording launcher answers.
    if (onWait) onWait();
    return recording.exitStatusWithin(process, timeout);
  }
  void terminate(const platform::StartedProcess& process,
                 std::chrono::milliseconds grace) override {
    recording.terminate(process, grace);
  }
  // Called at each start, the removal that entering the pane starts included. A test that means
  // the later write has to set it after `enterPane()`.
  std::function<void()> onStart;
  std::function<void()> onWait;  // as the pane waits for a run, or looks at one
  fakes::RecordingLauncher recording;
};

// Notes that an event posted to it was delivered.
class MarkerReceiver final : public QObject {
 public:
  // Set once and never cleared, so one marker serves for one question: has the queue been worked
  // through up to this event since it was posted?
  bool received = false;

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) received = true;
    return QObject::event(event);
  }
};

// Counts the paint events a widget gets and notes the texts it painted.
class PaintWatch final : public QObject {
 public:
  // Watching begins at construction and ends with this object, as Qt takes a destroyed filter off
  // the widgets it watched.
  explicit PaintWatch(QWidget& widget) : widget_(widget) { widget.installEventFilter(this); }
  int paints = 0;
  QStringList paintedTexts;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A filter sees the event before the widget does, so the label's text read here is the text
    // the paint that follows will draw. For a widget that is no label the paints are counted and
    // no text is noted.
    if (watched == &widget_ && event->type() == QEvent::Paint) {
      ++paints;
      if (auto* label = qobject_cast<QLabel*>(&widget_)) paintedTexts << label->text();
    }
    // False lets the event go on to the widget; true would swallow the paint and leave the widget
    // undrawn while it is being counted.
    return false;
  }

 private:
  QWidget& widget_;
};

// The real pane under another title, as another language gives it.
class RetitledPane final : public InstallerPane {
 public:
  // Both this pane and the real one inside it get the same host. Apart from the title, each call
  // is handed to the inner pane, which keeps the state; this wrapper holds nothing but the words
  // to show.
  RetitledPane(PaneHost& host, pane::PaneServices services, std::string title)
      : InstallerPane(host), inner_(host, services), title_(std::move(title)) {}
  std::string title() const override { return title_; }
  void didEnterPane(InstallerSectionDirection direction) override {
    inner_.didEnterPane(direction);
  }
  bool shouldExitPane(InstallerSectionDirection direction) override {
    return inner_.shouldExitPane(direction);
  }
  // The view's controls have to reach the inner pane, since the actions and the text delegate
  // given out below are the inner pane's too and work on the controls it was connected to.
  bool connectOutlet(std::string_view outlet, const std::shared_ptr<Control>& control) override {
    return inner_.connectOutlet(outlet, control);
  }
  Button::Action action(std::string_view name) override { return inner_.action(name); }
  TextFieldDelegate* textFieldDelegate() override { return inner_.textFieldDelegate(); }
  // Without this the inner pane would get no idle turns, and what it does in them, such as taking
  // in a keychain run that has ended, would not happen under a changed title.
  void hostIsIdle() override { inner_.hostIsIdle(); }

 private:
  pane::MyInstallerPane inner_;
  std::string title_;
};

// The installer with the real pane, on a holding transport, a fixed clock and a launcher that
// starts nothing, in its window.
struct WindowUnderTest {
  // Builds the parts in the order they depend on each other: the pane, the view connected to it,
  // the installer that takes both, then the window that shows the installer. It returns with the
  // window exposed and active, because the keys sent later go to whatever has the focus. An empty
  // title stands for the real pane with its own title.
  explicit WindowUnderTest(Workspace& workspace, std::string paneTitle = {})
      : installer(workspace, notices) {
    std::unique_ptr<InstallerPane> pane;
    if (paneTitle.empty()) {
      pane = std::make_unique<pane::MyInstallerPane>(
          installer, pane::PaneServices{transport, clock, launcher});
    } else {
      pane = std::make_unique<RetitledPane>(
          installer, pane::PaneServices{transport, clock, launcher}, std::move(paneTitle));
    }
    // The view is loaded while `pane` still owns the pane, as loading connects the controls to it.
    // The next line moves both into the installer, after which `pane` is null and must not be used
    // here.
    auto view = loadViewFile(PANE_VIEW_DESCRIPTION, *pane);
    installer.attachPane(LoadedPlugin{"test", std::move(pane), std::move(view)});
    // While the transport holds an exchange it calls this in between. The call runs the window's
    // hook, so that painting and timers go on, and its result tells the transport whether to keep
    // waiting; the quitting tests see the answer in `gaveUp`.
    transport.whileBlocked = [this] { return installer.whileBlocked(); };
    window = std::make_unique<InstallerWindow>(installer);
    notices.setWindow(window.get());
    // `endStatus` stays empty until the window ends the installer, so an empty value in a test
    // means that the installer goes on and 0 means that it was closed from the summary.
    window->setEndHandler([this](int status) { endStatus = status; });
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
  }

  // The native window exists once the window has been shown, which the constructor sees to. Input
  // sent to it passes through Qt's own dispatch to the focused or clicked widget, filters
  // included, instead of being handed to a widget directly.
  QWindow* handle() const { return window->windowHandle(); }
  // Gives the Qt widget that the window made for a control of the view. The cast's result is
  // dereferenced unchecked, so the id has to be that of a text entry on the pane.
  QLineEdit& entry(const char* id) const {
    return *qobject_cast<QLineEdit*>(window->paneWidgets().widgetFor(id));
  }
  LinkLabel& label(const char* id) const {
    return *dynamic_cast<LinkLabel*>(window->paneWidgets().widgetFor(id));
  }
  QPushButton& infoButton() const {
    return *qobject_cast<QPushButton*>(window->paneWidgets().widgetFor("info"));
  }
  // The pane's side of an entry, as opposed to the Qt widget from `entry()`. Comparing the two
  // shows whether an edit in the window reached the control that the pane reads.
  TextField& field(const char* id) const { return *installer.paneView().find<TextField>(id); }

  void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
    QTest::keyClick(handle(), key, modifiers);
  }
  // Typed into whatever has the focus, one key a character.
  void type(const QString& text) const {
    // One key event goes out per UTF-16 unit. The test of text changes counts on that when it
    // compares the number of changes with `typed.size()`.
    for (const QChar c : text) {
      QTest::sendKeyEvent(QTest::Click, handle(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
  // Clicks at the widget's centre, given in the window's coordinates, so that Qt itself decides
  // which widget lies there and whether it may take the click.
  void click(QWidget& widget) const {
    QTest::mouseClick(handle(), Qt::LeftButton, Qt::NoModifier,
                      widget.mapTo(window.get(), widget.rect().center()));
  }
  // To be called on the introduction, where Return presses Continue. Entering also starts the
  // removal of the earlier login, so from here on the launcher has recorded one run.
  void enterPane() const {
    key(Qt::Key_Return);
    QCOMPARE(installer.step(), InstallerStep::pane);
  }
  // Leaves the focus in the password entry, which is why tests follow it with Return to press
  // Continue. It types without clearing anything first, so the login entry is expected to be
  // empty.
  void fill(const QString& login, const QString& password) const {
    entry("login").setFocus();
    type(login);
    key(Qt::Key_Tab);
    type(password);
  }

  // The pane's services outlive the installer, whose pane waits for its runs as it goes.
  NoticePresenter notices;
  testing::HoldingTransport transport;
  fakes::FixedClock clock;
  HookedLauncher launcher;
  Installer installer;
  // The window keeps a reference to the installer. Being declared after it, the window is
  // destroyed first, also when a check returns from a test early.
  std::unique_ptr<InstallerWindow> window;
  std::optional<int> endStatus;
};

// Runs `step` each 20 ms until it returns true, at most for `limit`. A step that is still not
// ready then closes the modal dialog it may have waited on, so that the test goes on to fail
// instead of waiting for an answer nobody gives.
void whenReady(std::function<bool()> step,
               std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  // The timer has no parent and deletes itself once the step succeeds or the limit is over, so
  // this function returns at once. The step then runs from whichever event loop is turning, that
  // of a modal dialog or of a held exchange included.
  auto* timer = new QTimer;
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  // The step is copied into the timer and may run long after the caller has gone on. Variables it
  // captures by reference have to live until it has returned true or its limit has passed.
  QObject::connect(timer, &QTimer::timeout, timer, [timer, step, started, limit] {
    if (step()) {
      timer->stop();
      timer->deleteLater();
    } else if (started->elapsed() > limit.count()) {
      // Closing the dialog ends the loop in which the test is stuck. The test then goes on with
      // whatever flag the step was to set still unset, and fails on that.
      if (auto* dialog = QApplication::activeModalWidget()) dialog->close();
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start(20);
}

// Answers the next modal dialog with the button of that title, once it is open.
void answerDialogWith(const QString& title) {
  // Matches the button's text exactly, mnemonic sign and language included, so translated tests
  // pass the translated title. A dialog without such a button is left open and looked at again 20
  // ms later, until the limit of `whenReady` closes it.
  whenReady([title] {
    auto* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr) return false;
    for (auto* button : dialog->findChildren<QPushButton*>()) {
      if (button->text() == title) {
        button->click();
        return true;
      }
    }
    return false;
  });
}

// Closes every modal dialog that opens while it lives, and notes its title: input that got
// through the hold and asked a question fails the test at once instead of leaving it waiting for
// an answer nobody gives.
class UnexpectedDialogs final {
 public:
  UnexpectedDialogs() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      // Looks each 50 ms. A test sets one of these up before the input it expects to be dropped
      // and compares `titles` with an empty list at the end; the title noted tells which question
      // got through.
      if (auto* dialog = QApplication::activeModalWidget()) {
        titles << dialog->windowTitle();
        dialog->close();
      }
    });
    timer_.start(50);
  }
  QStringList titles;

 private:
  QTimer timer_;
};

// What a screen reader sends to press a control: the press action of its accessible interface.
void pressThroughAccessibility(QWidget& widget) {
  // The action goes to the control itself, past the window's key and mouse events, so a hold that
  // filtered nothing but those would let it in. A push button may click a moment after the action
  // was asked for, which is why tests wait before they look at the outcome.
  auto* accessible = QAccessible::queryAccessibleInterface(&widget);
  QVERIFY(accessible != nullptr && accessible->actionInterface() != nullptr);
  accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// Queues a key press and its release for the window, as the window system hands them over.
void postKey(QWindow* window, Qt::Key key, const QString& text) {
  // The events are created on the heap because the queue takes them over and deletes them after
  // delivery. Nothing happens until Qt next works through the queue, which is the point: a test
  // can place input at an exact moment in a running press.
  for (auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QCoreApplication::postEvent(window, new QKeyEvent(type, key, Qt::NoModifier, text));
  }
}

// Queues a click of the primary button on the widget.
void postClick(QWidget& widget) {
  // The events go to the native window, so the first position is in the window's coordinates and
  // the second in the screen's.
  auto* window = widget.window()->windowHandle();
  const QPointF at = widget.mapTo(widget.window(), widget.rect().center());
  const QPointF global = widget.mapToGlobal(widget.rect().center());
  QCoreApplication::postEvent(
      window, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier));
  // The release names the left button as the one that changed and no button as still held; the
  // press above names it in both places.
  QCoreApplication::postEvent(
      window, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                              Qt::NoModifier));
}

// Whatever the outcome, the tests after one that changes the language run in the one they started
// in.
struct RestoredLanguage {
  // The two members read the environment as the object is made, so it has to be declared before
  // the first `useLanguage`. Whether the variable was set is kept apart from its value, since an
  // unset variable and an empty one both read as an empty array.
  bool wasSet = qEnvironmentVariableIsSet("LANGUAGE");
  QByteArray language = qgetenv("LANGUAGE");
  ~RestoredLanguage() {
    if (wasSet) {
      qputenv("LANGUAGE", language);
    } else {
      qunsetenv("LANGUAGE");
    }
    // Putting the variable back does not by itself change the texts already loaded, so the
    // catalogue is loaded again for the language restored.
    loadTranslations(BUILT_LOCALE_DIR);
  }
};

// The variable is set first because the loading that follows goes by it. Callers do this before
// they build the window, whose labels and titles are filled in as it is made.
void useLanguage(const char* language) {
  qputenv("LANGUAGE", language);
  loadTranslations(BUILT_LOCALE_DIR);
}

// Looks the text up at the time of the call, so it belongs after `useLanguage`. The tests find
// dialogs and buttons by the result instead of repeating the translations.
QString hostText(const char* english) { return QString::fromUtf8(host::translated(english)); }

// Notes whether the quit question opens, in the language the window speaks.
void noteTheQuitQuestion(bool& asked) {
  // The title is translated here, once, and the step goes on looking for it after this function
  // has returned; `asked` has to live that long. It leaves the dialog open, and callers start it
  // before `answerDialogWith`, so that the question is seen before the answer closes it.
  const QString title = hostText("Quit the installer?");
  whenReady([&asked, title] {
    auto* dialog = QApplication::activeModalWidget();
    asked = asked || (dialog != nullptr && dialog->windowTitle() == title);
    return asked;
  });
}

}  // namespace

// Each test builds its own `WindowUnderTest`, presses keys or buttons and then reads the window,
// the installer and the recorded services. Questions open while the press that caused them is
// still running, so a test sets up its timers before it presses, and checks after the press has
// returned. A slot named after a test with `_data` added supplies its rows.
class InstallerWindowTest final : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before each test and each data row, so the list of opened pages starts
  // empty. A test that builds several windows in one row shares the workspace among them.
  void init() { workspace_ = std::make_unique<RecordingWorkspace>(); }
  void cleanup() { workspace_.reset(); }

  void stepsAndButtonsFollowTheInstaller() {
    WindowUnderTest w(*workspace_);
    QCOMPARE(w.window->windowTitle(), QString("BRELM Printers Installer"));
    QVERIFY(!w.window->backButton().isEnabled());
    QVERIFY(w.window->continueButton().isEnabled());
    QVERIFY(w.window->continueButton().isDefault());

    w.enterPane();
    QVERIFY(w.window->backButton().isEnabled());
    QVERIFY2(!w.window->continueButton().isEnabled(), "no entries yet");
    w.fill("alice", "x");
    QVERIFY(w.window->continueButton().isEnabled());
    // The password was the single letter x, so one Backspace empties it and Continue goes dead
    // again. The word typed next starts from an empty entry.
    w.key(Qt::Key_Backspace);
    QVERIFY2(!w.window->continueButton().isEnabled(), "each deletion counts");
    w.type("wrong");

    w.transport.reply = kRefused;
    w.key(Qt::Key_Return);
    QCOMPARE(w.installer.step(), InstallerStep::pane);
    QCOMPARE(w.label("status").text(), QString("BRELM error: Invalid login or password"));
    QVERIFY(w.window->continueButton().isEnabled());

    w.transport.reply = kGranted;
    // Nothing is typed between the refusal and this press: Continue stayed live with the refused
    // password, and the changed reply alone makes the difference.
    w.key(Qt::Key_Return);
    QCOMPARE(w.installer.step(), InstallerStep::summary);
    QCOMPARE(w.window->continueButton().text(), QString("C&lose"));
    QVERIFY2(!w.window->cancelButton().isVisible(), "on the summary only Close");
    QVERIFY(w.window->continueButton().isEnabled());
    QVERIFY(w.window->continueButton().hasFocus());
    QVERIFY(w.window->backButton().isEnabled());
    QCOMPARE(w.launcher.recording.runs.size(), 2u);  // the removal on entering, then the write

    // The focus is on Close, and Cancel is hidden here, so one step back lands on Go Back. Return
    // then presses the focused button and not the default one, which would have closed the
    // installer.
    w.key(Qt::Key_Tab, Qt::ShiftModifier);  // to Go Back
    w.key(Qt::Key_Return);
    QCOMPARE(w.installer.step(), InstallerStep::pane);
    QCOMPARE(w.entry("login").text(), QString("alice"));
    QVERIFY(!w.endStatus);
    // The pane kept both entries while the summary was shown. Were either one lost, Continue would
    // be disabled and this Return would not lead to the summary.
    w.key(Qt::Key_Return);  // Enter in the login field: Continue, live again
    QCOMPARE(w.installer.step(), InstallerStep::summary);
    w.key(Qt::Key_Return);
    QCOMPARE(w.endStatus, std::optional(0));
  }

  // The summary says that the write runs, then what became of it, as the host's idle turns take
  // in the keychain tool's end; the status the window ends with then follows from it.
  void theSummaryFollowsTheKeychainWrite_data() {
    // The status the write ends with; the removal before it succeeds in all rows. `exitStatus` is
    // the installer's final status that follows: 0 for a stored login and 3 for each kind of
    // failure.
    QTest::addColumn<int>("toolStatus");  // -1: the tool cannot start
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("exitStatus");
    // Built from the pointer and the length, so that it does not depend on a NUL after the
    // address.
    const QString server = QString::fromUtf8(build_settings::printServerAddress.data(),
                                             int(build_settings::printServerAddress.size()));
    QTest::newRow("stored") << 0
                            << "Your login is stored in the keychain for the print server " +
                                   server + "."
                            << 0;
    QTest::newRow("unreachable") << 10 << "The keychain cannot be reached" << 3;
    QTest::newRow("locked") << 11 << "The keychain stays locked" << 3;
    QTest::newRow("refused") << 12 << "The keychain refused to store the login." << 3;
    QTest::newRow("failed") << 1 << "The keychain refused to store the login." << 3;
    QTest::newRow("D-Bus time-out") << 13 << "The keychain did not answer in time." << 3;
    QTest::newRow("missing") << -1 << "The keychain tool could not start." << 3;
  }
  void theSummaryFollowsTheKeychainWrite() {
    QFETCH(int, toolStatus);
    QFETCH(QString, shown);
    QFETCH(int, exitStatus);
    WindowUnderTest w(*workspace_);
    // One status for each run in the order they start: the removal on entering the pane ends with
    // 0, then the write ends with the row's status.
    w.launcher.recording.exitStatuses = {0, toolStatus};
    w.enterPane();
    w.fill("alice", "wonderland");
    w.transport.reply = kGranted;
    if (toolStatus < 0) {
      // Set after the pane was entered, so the removal has already started normally. The hook runs
      // before the launcher handles the start, so the write itself is the run that fails to start.
      w.launcher.onStart = [&w] {
        w.launcher.recording.behaviour = fakes::RecordingLauncher::Behaviour::cannotStart;
      };
    }
    w.key(Qt::Key_Return);
    QCOMPARE(w.installer.step(), InstallerStep::summary);
    const auto text = [&w] { return w.window->summaryText().text(); };
    QVERIFY2(text().startsWith("Your BRELM account was verified."), qPrintable(text()));
    // With a tool that cannot start no write is under way, so the row for it skips the text about
    // storing.
    if (toolStatus >= 0) {
      QVERIFY2(text().contains("Storing your login in the keychain for the print server"),
               qPrintable(text()));
    }
    // The text changes in one of the window's idle turns, after the tool has ended, and not within
    // the press that led here. Hence the repeated look instead of a single comparison.
    QTRY_VERIFY2_WITH_TIMEOUT(text().contains(shown), qPrintable(text()), 5000);
    QVERIFY2(!text().contains("Storing"), qPrintable(text()));
    // The pane's step is done only with the login stored; otherwise the summary says it in the
    // error colour.
    const bool stored = exitStatus == 0;
    // Steps are counted from zero, so 1 is the pane between the introduction and the summary.
    const auto& paneStep = w.window->stepList().step(1);
    QCOMPARE(QAccessible::queryAccessibleInterface(const_cast<QLabel*>(&paneStep))
                 ->text(QAccessible::Description),
             QString(stored ? "done" : "not done"));
    const auto colour = w.window->summaryText().palette().color(QPalette::WindowText);
    // Red has to exceed green and blue by more than 60 each, which leaves the exact shade to the
    // palette. A colour of 200, 40, 40 passes, as 200 is above 100; black fails, as 0 is not above
    // 60, and so does a light grey, whose parts are equal.
    const bool red = colour.red() > colour.green() + 60 && colour.red() > colour.blue() + 60;
    QVERIFY2(red != stored, qPrintable(colour.name()));
    QCOMPARE(w.window->summaryText().textFormat(), Qt::PlainText);
    w.key(Qt::Key_Return);  // Close
    // Closing from the summary gives 0 in every row, also after a failed write. The 3 comes from
    // the separate calculation below, once the pane is gone.
    QCOMPARE(w.endStatus, std::optional(0));
    w.window.reset();  // as the host ends: the window, then the pane
    w.installer.unloadPane();
    // Read after the pane was unloaded, when no further idle turn can change what became of the
    // write.
    QCOMPARE(exitStatusFromSummary(w.installer.credentialWrite()), exitStatus);
  }

  // While a granted exit waits for a removal that does not end, the window goes on taking in
  // what the window system brings: a Ctrl+Q that comes meanwhile ends the installer as a quit
  // before the summary, and the keychain's order still runs to its end.
  void aQuitDuringTheKeychainWaitIsTakenThereAndTheRunsGoOn() {
    WindowUnderTest w(*workspace_);
    w.launcher.recording.hungRuns = {1};
    w.enterPane();
    w.fill("alice", "wonderland");
    bool posted = false;
    bool takenInDuringTheWait = false;
    MarkerReceiver marker;
    w.launcher.onWait = [&] {
      // Waits before anything was sent belong to entering the pane or to idle turns. Posting
      // during one of those would test a quit outside the granted exit, so they are passed over.
      if (w.transport.sends == 0) return;
      // The first wait after the send queues the events; each later one looks whether the marker
      // has arrived. An arrival seen here can only have come between two waits of the same press.
      if (posted) {
        takenInDuringTheWait = takenInDuringTheWait || marker.received;
        return;
      }
      posted = true;
      // Queued as the window system's events are: only taken in while the wait lets Qt run.
      QCoreApplication::postEvent(w.window.get(),
                                  new QKeyEvent(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier));
      // Queued behind the Ctrl+Q. Events of equal priority are delivered in the order they were
      // posted, so once the marker has arrived the key has been delivered as well.
      QCoreApplication::postEvent(&marker, new QEvent(QEvent::User));
    };
    w.key(Qt::Key_Return);
    QVERIFY(posted);
    QVERIFY2(takenInDuringTheWait, "Qt ran while the pane waited for the keychain");
    // The grant was already there, but the quit came before the summary was shown, so the status
    // is 1. The write still starts afterwards, as the third run.
    QCOMPARE(w.endStatus, std::optional(1));
    QCOMPARE(w.launcher.recording.runs.size(), 3u);  // the removal, once more, then the write
    QCOMPARE(w.launcher.recording.runs[2].arguments.front(), std::string("add-internet-password"));
  }

  void focusStartsOnTheLoginAndTabFollowsTheView() {
    WindowUnderTest w(*workspace_);
    w.enterPane();
    QCOMPARE(QApplication::focusWidget(), &w.entry("login"));
    // Both entries are filled so that Continue is enabled; Tab would pass over a disabled button
    // and the order would come out one short. The focus is then in the password entry, from which
    // the eight Tabs below go round once and come back to it.
    w.fill("alice", "x");
    // The button that shows the password is a child of the entry, so it is found there and not
    // among the pane's controls.
    auto* toggle = w.entry("password").findChild<QAbstractButton*>();
    const std::vector<QWidget*> order = {toggle,
                                         &w.label("needHelp"),
                                         &w.infoButton(),
                                         &w.window->cancelButton(),
                                         &w.window->backButton(),
                                         &w.window->continueButton(),
                                         &w.entry("login"),
                                         &w.entry("password")};
    for (auto* expected : order) {
      w.key(Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), expected);
    }
  }

  void keysTypedAheadOfThePaneTakeEffectInOrder() {
    WindowUnderTest w(*workspace_);
    // Typed while the window enters the pane, as a password manager or a remote desktop types:
    // they wait in the queue until the window is ready for them.
    const auto post = [&w](Qt::Key key, const QString& text) {
      for (auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QCoreApplication::postEvent(w.handle(), new QKeyEvent(type, key, Qt::NoModifier, text));
      }
    };
    // The removal starts while the window is still entering the pane, so the keys are queued in
    // the middle of that step, before the press that caused it has ended.
    w.launcher.onStart = [&] {
      w.launcher.onStart = nullptr;
      for (const QChar c : QString("jean dupont")) post(Qt::Key_unknown, QString(c));
      // Queued between the two words. The password lands in its own entry only if the Tab is
      // handled after the last letter of the login and before the first of the password.
      post(Qt::Key_Tab, "\t");
      for (const QChar c : QString("secret")) post(Qt::Key_unknown, QString(c));
    };
    w.key(Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(w.installer.step(), InstallerStep::pane);
    QCOMPARE(w.entry("login").text(), QString("jean dupont"));
    QCOMPARE(w.entry("password").text(), QString("secret"));
  }

  void eachEditIsOneTextChange_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("ascii, longer than a small string") << QString("alice.wonderland.example");
    // 17 UTF-16 units but 23 bytes in UTF-8: eleven for the ASCII name, two spaces' worth of
    // separators and ten for the four other letters. The test expects 17 changes, one for each
    // key, whatever number of bytes the pane's string grows by.
    QTest::newRow("multi-byte") << QString::fromUtf8(
        "jean dupont \xC3\xA9\xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC");
  }
  void eachEditIsOneTextChange() {
    QFETCH(QString, typed);
    WindowUnderTest w(*workspace_);
    w.enterPane();
    std::vector<std::string> changes;
    auto& login = w.field("login");
    // Put between the field and the pane's delegate: it notes the value at each change and passes
    // the notice on, so the pane's own rules go on working while the changes are counted.
    struct Spy final : TextFieldDelegate {
      TextFieldDelegate* inner = nullptr;
      std::vector<std::string>* changes = nullptr;
      void controlTextDidChange(const Notification& n) override {
        changes->push_back(static_cast<TextField*>(n.object)->stringValue());
        inner->controlTextDidChange(n);
      }
    } spy;
    spy.inner = login.delegate();
    spy.changes = &changes;
    login.setDelegate(&spy);

    w.type(typed);
    QCOMPARE(changes.size(), std::size_t(typed.size()));
    QCOMPARE(QString::fromStdString(changes.back()), typed);

    changes.clear();
    // The list is cleared before each kind of edit, so the count belongs to that edit alone. One
    // Backspace takes one character, which is also what `chopped(1)` takes from the expected text.
    w.key(Qt::Key_Backspace);
    QCOMPARE(changes.size(), 1u);
    QCOMPARE(QString::fromStdString(changes[0]), typed.chopped(1));

    changes.clear();
    // Selecting is no change; the cut after it is the one change, straight to an empty string. The
    // clipboard then holds the text as it was before the cut.
    w.key(Qt::Key_A, Qt::ControlModifier);
    QTest::keySequence(w.handle(), QKeySequence::Cut);
    QCOMPARE(changes.size(), 1u);
    QCOMPARE(changes[0], "");
    QCOMPARE(QGuiApplication::clipboard()->text(), typed.chopped(1));

    changes.clear();
    // The NUL in the middle would end the text early for anything that reads it as a C string. The
    // entry is expected to leave it out and keep the rest, with the single space before it, and to
    // report the whole paste as one change.
    QGuiApplication::clipboard()->setText(QString::fromUtf8("pasted \xF0\x9F\x91\x8D ") + QChar(0) +
                                          QString("after the NUL"));
    QTest::keySequence(w.handle(), QKeySequence::Paste);
    QCOMPARE(changes.size(), 1u);
    QCOMPARE(changes[0], "pasted \xF0\x9F\x91\x8D after the NUL");

    changes.clear();
    // A value set by the program shows in the entry but must not come back as a user's edit: the
    // pane would take its own update for typing and react to it.
    login.setStringValue("set by the program, longer than sixteen bytes \xC3\xA9");
    QCOMPARE(w.entry("login").text(),
             QString::fromUtf8("set by the program, longer than sixteen bytes \xC3\xA9"));
    QVERIFY2(changes.empty(), "text the program sets is no change");
    // The spy is a local declared after the window and is destroyed before it. The field gets its
    // former delegate back so that it does not point at the spy while the installer is taken down.
    login.setDelegate(spy.inner);
  }

  void anEditThatLeavesTheTextAsItWasIsStillAChange_data() {
    QTest::addColumn<QString>("field");
    QTest::newRow("login") << QString("login");
    QTest::newRow("password") << QString("password");
  }
  void anEditThatLeavesTheTextAsItWasIsStillAChange() {
    QFETCH(QString, field);
    WindowUnderTest w(*workspace_);
    w.enterPane();
    // One letter in each entry, so that selecting it and typing the same letter leaves equal text.
    // A window that reported changes by comparing the text before and after would miss that edit,
    // and the old verdict would stay on show.
    w.fill("a", "a");
    w.transport.reply = kRefused;
    w.key(Qt::Key_Return);
    QCOMPARE(w.label("status").text(), QString("BRELM error: Invalid login or password"));
    // Select all and type the same character: the text is as it was, and the edit clears the
    // verdict all the same.
    w.entry(qPrintable(field)).setFocus();
    w.key(Qt::Key_A, Qt::ControlModifier);
    w.type("a");
    QCOMPARE(w.entry(qPrintable(field)).text(), QString("a"));
    QCOMPARE(w.label("status").text(), QString());
  }

  void accessibilityEditsAreChangesButNotWhileTheExchangeHolds() {
    WindowUnderTest w(*workspace_);
    w.enterPane();
    w.fill("alice", "x");
    w.transport.reply = kRefused;
    w.key(Qt::Key_Return);
    QCOMPARE(w.label("status").text(), QString("BRELM error: Invalid login or password"));
    // What a screen reader's user edits through: the entry's editable text.
    auto* editable =
        QAccessible::queryAccessibleInterface(&w.entry("login"))->editableTextInterface();
    QVERIFY(editable != nullptr);
    // The three edits below work on offsets: "z" at 0 makes "zalice", replacing 0 to 2, the
    // letters "za", by "@" makes "@lice", and deleting 0 to 1 leaves "lice". Each one has to reach
    // the pane's field and not just the Qt entry.
    editable->insertText(0, "z");
    QCOMPARE(w.field("login").stringValue(), std::string("zalice"));
    QCOMPARE(w.label("status").text(), QString());  // the change reached the pane's rule
    editable->replaceText(0, 2, "@");
    QCOMPARE(w.field("login").stringValue(), std::string("@lice"));
    QCOMPARE(w.label("status").text(), QString("BRELM Login can't be an email."));
    editable->deleteText(0, 1);
    QCOMPARE(w.field("login").stringValue(), std::string("lice"));

    // The edit at 200 ms falls inside the 600 ms that the exchange is held, so it comes through
    // the accessible interface while the window takes no input.
    w.transport.holdFor = std::chrono::milliseconds(600);
    w.transport.onSend = [&] {
      QTimer::singleShot(200, [&] { editable->insertText(0, "held "); });
    };
    w.key(Qt::Key_Return);
    QCOMPARE(w.field("login").stringValue(), std::string("lice"));
    QCOMPARE(w.entry("login").text(), QString("lice"));  // the entry shows what was verified
  }

  void everyLabelIsPlainText() {
    NoticePresenter notices;
    Installer installer(*workspace_, notices);
    auto pane = std::make_unique<host::testing::TestPane>(installer);
    // A label left to detect the format itself would show this as bold and italic text. Further
    // down the same characters are looked for unchanged among the labels' texts, and each label's
    // format is checked as well.
    pane->titleText = "<b>x</b> &amp; <i>y</i>";
    auto view = loadView(host::testing::kTestViewDescription, *pane);
    installer.attachPane(LoadedPlugin{"test", std::move(pane), std::move(view)});
    InstallerWindow window(installer);
    notices.setWindow(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto checkLabels = [](QWidget& top) {
      for (auto* label : top.findChildren<QLabel*>()) {
        // Labels without text are passed over, such as the status line before it says something;
        // their format shows nothing yet.
        if (label->text().isEmpty()) continue;
        QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->text()));
      }
    };
    checkLabels(window);
    window.continueButton().click();
    QCOMPARE(installer.step(), InstallerStep::pane);
    QStringList texts;
    for (auto* label : window.findChildren<QLabel*>()) texts << label->text();
    QVERIFY2(texts.contains("<b>x</b> &amp; <i>y</i>"), qPrintable(texts.join("|")));
    checkLabels(window);
    bool noticeChecked = false;
    // Started before the click on the information button below, because that click does not return
    // until the notice is closed. The step checks the notice and closes it, and the flag shows
    // that it was there at all.
    whenReady([&] {
      auto* dialog = QApplication::activeModalWidget();
      if (dialog == nullptr) return false;
      checkLabels(*dialog);
      noticeChecked = true;
      dialog->close();
      return true;
    });
    qobject_cast<QPushButton*>(window.paneWidgets().widgetFor("info"))->click();
    QVERIFY(noticeChecked);
    window.continueButton().click();
    QCOMPARE(installer.step(), InstallerStep::summary);
    checkLabels(window);
  }

  void thePasswordIsNeverShownNorGivenAway() {
    WindowUnderTest w(*workspace_);
    w.enterPane();
    w.fill("alice", "a secret longer than sixteen");
    auto& password = w.entry("password");
    QCOMPARE(password.echoMode(), QLineEdit::Password);
    // A known text as a mark: if copying or cutting put anything on the clipboard, the comparison
    // with "before" would fail, whatever it was.
    QGuiApplication::clipboard()->setText("before");
    w.key(Qt::Key_A, Qt::ControlModifier);
    QTest::keySequence(w.handle(), QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
    QCOMPARE(password.text(), QString("a secret longer than sixteen"));
    QTest::keySequence(w.handle(), QKeySequence::Cut);  // takes the text away, and gives none
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));

    auto* accessible = QAccessible::queryAccessibleInterface(&password);
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->text(QAccessible::Name), QString("Password"));
    QVERIFY(!accessible->text(QAccessible::Value).contains("secret"));
    // An entry need not offer a text interface. Where there is one, the text it gives must not
    // contain the password.
    if (auto* text = accessible->textInterface()) {
      QVERIFY(!text->text(0, text->characterCount()).contains("secret"));
    }
  }

  // The host's texts follow the user's language; a language without a catalogue leaves them
  // English. (The pane's own texts are the pane's: its view keeps them.)
  void speaksTheUsersLanguage() {
    // What the window shows in one language. The button titles are compared with their mnemonic
    // sign, so the letter to press with Alt is checked along with the words: G for going back, C
    // for continuing and L for closing stay the same in each.
    struct Case {
      const char* language;
      QString title;
      QStringList labels;  // among the window's labels
      QString back, continueTitle, close, status, question, stay;
    };
    const Case cases[] = {
        {"fr",
         "Installation des imprimantes BRELM",
         {"1. Introduction", "3. R\u00E9sum\u00E9",
          "Bienvenue. Ce programme installe l'impression pour les membres de l'organisation sur "
          "cet ordinateur : il v\u00E9rifie votre compte BRELM, enregistre votre identifiant "
          "dans votre trousseau pour le serveur d'impression, et d\u00E9marre l'agent "
          "d'impression, qui le donne aux imprimantes de l'organisation chaque fois que vous "
          "imprimez. Appuyez sur Continuer pour poursuivre."},
         "Retour (&G)",
         "&Continuer",
         "Fermer (&L)",
         "\u00C9tat",
         "Quitter l'installation ?",
         "Poursuivre l'installation"},
        {"de",
         "BRELM-Druckerinstallation",
         {"1. Einf\u00FChrung", "3. \u00DCbersicht"},
         "Zur\u00FCck (&G)",
         "Weiter (&C)",
         "Sch&lie\u00DFen",
         "Status",
         "Installation beenden?",
         "Installation fortsetzen"},
        {"xx:es_ES",
         "BRELM Printers Installer",
         {"1. Introduction", "3. Summary"},
         "&Go Back",
         "&Continue",
         "&Close",
         "Status",
         "Quit the installer?",
         "Keep Installing"},
    };
    // Declared before the loop, so it outlives the windows made in it, and the former language
    // returns after the last of them is gone.
    const RestoredLanguage restored;
    for (const auto& c : cases) {
      useLanguage(c.language);
      WindowUnderTest w(*workspace_);
      QCOMPARE(w.window->windowTitle(), c.title);
      QStringList labels;
      // The labels of all steps are taken, not just the visible ones, so the title of the summary
      // is found while the introduction is on show.
      for (auto* label : w.window->findChildren<QLabel*>()) labels << label->text();
      for (const auto& text : c.labels) QVERIFY2(labels.contains(text), qPrintable(text));
      QCOMPARE(w.window->backButton().text(), c.back);
      QCOMPARE(w.window->continueButton().text(), c.continueTitle);
      w.enterPane();
      QCOMPARE(QAccessible::queryAccessibleInterface(&w.label("status"))->text(QAccessible::Name),
               c.status);
      // The quit question in the language, and the answer that keeps the window.
      bool asked = false;
      // Looks for the question by its translated title and leaves it open; the answer set up after
      // it closes it. The Escape below does not return until then, so both have to be running
      // before the key is sent.
      whenReady([&] {
        auto* dialog = QApplication::activeModalWidget();
        asked = asked || (dialog != nullptr && dialog->windowTitle() == c.question);
        return asked;
      });
      answerDialogWith(c.stay);
      w.key(Qt::Key_Escape);
      QVERIFY2(asked, c.language);
      QCOMPARE(w.endStatus, std::nullopt);
    }
  }

  // The window's idle turns let the pane load its transport before the first exit check.
  void theTransportIsPreparedOnceTheWindowIsIdle() {
    WindowUnderTest w(*workspace_);
    // The preparation comes in an idle turn, some time after the window is shown, while nobody
    // presses anything. Nothing may have been sent by then, since preparing is not asking.
    QTRY_VERIFY_WITH_TIMEOUT(w.transport.prepares > 0, 5000);
    QCOMPARE(w.transport.sends, 0);
  }

  void everyControlHasAnAccessibleName() {
    WindowUnderTest w(*workspace_);
    w.enterPane();
    const auto name = [](QWidget& widget) {
      return QAccessible::queryAccessibleInterface(&widget)->text(QAccessible::Name);
    };
    QCOMPARE(name(w.entry("login")), QString("BRELM login"));
    QCOMPARE(name(w.entry("password")), QString("Password"));
    QCOMPARE(name(w.label("status")), QString("Status"));
    QCOMPARE(name(w.label("needHelp")), QString("Need help? Open the printers help page"));
    QCOMPARE(name(w.infoButton()), QString("Information"));
    // The accessible name has no mnemonic sign, though the button's own text is "&Go Back".
    QCOMPARE(name(w.window->backButton()), QString("Go Back"));
    QCOMPARE(name(w.window->continueButton()), QString("Continue"));
    // The window is the application's frame; its parts are named panels, its picture named.
    auto* window = QAccessible::queryAccessibleInterface(w.window.get());
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QString("BRELM Printers Installer"));
    QStringList panels;
    QStringList pictures;
    for (auto* part : w.window->findChildren<QWidget*>()) {
      auto* accessible = QAccessible::queryAccessibleInterface(part);
      // Parts of the steps that are not on show are left out, so the lists hold what a screen
      // reader meets on the pane.
      if (accessible == nullptr || accessible->state().invisible) continue;
      if (accessible->role() == QAccessible::Grouping)
        panels << accessible->text(QAccessible::Name);
      if (accessible->role() == QAccessible::Graphic)
        pictures << accessible->text(QAccessible::Name);
      QVERIFY2(accessible->role() != QAccessible::Border || !part->isVisible(),
               "no part is an unnamed frame");
    }
    // The order in which the children are found is not what is being checked, so the names are
    // sorted. The expected list is in sorted order too, which holds as long as the pane's title
    // sorts before "Steps".
    panels.sort();
    QCOMPARE(panels, QStringList({w.window->stepTitle().text(), "Steps"}));
    QCOMPARE(pictures, QStringList({"BRELM Printers Installer"}));
  }

  // The picture is drawn by the window itself; a button left without one shows nothing at all.
  void theInformationButtonShowsAnIAndNoText() {
    WindowUnderTest w(*workspace_);
    w.enterPane();
    QPushButton& button = w.infoButton();
    QCOMPARE(button.text(), QString());
    QVERIFY(!button.icon().isNull());
    // The size at which the style draws icons in this button, so the picture examined is the one a
    // person sees.
    const int side = button.style()->pixelMetric(QStyle::PM_ButtonIconSize, nullptr, &button);
    const QImage picture = button.icon().pixmap(side, side).toImage();
    QVERIFY(picture.width() >= side);
    // Takes places as fractions of the picture, so the checks hold at any size. In a picture 16
    // pixels wide, 0.5 and 0.6 give the pixel 8, 9 on the stem, 0.25 and 0.5 give 4, 8 on the
    // disc, and 0.02 gives 0, the corner.
    const auto at = [&picture](double x, double y) {
      return picture.pixelColor(int(x * picture.width()), int(y * picture.height()));
    };
    QCOMPARE(at(0.02, 0.02).alpha(), 0);                                         // outside the disc
    QCOMPARE(at(0.5, 0.6), button.palette().color(QPalette::HighlightedText));   // the stem
    QCOMPARE(at(0.5, 0.26), button.palette().color(QPalette::HighlightedText));  // the dot
    QCOMPARE(at(0.25, 0.5), button.palette().color(QPalette::Highlight));
  }

  void thePasswordCannotBeDraggedOut() {
    WindowUnderTest w(*workspace_);
    w.enterPane();
    w.fill("alice", "a secret longer than sixteen");
    auto& password = w.entry("password");
    password.selectAll();
    QVERIFY(!password.dragEnabled());
    // A press on the selection and a long move: in password mode no drag starts.
    const QPoint start = password.rect().center();
    QTest::mousePress(&password, Qt::LeftButton, Qt::NoModifier, start);
    // Six moves, from 1 to 51 pixels right of the press, with the left button held throughout.
    // That is far more than a click's tremor and would begin a drag of the selected text where
    // dragging is allowed.
    for (int dx = 1; dx <= 60; dx += 10) {
      QMouseEvent move(QEvent::MouseMove, start + QPoint(dx, 0),
                       password.mapToGlobal(start + QPoint(dx, 0)), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
      QApplication::sendEvent(&password, &move);
    }
    QTest::mouseRelease(&password, Qt::LeftButton, Qt::NoModifier, start + QPoint(60, 0));
    QCOMPARE(password.text(), QString("a secret longer than sixteen"));
  }

  void statusChangesReachScreenReaders() {
    // The offscreen platform has no accessibility bridge to send events to: what a screen reader
    // reads on the change is checked instead.
    WindowUnderTest w(*workspace_);
    w.enterPane();
    // The sign makes the pane object at once, while typing and without an exchange, which gives a
    // status text to read.
    w.type("ali@");
    auto* status = QAccessible::queryAccessibleInterface(&w.label("status"));
    QCOMPARE(status->text(QAccessible::Name), QString("Status"));
    // The name stays "Status" whatever the line says, and what it says is the description. A
    // screen reader's user thus hears which line it is as well as its text.
    QCOMPARE(status->text(QAccessible::Description), QString("BRELM Login can't be an email."));
    // Its text as text, which changes reach screen readers by (on Xvfb: the accessibility test).
    auto* text = status->textInterface();
    QVERIFY(text != nullptr);
    QCOMPARE(text->text(0, text->characterCount()), QString("BRELM Login can't be an email."));
    QCOMPARE(status->role(), QAccessible::StaticText);
  }

  void outsideTextIsPlainAndWraps() {
    WindowUnderTest w(*workspace_);
    w.enterPane();
    w.fill("alice", "x");
    // The reply's JSON: the markup's quotes and the escape character are escaped in it.
    w.transport.reply =
        "{\"message\":\"<img src=x> <a href=\\\"https://elsewhere\\\">here</a> "
        "\\u001b[2J " +
        std::string(300, 'w') + " the end\"}";
    w.key(Qt::Key_Return);
    auto& status = w.label("status");
    QCOMPARE(status.textFormat(), Qt::PlainText);
    // The markup shows as the characters it is made of, and the escape character as its visible
    // symbol U+241B, so nothing in the reply can format the line or act as a control code.
    QVERIFY(status.text().startsWith(
        "BRELM error: <img src=x> <a href=\"https://elsewhere\">here</a> \u241B[2J"));
    QVERIFY(status.wordWrap());
    // The layout follows the new text a moment later, hence the repeated look. The 300 letters
    // without a space have to be broken within the word: the line grows downwards past two lines
    // and stays inside the window.
    QTRY_VERIFY(status.height() > 2 * status.fontMetrics().height());
    QVERIFY(status.geometry().right() <= w.window->width());
  }

  void theHelpLinkClicksOncePerClickAfterSeveralEnterings() {
    WindowUnderTest w(*workspace_);
    w.enterPane();
    // With the first time above, the pane is entered three times. Were the link connected anew
    // each time without regard to the earlier ones, a single click would open the page three
    // times, not once.
    for (int i = 0; i < 2; ++i) {
      w.window->backButton().click();  // granted: back to the introduction
      QCOMPARE(w.installer.step(), InstallerStep::introduction);
      w.enterPane();
    }
    auto& link = w.label("needHelp");
    QVERIFY(link.isLink());
    QVERIFY(link.font().underline());
    QCOMPARE(link.cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(link.palette().color(QPalette::WindowText),
             QGuiApplication::palette().color(QPalette::Link));

    w.click(link);
    QCOMPARE(workspace_->opened.size(), 1u);
    QCOMPARE(workspace_->opened[0], std::string(build_settings::helpPageUrl));
    // With the focus on the link, Return and Space each open the page once more, which makes three
    // with the click. Return must not also reach the default button.
    link.setFocus();
    w.key(Qt::Key_Return);
    w.key(Qt::Key_Space);
    QCOMPARE(workspace_->opened.size(), 3u);
    QCOMPARE(w.installer.step(), InstallerStep::pane);  // Enter on the link is no Continue
  }

  void withNothingToOpenThePageTheWindowShowsItsAddress_data() {
    QTest::addColumn<QString>("opener");
    // The two rows fail at different moments: this program starts and ends with a failure, while
    // the one below cannot be started at all. Both have to lead to the same notice in the window.
    QTest::newRow("opener fails") << QString("/bin/false");
    QTest::newRow("no opener") << QString("/nonexistent/xdg-open");
  }
  void withNothingToOpenThePageTheWindowShowsItsAddress() {
    QFETCH(QString, opener);
    DesktopWorkspace desktop(opener.toStdString());
    WindowUnderTest w(desktop);
    desktop.setFailureHandler([&w](const std::string& url) { w.window->showUnopenedAddress(url); });
    w.enterPane();
    QVERIFY(!w.window->unopenedAddress().isVisible());
    w.click(w.label("needHelp"));
    // That the opener failed is known only after the click has returned, so the address is waited
    // for.
    QTRY_VERIFY(w.window->unopenedAddress().isVisible());
    QVERIFY(w.window->unopenedAddress().text().contains(QString::fromUtf8(
        build_settings::helpPageUrl.data(), qsizetype(build_settings::helpPageUrl.size()))));
  }

  void anOpenerThatSucceedsShowsNothing() {
    DesktopWorkspace desktop("/bin/true");
    WindowUnderTest w(desktop);
    bool failed = false;
    desktop.setFailureHandler([&failed](const std::string&) { failed = true; });
    w.enterPane();
    w.click(w.label("needHelp"));
    // That nothing appears cannot be waited for, so the test allows half a second in which a wrong
    // report would have come in.
    QTest::qWait(500);
    QVERIFY(!failed);
    QVERIFY(!w.window->unopenedAddress().isVisible());
  }

  void theNoticeIsWindowModalAndEnterOrEscapeClosesIt_data() {
    QTest::addColumn<int>("closingKey");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
  }
  void theNoticeIsWindowModalAndEnterOrEscapeClosesIt() {
    QFETCH(int, closingKey);
    WindowUnderTest w(*workspace_);
    w.enterPane();
    bool checked = false;
    Qt::WindowModality modality = Qt::NonModal;
    QStringList texts;
    int stepWhileOpen = -1;
    // What the dialog looks like is gathered in here and compared after the click below has
    // returned, which happens once the dialog is closed. The closing key therefore has to be the
    // last thing the step does.
    whenReady([&] {
      // The cast picks out the notice itself, so another modal dialog would not be taken for it
      // and `checked` would stay false.
      auto* dialog = dynamic_cast<NoticeDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || !dialog->isVisible()) return false;
      checked = true;
      modality = dialog->windowModality();
      for (auto* label : dialog->findChildren<QLabel*>()) texts << label->text();
      // Underneath, nothing takes input: a click on Go Back goes nowhere.
      w.click(w.window->backButton());
      stepWhileOpen = int(w.installer.step());
      QTest::keyClick(dialog->windowHandle(), Qt::Key(closingKey));
      return true;
    });
    w.click(w.infoButton());
    QVERIFY(checked);
    QCOMPARE(modality, Qt::WindowModal);
    QVERIFY(texts.contains("Security informations"));
    QVERIFY(texts.contains("Your credentials are securely stored in Keychain.app"));
    QCOMPARE(stepWhileOpen, int(InstallerStep::pane));
    QCOMPARE(w.installer.step(), InstallerStep::pane);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
  }

  void loadingIsPaintedBeforeTheExchange() {
    WindowUnderTest w(*workspace_);
    w.enterPane();
    w.fill("alice", "x");
    PaintWatch watch(w.label("status"));
    QStringList paintedBeforeSend;
    // The list is copied at the moment of sending, so a paint that comes later, while the exchange
    // is held, cannot make up for one that was missing before it.
    w.transport.onSend = [&] { paintedBeforeSend = watch.paintedTexts; };
    w.key(Qt::Key_Return);
    QVERIFY2(paintedBeforeSend.contains("Loading..."), qPrintable(paintedBeforeSend.join("|")));
  }

  void theWindowRepaintsAndDropsInputWhileTheExchangeHolds() {
    WindowUnderTest w(*workspace_);
    UnexpectedDialogs dialogs;
    w.enterPane();
    w.fill("alice", "x");
    w.transport.holdFor = std::chrono::seconds(3);
    w.transport.reply = kRefused;
    PaintWatch watch(*w.window);
    int paintsAtStart = 0;
    int resizes = 0;
    QTimer jiggle;
    QObject::connect(&jiggle, &QTimer::timeout, [&] {
      // The width goes up by 20 and down by 20 in turn, so each tick changes the size and asks for
      // a paint without the window growing. At one tick in 100 ms the 3 s hold has room for about
      // 30, of which the test asks for 10.
      w.window->resize(w.window->width() + (resizes++ % 2 == 0 ? 20 : -20), w.window->height());
    });
    w.transport.onSend = [&] {
      // Taken as the exchange begins, so paints caused by entering the pane and typing do not
      // count towards those during the wait.
      paintsAtStart = watch.paints;
      jiggle.start(100);
      // A person keeps typing and clicking meanwhile.
      QTimer::singleShot(500, [&] {
        w.type("typed meanwhile");
        w.click(w.window->backButton());
      });
    };
    w.key(Qt::Key_Return);
    jiggle.stop();
    const int paintsDuring = watch.paints - paintsAtStart;
    QVERIFY2(paintsDuring >= 10, qPrintable(QString::number(paintsDuring)));
    QCOMPARE(w.transport.sends, 1);
    QCOMPARE(w.installer.step(), InstallerStep::pane);
    QCOMPARE(w.entry("password").text(), QString("x"));
    QCOMPARE(w.label("status").text(), QString("BRELM error: Invalid login or password"));
    QCOMPARE(dialogs.titles, QStringList());
    QVERIFY(!w.endStatus);
    // After the verdict, input is taken again, in place of the refused password.
    w.type("y");
    // The refused "x" was selected, so the new letter takes its place. "xy" would mean that the
    // selection was missing, and "x" that the window still held input back.
    QCOMPARE(w.entry("password").text(), QString("y"));
  }

  void accessibilityPressesDuringTheExchangeAreDropped_data() {
    QTest::addColumn<QString>("control");
    QTest::newRow("Continue") << QString("continue");
    QTest::newRow("Go Back") << QString("back");
    QTest::newRow("info button") << QString("info");
  }
  void accessibilityPressesDuringTheExchangeAreDropped() {
    QFETCH(QString, control);
    WindowUnderTest w(*workspace_);
    UnexpectedDialogs dialogs;
    w.enterPane();
    w.fill("alice", "x");
    w.transport.holdFor = std::chrono::milliseconds(1500);
    w.transport.reply = kGranted;
    QWidget* target = &w.infoButton();
    if (control == "continue") target = &w.window->continueButton();
    if (control == "back") target = &w.window->backButton();
    // Guards the test itself: at 900 ms of the 1500 the exit check must still be running, or the
    // presses at 200 ms would not have been made during the exchange.
    bool pumpedAfterThePresses = false;
    w.transport.onSend = [&] {
      // Three presses, as a screen reader's user who hears nothing happen presses again.
      QTimer::singleShot(200, [&] {
        for (int i = 0; i < 3; ++i) pressThroughAccessibility(*target);
      });
      // The window still holds the exchange's wait, timers included, after them.
      QTimer::singleShot(900, [&] { pumpedAfterThePresses = w.installer.exitCheckRunning(); });
    };
    w.key(Qt::Key_Return);
    QCOMPARE(w.installer.step(), InstallerStep::summary);
    QVERIFY(pumpedAfterThePresses);
    QTest::qWait(500);  // the press action clicks a moment after it is asked
    // A press kept and taken later would show in one of these: a second exchange, a second write,
    // another step or a dialog.
    QCOMPARE(w.transport.sends, 1);
    QCOMPARE(w.launcher.recording.runs.size(), 2u);  // the removal, then one write
    QCOMPARE(w.installer.step(), InstallerStep::summary);
    QCOMPARE(dialogs.titles, QStringList());
    QVERIFY(!w.endStatus);
    // Once the exchange has ended, the same press is taken.
    pressThroughAccessibility(w.window->backButton());
    QTRY_COMPARE(w.installer.step(), InstallerStep::pane);
  }

  void inputQueuedAfterTheLastWaitIsDropped() {
    WindowUnderTest w(*workspace_);
    UnexpectedDialogs dialogs;
    w.enterPane();
    w.fill("alice", "x");
    w.transport.holdFor = std::chrono::milliseconds(200);
    w.transport.reply = kRefused;
    // Between the exchange's last wait and its end: nothing more pumps the window's queue
    // before the press has ended.
    w.transport.onReply = [&] {
      // Each item would leave its own trace if it were merely put off: the letter in the password,
      // a quit question, the step before, an opened page, a second exchange or the notice. The
      // checks below look for each of them.
      postKey(w.handle(), Qt::Key_unknown, "z");
      postKey(w.handle(), Qt::Key_Escape, QString());
      postClick(w.window->backButton());
      postClick(w.label("needHelp"));
      pressThroughAccessibility(w.window->continueButton());
      pressThroughAccessibility(w.infoButton());
    };
    w.key(Qt::Key_Return);
    // Works through the queue and gives the delayed clicks of the accessible presses time to come.
    QTest::qWait(500);
    QCOMPARE(w.transport.sends, 1);
    QCOMPARE(w.installer.step(), InstallerStep::pane);
    QCOMPARE(w.entry("password").text(), QString("x"));
    QCOMPARE(w.label("status").text(), QString("BRELM error: Invalid login or password"));
    QVERIFY(workspace_->opened.empty());
    QCOMPARE(dialogs.titles, QStringList());
    QVERIFY(!w.endStatus);
    w.type("y");  // and the window takes input again, in place of the refused password
    QCOMPARE(w.entry("password").text(), QString("y"));
  }

  void theWindowsOwnFilterHoldsInputOnItsOwn() {
    WindowUnderTest w(*workspace_);
    UnexpectedDialogs dialogs;
    w.enterPane();
    w.fill("alice", "x");
    {
      // The hold is made directly, without an exchange, and lasts to the end of the block. What is
      // typed and clicked in between has to vanish and not be kept for afterwards.
      InputHold hold(*w.window);
      // Out of the way, as when the application's filters are passed over: what the window
      // system sends reaches the window's QWindow first, whose filter is left alone.
      qApp->removeEventFilter(&hold);
      w.type("typed meanwhile");
      w.key(Qt::Key_Backspace);
      w.key(Qt::Key_Escape);
      w.click(w.window->backButton());
      w.click(w.label("needHelp"));
      QCOMPARE(w.entry("password").text(), QString("x"));
      QCOMPARE(w.installer.step(), InstallerStep::pane);
      QVERIFY(workspace_->opened.empty());
      // Escape and the clicks were among what was dropped, and none of them counts as a request to
      // quit. Closing the window, next, does count.
      QVERIFY(!hold.quitNoted());
      w.handle()->close();  // the window manager's close button
      QVERIFY(hold.quitNoted());
    }
    // The hold only notes the request; acting on it is left to whoever made the hold. Here nobody
    // does, so no question opens and the installer goes on.
    QCOMPARE(dialogs.titles, QStringList());
    QVERIFY(!w.endStatus);
  }

  void closeOrCtrlQDuringTheExchangeEndsTheInstallerAtOnce_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("status");
    QTest::newRow("close button") << QString("close") << 1;
    QTest::newRow("Ctrl+Q") << QString("ctrl+q") << 1;
    // The usual status for a process ended by a signal, 128 plus its number: 143 for SIGTERM,
    // which is 15.
    QTest::newRow("SIGTERM") << QString("sigterm") << 128 + SIGTERM;
  }
  void closeOrCtrlQDuringTheExchangeEndsTheInstallerAtOnce() {
    QFETCH(QString, how);
    QFETCH(int, status);
    WindowUnderTest w(*workspace_);
    // Has to be in place before the signal is raised, since by default SIGTERM ends the whole test
    // program. It is declared after the window that its handler uses and so goes before it.
    QuitSignals quitSignals([&w](int number) { w.window->endBySignal(number); });
    w.enterPane();
    w.fill("alice", "x");
    w.transport.holdFor = std::chrono::seconds(30);
    w.transport.onSend = [&] {
      QTimer::singleShot(300, [&] {
        if (how == "close") {
          w.window->close();
        } else if (how == "ctrl+q") {
          w.key(Qt::Key_Q, Qt::ControlModifier);
        } else {
          raise(SIGTERM);
        }
      });
    };
    QElapsedTimer clock;
    clock.start();
    w.key(Qt::Key_Return);
    // The service would stay silent for 30 s, so returning in under 10 means that the wait was
    // broken off and did not run out.
    QVERIFY(clock.elapsed() < 10000);
    QVERIFY(w.transport.gaveUp);
    QCOMPARE(w.endStatus, std::optional(status));
    QCOMPARE(w.launcher.recording.runs.size(), 1u);  // the removal only: nothing stored
    QVERIFY2(QApplication::activeModalWidget() == nullptr, "no question asked");
  }

  void quittingAsksFirstExceptOnTheSummary_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("onSummary");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("status");
    // Nine rows: three ways of quitting, each answered with Quit, with Keep Installing, and on the
    // summary. A status of -1 means that the installer goes on, and an empty answer that no
    // question is expected.
    for (const char* how : {"escape", "ctrl+q", "close"}) {
      QTest::addRow("%s, Quit", how) << QString(how) << false << QString("Quit") << 1;
      QTest::addRow("%s, Keep Installing", how)
          << QString(how) << false << QString("Keep Installing") << -1;
      QTest::addRow("%s on the summary", how) << QString(how) << true << QString() << 0;
    }
  }
  void quittingAsksFirstExceptOnTheSummary() {
    QFETCH(QString, how);
    QFETCH(bool, onSummary);
    QFETCH(QString, answer);
    QFETCH(int, status);
    WindowUnderTest w(*workspace_);
    if (onSummary) {
      w.enterPane();
      w.fill("alice", "x");
      w.key(Qt::Key_Return);
      QCOMPARE(w.installer.step(), InstallerStep::summary);
    }
    bool asked = false;
    // These are started before the key or the close, which do not return while the question is
    // open. On the summary nothing is started, so `asked` stays false as the check below expects.
    if (!answer.isEmpty()) {
      whenReady([&asked] {
        auto* dialog = QApplication::activeModalWidget();
        asked = asked || (dialog != nullptr && dialog->windowTitle() == "Quit the installer?");
        return asked;
      });
      answerDialogWith(answer);
    }
    if (how == "escape") {
      w.key(Qt::Key_Escape);
    } else if (how == "ctrl+q") {
      w.key(Qt::Key_Q, Qt::ControlModifier);
    } else {
      w.window->close();
    }
    QCOMPARE(asked, !answer.isEmpty());
    QCOMPARE(w.endStatus, status < 0 ? std::nullopt : std::optional(status));
  }

  void theContentStaysPutOnEveryStepAndInEveryLanguage() {
    // The place measured in the first window, on its first step. All the later measurements, in
    // the other steps and under the other titles, are compared with it.
    std::optional<int> contentX;
    // The empty title gives the real pane with its own title. The longest one would push the
    // content to the right if the list of steps took its width from its texts.
    for (const char* title :
         {"", "Compte BRELM", "Anmeldung beim BRELM-Mitgliederdienst f\xC3\xBCr die Drucker"}) {
      WindowUnderTest w(*workspace_, title);
      const auto x = [&w] { return w.window->content().mapTo(w.window.get(), QPoint(0, 0)).x(); };
      if (!contentX) contentX = x();
      QCOMPARE(x(), *contentX);
      w.enterPane();
      QCOMPARE(x(), *contentX);
      w.fill("alice", "x");
      w.key(Qt::Key_Return);
      QCOMPARE(w.installer.step(), InstallerStep::summary);
      QCOMPARE(x(), *contentX);
    }
  }

  void theStepsAreNumberedMarkedAndChecked() {
    WindowUnderTest w(*workspace_);
    const auto& steps = w.window->stepList();
    // The accessible description carries what the marks beside the steps show, so the state of a
    // step can be checked without looking at colours or pictures. A step still to come has none.
    const auto look = [&steps](std::size_t i) {
      const auto* accessible =
          QAccessible::queryAccessibleInterface(const_cast<QLabel*>(&steps.step(i)));
      return accessible->text(QAccessible::Description);
    };
    QCOMPARE(steps.step(0).text(), QString("1. Introduction"));
    QVERIFY(steps.step(1).text().startsWith("2. "));
    QCOMPARE(steps.step(2).text(), QString("3. Summary"));
    QCOMPARE(w.window->stepTitle().text(), QString("Introduction"));
    QCOMPARE(look(0), QString("current step"));
    QCOMPARE(look(1), QString());
    w.enterPane();
    QCOMPARE(look(0), QString("done"));
    QCOMPARE(look(1), QString("current step"));
    QVERIFY(steps.step(1).font().bold());
    QVERIFY(!steps.step(0).font().bold());
    QVERIFY2(!w.window->windowIcon().pixmap(32, 32).isNull(), "the window has an icon");
  }

  void aRefusalShowsInTheErrorColourWithItsMarkAndNothingJumps() {
    WindowUnderTest w(*workspace_);
    w.enterPane();
    auto& status = w.label("status");
    // The help link lies below the status line, so it would move if the line took its room only
    // when it has something to say. It is measured while the line is still empty.
    const int helpY = w.label("needHelp").mapTo(w.window.get(), QPoint(0, 0)).y();
    const QColor plain = status.palette().color(QPalette::WindowText);
    const auto* mark = w.window->paneWidgets().statusMark();
    QCOMPARE(int(mark->state()), int(StatusMark::State::none));

    w.fill("alice", "x");
    // Two lines at the window's width: the line keeps room for them.
    w.transport.reply =
        "{\"message\":\"Invalid login or password. Check both, then try again, or open the "
        "help page below.\"}";
    int markWhileWaiting = -1;
    bool buttonsDisabledWhileWaiting = false;
    // The exchange is under way when this runs, so it catches the state during the wait, which is
    // gone again by the time the press returns. The -1 above stands for a hook that never ran.
    w.transport.onSend = [&] {
      markWhileWaiting = int(mark->state());
      // Cancel stays live: it asks whether to quit.
      buttonsDisabledWhileWaiting = !w.window->continueButton().isEnabled() &&
                                    !w.window->backButton().isEnabled() &&
                                    w.window->cancelButton().isEnabled();
    };
    w.key(Qt::Key_Return);
    QCOMPARE(markWhileWaiting, int(StatusMark::State::busy));
    QVERIFY(buttonsDisabledWhileWaiting);
    QVERIFY2(w.window->continueButton().isEnabled() && w.window->backButton().isEnabled(),
             "enabled again as the Installer says");

    QCOMPARE(int(mark->state()), int(StatusMark::State::error));
    QVERIFY(mark->isVisible());
    QCOMPARE(QAccessible::queryAccessibleInterface(const_cast<StatusMark*>(mark))
                 ->text(QAccessible::Name),
             QString("Error"));
    QTRY_VERIFY(status.height() > status.fontMetrics().height());
    const QColor error = status.palette().color(QPalette::WindowText);
    QVERIFY2(error != plain, qPrintable(error.name()));
    QVERIFY2(error.red() > error.green() + 60 && error.red() > error.blue() + 60,
             qPrintable(error.name()));
    // Lets the layout take in the two lines of the message first; compared before that, the link's
    // place would prove nothing.
    QCoreApplication::processEvents();
    QCOMPARE(w.label("needHelp").mapTo(w.window.get(), QPoint(0, 0)).y(), helpY);

    // An edit clears the line: no mark, the plain colour, and still nothing moves.
    w.type("y");
    QCOMPARE(status.text(), QString());
    QCOMPARE(int(mark->state()), int(StatusMark::State::none));
    QCOMPARE(status.palette().color(QPalette::WindowText), plain);
    QCoreApplication::processEvents();
    QCOMPARE(w.label("needHelp").mapTo(w.window.get(), QPoint(0, 0)).y(), helpY);
  }

  void afterARefusalTypingReplacesThePassword_data() {
    QTest::addColumn<bool>("forward");
    QTest::newRow("Continue") << true;
    QTest::newRow("Go Back") << false;
  }
  void afterARefusalTypingReplacesThePassword() {
    QFETCH(bool, forward);
    WindowUnderTest w(*workspace_);
    w.enterPane();
    w.fill("alice", "wrongpw");
    // The focus is moved away from the password, so finding it there after the refusal is the
    // window's doing and not a leftover of the typing.
    w.entry("login").setFocus();
    w.transport.reply = kRefused;
    if (forward) {
      w.key(Qt::Key_Return);
    } else {
      // Going back runs the pane's exit check too, and a refusal keeps the member on the pane in
      // the same way as for Continue.
      w.window->backButton().click();
    }
    QCOMPARE(w.installer.step(), InstallerStep::pane);
    QCOMPARE(QApplication::focusWidget(), &w.entry("password"));
    QCOMPARE(w.entry("password").selectedText(), QString("wrongpw"));
    w.type("x");
    // The whole refused password was selected, so the first letter replaces it, in the entry and
    // in the pane's field alike.
    QCOMPARE(w.entry("password").text(), QString("x"));
    QCOMPARE(w.field("password").stringValue(), "x");
  }

  // The question's default, and Escape's answer, keep the member in the installer; what it says
  // of quitting follows what the installer has done: once the pane was shown, the earlier login
  // is gone.
  void theQuitQuestionKeepsTheMemberByDefault_data() {
    // 0 stays on the introduction, 1 is the pane, and 2 goes to the pane and back again. The last
    // shows that the wording goes by what has been done and not by the step on show.
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("said");
    for (const char* key : {"Enter", "Escape"}) {
      QTest::addRow("introduction, %s", key) << 0 << key << "Nothing more will be set up.";
      QTest::addRow("pane, %s", key) << 1 << key << "has already been removed";
      QTest::addRow("back on the introduction, %s", key) << 2 << key << "has already been removed";
    }
  }
  void theQuitQuestionKeepsTheMemberByDefault() {
    QFETCH(int, step);
    QFETCH(QString, key);
    QFETCH(QString, said);
    WindowUnderTest w(*workspace_);
    if (step >= 1) w.enterPane();
    if (step == 2) {
      w.window->backButton().click();
      QCOMPARE(w.installer.step(), InstallerStep::introduction);
    }
    QString defaultTitle;
    QStringList texts;
    whenReady([&] {
      auto* dialog = QApplication::activeModalWidget();
      if (dialog == nullptr) return false;
      for (auto* button : dialog->findChildren<QPushButton*>()) {
        if (button->isDefault()) defaultTitle = button->text();
      }
      for (auto* label : dialog->findChildren<QLabel*>()) texts << label->text();
      // Enter presses the default button and Escape rejects the dialog; both have to come to
      // staying. The texts are gathered before this key, which closes the dialog.
      QTest::keyClick(dialog, key == "Enter" ? Qt::Key_Return : Qt::Key_Escape);
      return true;
    });
    w.key(Qt::Key_Escape);
    QCOMPARE(defaultTitle, QString("Keep Installing"));
    QVERIFY2(texts.join("|").contains(said), qPrintable(texts.join("|")));
    QVERIFY(!w.endStatus);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
  }

  // While a silent service holds the exchange, Cancel and Escape ask as on every step: quitting
  // ends the exchange with nothing stored; staying lets it go on to its verdict.
  void cancelOrEscapeDuringTheExchangeAsk_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("answer");
    for (const char* how : {"escape", "click Cancel", "press Cancel through accessibility"}) {
      QTest::addRow("%s, Quit", how) << QString(how) << QString("Quit");
      QTest::addRow("%s, Keep Installing", how) << QString(how) << QString("Keep Installing");
    }
    // Ctrl+Q in the question quits at once, as it does during the wait.
    QTest::newRow("escape, Ctrl+Q") << QString("escape") << QString("Ctrl+Q");
  }
  void cancelOrEscapeDuringTheExchangeAsk() {
    QFETCH(QString, how);
    QFETCH(QString, answer);
    WindowUnderTest w(*workspace_);
    w.enterPane();
    w.fill("alice", "x");
    w.transport.reply = kRefused;
    const bool quits = answer != "Keep Installing";
    // When the answer quits, the service stays silent for 30 s, so the press can end in time only
    // by giving up. When it stays, 1.5 s leave room for the question and its answer before the
    // verdict has to arrive.
    w.transport.holdFor = quits ? std::chrono::seconds(30) : std::chrono::milliseconds(1500);
    bool asked = false;
    bool checkRanWhileAsked = false;
    w.transport.onSend = [&] {
      QTimer::singleShot(300, [&] {
        noteTheQuitQuestion(asked);
        whenReady([&] {
          if (!asked) return false;
          // Read while the question is open: the exchange goes on beneath it and is neither
          // stopped nor finished by the asking.
          checkRanWhileAsked = w.installer.exitCheckRunning();
          // The window underneath takes nothing meanwhile.
          w.type("typed under the question");
          return true;
        });
        if (answer == "Ctrl+Q") {
          // Waits for `asked` first, so the question has been noted before Ctrl+Q closes it.
          // Otherwise the test could end the installer without having seen the dialog.
          whenReady([&] {
            auto* dialog = QApplication::activeModalWidget();
            if (!asked || dialog == nullptr) return false;
            QTest::keyClick(dialog, Qt::Key_Q, Qt::ControlModifier);
            return true;
          });
        } else {
          answerDialogWith(answer);
        }
        if (how == "escape") {
          w.key(Qt::Key_Escape);
        } else if (how == "click Cancel") {
          w.click(w.window->cancelButton());
        } else {
          pressThroughAccessibility(w.window->cancelButton());
        }
      });
    };
    QElapsedTimer clock;
    clock.start();
    w.key(Qt::Key_Return);
    QVERIFY(asked);
    QVERIFY(checkRanWhileAsked);
    // Neither the text typed under the question nor that typed during the wait may show up,
    // whether the exchange was given up or went on.
    QCOMPARE(w.entry("password").text(), QString("x"));
    if (quits) {
      QVERIFY(clock.elapsed() < 10000);
      QVERIFY(w.transport.gaveUp);
      QCOMPARE(w.endStatus, std::optional(1));
      QCOMPARE(w.launcher.recording.runs.size(), 1u);  // the removal only: nothing stored
    } else {
      QVERIFY(!w.transport.gaveUp);
      QVERIFY(!w.endStatus);
      QCOMPARE(w.installer.step(), InstallerStep::pane);
      QCOMPARE(w.label("status").text(), QString("BRELM error: Invalid login or password"));
    }
    QVERIFY(QApplication::activeModalWidget() == nullptr);
  }

  // An Escape in the queue when the verdict comes asks nothing on the step that follows (on the
  // summary it would close the installer).
  void anEscapeLeftInTheQueueAtTheVerdictAsksNothing() {
    WindowUnderTest w(*workspace_);
    UnexpectedDialogs dialogs;
    w.enterPane();
    w.fill("alice", "x");
    w.transport.holdFor = std::chrono::milliseconds(200);
    w.transport.reply = kGranted;
    // Queued after the exchange's last wait, so it is still waiting when the step changes to the
    // summary. Taken there, it would close the installer with 0, which the empty `endStatus` rules
    // out.
    w.transport.onReply = [&] { postKey(w.handle(), Qt::Key_Escape, QString()); };
    w.key(Qt::Key_Return);
    QTest::qWait(300);
    QCOMPARE(w.installer.step(), InstallerStep::summary);
    QVERIFY(!w.endStatus);
    QCOMPARE(dialogs.titles, QStringList());
  }

  void cancelAsksLikeEscape_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("status");
    QTest::newRow("Quit") << QString("Quit") << 1;
    QTest::newRow("Keep Installing") << QString("Keep Installing") << -1;
  }
  void cancelAsksLikeEscape() {
    QFETCH(QString, answer);
    QFETCH(int, status);
    // Both on the introduction, where nothing has been started, and on the pane, with a new window
    // for each.
    for (const bool onPane : {false, true}) {
      WindowUnderTest w(*workspace_);
      if (onPane) w.enterPane();
      QVERIFY(w.window->cancelButton().isVisible());
      QCOMPARE(
          QAccessible::queryAccessibleInterface(&w.window->cancelButton())->text(QAccessible::Name),
          QString("Cancel"));
      bool asked = false;
      whenReady([&asked] {
        auto* dialog = QApplication::activeModalWidget();
        asked = asked || (dialog != nullptr && dialog->windowTitle() == "Quit the installer?");
        return asked;
      });
      answerDialogWith(answer);
      w.click(w.window->cancelButton());
      QVERIFY(asked);
      QCOMPARE(w.endStatus, status < 0 ? std::nullopt : std::optional(status));
    }
  }

  void theShowPasswordToggleKeepsThePasswordFromScreenReaders() {
    WindowUnderTest w(*workspace_);
    w.enterPane();
    w.fill("alice", "a secret longer than sixteen");
    auto& password = w.entry("password");
    // The toggle is the action that holds the state, and the button below is what a person
    // presses; the test clicks the button and reads the state from the action.
    auto* toggle = w.window->paneWidgets().showPassword();
    QVERIFY(toggle != nullptr);
    QVERIFY(!toggle->isChecked());
    QCOMPARE(password.echoMode(), QLineEdit::Password);
    auto* button = password.findChild<QAbstractButton*>();
    QVERIFY(button != nullptr);
    const auto buttonName = [button] {
      return QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
    };
    QCOMPARE(buttonName(), QString("Show password"));
    // Qt's offscreen platform tells no Caps Lock state: no warning (on X11: the accessibility
    // test).
    QVERIFY(!w.window->paneWidgets().capsLockWarning()->isVisible());
    // The same checks run twice, first with the password hidden and then shown. Showing it changes
    // what is drawn, and nothing of what screen readers or input methods are given.
    for (const bool shown : {false, true}) {
      if (shown) button->click();
      QCOMPARE(password.echoMode(), shown ? QLineEdit::Normal : QLineEdit::Password);
      // What an input method reads: nothing of it to learn or predict, shown or not.
      const auto hints = Qt::InputMethodHints(password.inputMethodQuery(Qt::ImHints).toInt());
      for (const auto hint : {Qt::ImhHiddenText, Qt::ImhSensitiveData, Qt::ImhNoPredictiveText}) {
        QVERIFY2(hints.testFlag(hint), qPrintable(QString::number(int(hint), 16)));
      }
      auto* accessible = QAccessible::queryAccessibleInterface(&password);
      QCOMPARE(accessible->text(QAccessible::Name), QString("Password"));
      // The entry goes on calling itself a password entry when its text is shown, and offers no
      // interface for reading or editing the text.
      QVERIFY(accessible->state().passwordEdit);
      QVERIFY(!accessible->text(QAccessible::Value).contains("secret"));
      QVERIFY(accessible->textInterface() == nullptr);
      QVERIFY(accessible->editableTextInterface() == nullptr);
    }
    QCOMPARE(buttonName(), QString("Hide password"));
    // Shown, the text still stays in the window.
    QGuiApplication::clipboard()->setText("before");
    password.setFocus();
    // The password is shown at this point, which is the case that matters: in the normal echo mode
    // a plain Qt entry would let it be copied.
    w.key(Qt::Key_A, Qt::ControlModifier);
    for (auto sequence : {QKeySequence::Copy, QKeySequence::Cut}) {
      QTest::keySequence(w.handle(), sequence);
      QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
    }
    QVERIFY(!password.dragEnabled());
    QCOMPARE(password.contextMenuPolicy(), Qt::NoContextMenu);
    button->click();
    QCOMPARE(password.echoMode(), QLineEdit::Password);
    QVERIFY(!toggle->isChecked());
    // The keyboard reaches the toggle next after the password; Space and Enter press it.
    password.setFocus();
    w.key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), button);
    w.key(Qt::Key_Space);
    QVERIFY(toggle->isChecked());
    // Return on the toggle must press it and not the window's default button. Both entries are
    // filled and Continue is live, so a slip would show as a change of step.
    w.key(Qt::Key_Return);
    QVERIFY(!toggle->isChecked());
    QCOMPARE(w.installer.step(), InstallerStep::pane);
  }

  void theHelpLinkIsALinkToScreenReaders() {
    WindowUnderTest w(*workspace_);
    // The label becomes a link as the pane is entered. Before that it must not offer an action
    // that would do nothing.
    auto* before = QAccessible::queryAccessibleInterface(&w.label("needHelp"));
    QCOMPARE(before->role(), QAccessible::StaticText);
    QVERIFY(before->actionInterface() == nullptr ||
            before->actionInterface()->actionNames().isEmpty());
    w.enterPane();
    // Asked for again after entering the pane, since the role and the actions are now expected to
    // be different.
    auto* link = QAccessible::queryAccessibleInterface(&w.label("needHelp"));
    QCOMPARE(link->role(), QAccessible::Link);
    QVERIFY(link->state().focusable);
    QCOMPARE(link->text(QAccessible::Name), QString("Need help? Open the printers help page"));
    QVERIFY(link->actionInterface() != nullptr);
    QCOMPARE(link->actionInterface()->actionNames(),
             QStringList{QAccessibleActionInterface::pressAction()});
    link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(workspace_->opened.size(), 1u);
    QCOMPARE(workspace_->opened[0], std::string(build_settings::helpPageUrl));
    // The status line stays plain text.
    QCOMPARE(QAccessible::queryAccessibleInterface(&w.label("status"))->role(),
             QAccessible::StaticText);
  }

  void atTheMinimumSizeEveryTextIsWhole_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("reply");
    QTest::newRow("introduction") << 0 << QString();
    // "refused " repeated 25 times makes 200 characters, too long for one line at the smallest
    // width.
    QTest::newRow("pane, two lines of refusal")
        << 1 << QString("{\"message\":\"") + QString("refused ").repeated(25) + "\"}";
    // Here the word is no reply but a mark for the test, which then clicks the help link and waits
    // for the address instead of pressing Continue.
    QTest::newRow("pane, the address shown") << 1 << QString("address");
    QTest::newRow("summary") << 2 << QString();
  }
  void atTheMinimumSizeEveryTextIsWhole() {
    QFETCH(int, step);
    QFETCH(QString, reply);
    DesktopWorkspace desktop("/bin/false");
    WindowUnderTest w(desktop);
    desktop.setFailureHandler([&w](const std::string& url) { w.window->showUnopenedAddress(url); });
    if (step >= 1) {
      w.enterPane();
      w.fill("alice", "x");
      if (reply == "address") {
        w.click(w.label("needHelp"));
        QTRY_VERIFY(w.window->unopenedAddress().isVisible());
      } else if (!reply.isEmpty()) {
        w.transport.reply = reply.toStdString();
        w.key(Qt::Key_Return);
        QCOMPARE(w.installer.step(), InstallerStep::pane);
      }
    }
    // The reply is empty in this row, so both branches above were passed over and the exchange is
    // granted.
    if (step == 2) {
      w.key(Qt::Key_Return);
      QCOMPARE(w.installer.step(), InstallerStep::summary);
    }
    w.window->resize(w.window->minimumSize());
    QTRY_COMPARE(w.window->size(), w.window->minimumSize());
    QCoreApplication::processEvents();
    for (auto* label : w.window->findChildren<QLabel*>()) {
      if (!label->isVisibleTo(w.window.get()) || label->text().isEmpty()) continue;
      const QRect inWindow(label->mapTo(w.window.get(), QPoint(0, 0)), label->size());
      QVERIFY2(w.window->rect().contains(inWindow), qPrintable(label->text()));
      // A wrapped label needs more height the narrower it is, so its need is worked out for the
      // width it has now. One that does not wrap has a fixed need, and its width is checked as
      // well below.
      const int needed =
          label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
      QVERIFY2(label->height() >= needed, qPrintable(label->text()));
      if (!label->wordWrap()) {
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
      }
    }
    if (reply == "address") {
      QVERIFY2(!w.window->unopenedAddress().wordWrap(), "an address is never broken");
      QCOMPARE(w.window->unopenedAddress().text(),
               QString::fromUtf8(build_settings::helpPageUrl.data(),
                                 qsizetype(build_settings::helpPageUrl.size())));
    }
  }

  // Every key of the table that --help and the README give, pressed in this window, in each
  // language: the buttons' letters are the table's whatever their translated titles.
  void everyKeyOfTheTableDoesWhatItSays_data() {
    QTest::addColumn<QString>("language");
    for (const char* language : {"en", "fr", "de"}) QTest::newRow(language) << QString(language);
  }
  void everyKeyOfTheTableDoesWhatItSays() {
    QFETCH(QString, language);
    const RestoredLanguage restored;
    useLanguage(qPrintable(language));
    // Each row of the table is tried in windows of its own. The switch names the effects one by
    // one, so a row is tested by what it claims to do and not by its place in the table.
    for (const auto& row : keyTable()) {
      const QString keys = QString::fromUtf8(row.keys);
      const auto press = [](WindowUnderTest& w, const QString& name) {
        // The table's text is read as a key combination and sent as one. The count has to be 1, as
        // text that names no key, or several in a row, could not be sent as a single press.
        const QKeySequence sequence = QKeySequence::fromString(name, QKeySequence::PortableText);
        QVERIFY2(sequence.count() == 1, qPrintable(name));
        const auto combination = sequence[0];
        QTest::keyClick(w.handle(), combination.key(), combination.keyboardModifiers());
      };
      // A row may give several keys with ", " between them. Most effects are tried with the first;
      // moving between controls takes both, one for each direction.
      const auto first = keys.split(", ").front();
      switch (row.effect) {
        case KeyEffect::nextControl: {
          const auto names = keys.split(", ");
          QCOMPARE(names.size(), 2);
          WindowUnderTest w(*workspace_);
          w.enterPane();
          QCOMPARE(QApplication::focusWidget(), &w.entry("login"));
          press(w, names[0]);
          QCOMPARE(QApplication::focusWidget(), &w.entry("password"));
          press(w, names[1]);
          QCOMPARE(QApplication::focusWidget(), &w.entry("login"));
          break;
        }
        case KeyEffect::enter: {
          WindowUnderTest w(*workspace_);
          press(w, first);
          QCOMPARE(w.installer.step(), InstallerStep::pane);
          w.type("alice");
          // With the password still empty this Return moves on to the password entry instead of
          // pressing Continue; with both filled, the next one leads to the summary.
          press(w, first);  // Continue is not live yet: the next field
          QCOMPARE(QApplication::focusWidget(), &w.entry("password"));
          w.type("x");
          press(w, first);
          QCOMPARE(w.installer.step(), InstallerStep::summary);
          break;
        }
        case KeyEffect::space: {
          WindowUnderTest w(*workspace_);
          w.enterPane();
          w.label("needHelp").setFocus();
          press(w, first);
          QCOMPARE(workspace_->opened.size(), 1u);
          // The workspace is shared by all rows of the table within one language, so the page
          // opened here is cleared away for those that follow.
          workspace_->opened.clear();
          break;
        }
        case KeyEffect::continueButton: {
          WindowUnderTest w(*workspace_);
          press(w, first);
          // A button's letter clicks it as a short animation, a moment later.
          QTRY_COMPARE(w.installer.step(), InstallerStep::pane);
          break;
        }
        case KeyEffect::backButton: {
          WindowUnderTest w(*workspace_);
          w.enterPane();
          press(w, first);
          QTRY_COMPARE(w.installer.step(), InstallerStep::introduction);
          break;
        }
        case KeyEffect::closeButton: {
          WindowUnderTest w(*workspace_);
          // The letter belongs to the button's title on the summary. On the introduction the same
          // button says Continue, so the key must do nothing there, and the wait after it gives a
          // late click time to show.
          press(w, first);  // before the summary: nothing
          QTest::qWait(300);
          QCOMPARE(w.installer.step(), InstallerStep::introduction);
          QVERIFY(!w.endStatus);
          w.enterPane();
          w.fill("alice", "x");
          w.key(Qt::Key_Return);
          QCOMPARE(w.installer.step(), InstallerStep::summary);
          w.window->backButton().setFocus();  // the focus anywhere but on Close
          press(w, first);
          QTRY_COMPARE(w.endStatus, std::optional(0));
          break;
        }
        case KeyEffect::escape:
        case KeyEffect::quit: {
          WindowUnderTest w(*workspace_);
          w.enterPane();
          bool asked = false;
          noteTheQuitQuestion(asked);
          answerDialogWith(hostText("Quit"));
          press(w, first);
          QVERIFY2(asked, qPrintable(first));
          // The failure message carries the key's name, as this branch serves two rows of the
          // table.
          QVERIFY2(w.endStatus == std::optional(1), qPrintable(first));
          if (row.effect == KeyEffect::quit) {
            // While the pane waits for the service: at once, asking nothing.
            WindowUnderTest waiting(*workspace_);
            waiting.enterPane();
            waiting.fill("alice", "x");
            waiting.transport.holdFor = std::chrono::seconds(30);
            waiting.transport.onSend = [&] {
              // Sent 300 ms into an exchange held for 30 s. No answer to a question is set up for
              // this window, so the key has to end it alone.
              QTimer::singleShot(300, [&] { press(waiting, first); });
            };
            waiting.key(Qt::Key_Return);
            QCOMPARE(waiting.endStatus, std::optional(1));
            QVERIFY(waiting.transport.gaveUp);
          }
          break;
        }
        case KeyEffect::interrupt: {
          WindowUnderTest w(*workspace_);
          w.enterPane();
          w.fill("alice", "secret");
          w.entry("login").setFocus();
          w.key(Qt::Key_A, Qt::ControlModifier);
          QGuiApplication::clipboard()->clear();
          // In the login entry the key copies what is selected; in the password entry, below, it
          // must leave the clipboard as it was. Nowhere does it end the installer as it would in a
          // terminal.
          press(w, first);
          QCOMPARE(QGuiApplication::clipboard()->text(), QString("alice"));
          w.entry("password").setFocus();
          w.key(Qt::Key_A, Qt::ControlModifier);
          press(w, first);
          QCOMPARE(QGuiApplication::clipboard()->text(), QString("alice"));
          QVERIFY(!w.endStatus);
          break;
        }
        case KeyEffect::modifiedLetter: {
          WindowUnderTest w(*workspace_);
          UnexpectedDialogs dialogs;
          w.enterPane();
          QGuiApplication::clipboard()->clear();  // so that a paste has nothing to give
          // Every letter and digit but those of the table's own rows (Alt+C, Alt+G, Ctrl+Q,
          // Ctrl+C), with each modifier and pair of them, in both entries.
          const std::vector<Qt::KeyboardModifiers> modifiers = {
              Qt::AltModifier, Qt::MetaModifier, Qt::ControlModifier,
              Qt::AltModifier | Qt::ShiftModifier, Qt::ControlModifier | Qt::AltModifier};
          for (const char* id : {"login", "password"}) {
            auto& entry = w.entry(id);
            entry.setFocus();
            for (const auto modifier : modifiers) {
              // Qt's codes for digits and letters are their ASCII codes, with seven others between
              // 9 and A that are skipped. That leaves 36 keys; with five modifiers and two
              // entries, less the four exceptions in each entry, 352 presses.
              for (int key = Qt::Key_0; key <= Qt::Key_Z; ++key) {
                if (key > Qt::Key_9 && key < Qt::Key_A) continue;
                const bool alt = modifier == Qt::AltModifier;
                const bool ctrl = modifier == Qt::ControlModifier;
                if ((alt && (key == Qt::Key_C || key == Qt::Key_G)) ||
                    (ctrl && (key == Qt::Key_Q || key == Qt::Key_C))) {
                  continue;
                }
                entry.setText("ab");  // by the program: no undo or redo to give
                // The code of a letter is that of its capital, so it can be used as the text of
                // the key; without Shift it is made small, as a keyboard would send it.
                QChar typed(key);
                QTest::sendKeyEvent(QTest::Click, w.handle(), Qt::Key(key),
                                    modifier & Qt::ShiftModifier ? typed : typed.toLower(),
                                    modifier);
                const auto shown = QKeySequence(int(modifier) | key).toString();
                // No combination may add to the two letters. Fewer are allowed, since some of them
                // cut or delete, and the pane's field has to agree with the entry in either case.
                QVERIFY2(entry.text().size() <= 2, qPrintable(id + (": " + shown)));
                QCOMPARE(QString::fromStdString(w.field(id).stringValue()), entry.text());
              }
            }
          }
          QTest::qWait(200);  // a button's click comes a moment after its key
          QCOMPARE(w.installer.step(), InstallerStep::pane);
          QCOMPARE(dialogs.titles, QStringList());
          QVERIFY(!w.endStatus);
          break;
        }
      }
    }
  }

 private:
  // Windows keep a reference to it. They are locals of a test and are gone by the time `cleanup()`
  // lets it go.
  std::unique_ptr<RecordingWorkspace> workspace_;
};

}  // namespace host::desktop

// The macro supplies the program's main function for this class. The class is defined in this
// source and not in a header, so the code that moc makes for it is included after it, at the end.
BRELM_QTEST_MAIN(host::desktop::InstallerWindowTest)
#include "installer_window_test.moc"
