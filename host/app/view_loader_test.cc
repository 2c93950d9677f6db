/*
 * Loads descriptions with a TestPane as the owner and checks the view that results, who owns its
 * controls, and that faulty descriptions throw. The good description comes from test_pane.h, so
 * the expected values here follow its JSON.
 */
#include "host/app/view_loader.h"

#include <gtest/gtest.h>

#include "host/app/test_pane.h"

namespace host {
namespace {

// A pane cannot be built here without a host. Loading has no reason to reach the workspace or show
// an alert, so either call ends the run at once.
class NullHost final : public PaneHost {
 public:
  void setNextEnabled(bool) override {}
  Workspace& workspace() override { std::abort(); }
  AlertPresenter& alertPresenter() override { std::abort(); }
};

TEST(ViewLoader, BuildsEveryControlAndConnectsOutletsDelegatesAndActions) {
  NullHost host;
  testing::TestPane pane(host);
  const auto loaded = loadView(testing::kTestViewDescription, pane);

  EXPECT_EQ(loaded.size.width, 40);
  ASSERT_EQ(loaded.view->controls().size(), 5u);
  auto* login = loaded.view->find<TextField>("login");
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->delegate(), &pane);
  EXPECT_TRUE(login->isEditable());
  EXPECT_NE(loaded.view->find<SecureTextField>("password"), nullptr);
  auto* help = loaded.view->find<TextField>("needHelp");
  ASSERT_NE(help, nullptr);
  EXPECT_FALSE(help->isEditable());
  EXPECT_EQ(help->stringValue(), "Help");
  EXPECT_EQ(help->delegate(), nullptr);
  EXPECT_EQ(loaded.view->find<Button>("info")->title(), "i");
  EXPECT_EQ(loaded.view->find("status")->frame().width, 40);
  EXPECT_EQ(pane.status.lock().get(), loaded.view->find("status"));
}

TEST(ViewLoader, OutletsAreWeakSoTheViewAloneOwnsTheControls) {
  NullHost host;
  testing::TestPane pane(host);
  auto loaded = loadView(testing::kTestViewDescription, pane);
  ASSERT_FALSE(pane.status.expired());
  // The view held the last strong references, so dropping it must end the control even though the
  // pane still exists.
  loaded.view.reset();
  EXPECT_TRUE(pane.status.expired());
}

// Each text breaks a rule of the description, from the JSON itself to a delegate on a button. In
// the ninth the label connects first and the unknown action then throws, so the failure comes in
// the middle of connecting.
TEST(ViewLoader, RefusesDescriptionsItCannotHonour) {
  const char* bad[] = {
      "not json",
      R"({"size":{"width":1,"height":1}})",
      R"({"controls":[]})",
      R"({"size":{"width":1,"height":1},"controls":[{"class":"Slider","id":"a","frame":[0,0,1,1]}]})",
      R"({"size":{"width":1,"height":1},"controls":[{"class":"Label","frame":[0,0,1,1]}]})",
      R"({"size":{"width":1,"height":1},"controls":[{"class":"Label","id":"a","frame":[0,0]}]})",
      R"({"size":{"width":1,"height":1},"controls":[
          {"class":"Label","id":"a","frame":[0,0,1,1]},{"class":"Label","id":"a","frame":[0,0,1,1]}]})",
      R"({"size":{"width":1,"height":1},"controls":[
          {"class":"Label","id":"a","outlet":"missing","frame":[0,0,1,1]}]})",
      R"({"size":{"width":1,"height":1},"controls":[
          {"class":"Label","id":"a","outlet":"password","frame":[0,0,1,1]},
          {"class":"Button","id":"b","action":"missing","frame":[0,0,1,1]}]})",
      R"({"size":{"width":1,"height":1},"controls":[
          {"class":"Button","id":"b","delegate":"owner","frame":[0,0,1,1]}]})",
  };
  NullHost host;
  for (const char* description : bad) {
    // A fresh pane for each text, since a failed load may already have connected some outlets.
    testing::TestPane pane(host);
    EXPECT_THROW(loadView(description, pane), ViewLoadError) << description;
  }
}

}  // namespace
}  // namespace host
