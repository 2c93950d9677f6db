/*
 * Turns the JSON text into controls in two passes and throws ViewLoadError at the first thing it
 * cannot accept. The first pass checks and builds the controls and puts them in the view without
 * touching the owner; the second connects them to the owner's delegate, actions and outlets. So a
 * mistake in a control's shape leaves the owner as it was, while a mistake in a connection may
 * come after earlier controls are already connected.
 */
#include "host/app/view_loader.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace host {
namespace {

using nlohmann::json;

// A missing member gives an empty string, so callers treat absent and "" alike; a member of
// another type, null included, throws. `id` serves only to name the control in the message.
std::string stringMember(const json& object, const char* name, const std::string& id) {
  const auto found = object.find(name);
  if (found == object.end()) return {};
  if (!found->is_string()) {
    throw ViewLoadError("control \"" + id + "\": \"" + name + "\" must be a string");
  }
  return found->get<std::string>();
}

// The range is checked on the wide value before it narrows to int, so 4294967297 is refused
// instead of turning into 1. 0 and 1000 pass; 1.0 does not, as it is not stored as an integer.
int cell(const json& value, const std::string& id) {
  if (!value.is_number_integer() || value.get<long long>() < 0 || value.get<long long>() > 1000) {
    throw ViewLoadError("control \"" + id + "\": frame values must be whole numbers 0 to 1000");
  }
  return value.get<int>();
}

Frame frameOf(const json& control, const std::string& id) {
  const auto found = control.find("frame");
  if (found == control.end() || !found->is_array() || found->size() != 4) {
    throw ViewLoadError("control \"" + id + "\": \"frame\" must be [x, y, width, height]");
  }
  const auto& f = *found;
  return Frame{cell(f[0], id), cell(f[1], id), cell(f[2], id), cell(f[3], id)};
}

std::shared_ptr<Control> makeControl(const std::string& kind, const std::string& id) {
  if (kind == "TextField") return std::make_shared<TextField>(id);
  if (kind == "SecureTextField") return std::make_shared<SecureTextField>(id);
  // A label has no type of its own: it is a TextField that cannot be edited, so a cast to
  // TextField matches it too.
  if (kind == "Label") {
    auto label = std::make_shared<TextField>(id);
    label->setEditable(false);
    return label;
  }
  if (kind == "Button") return std::make_shared<Button>(id);
  throw ViewLoadError("control \"" + id + "\": unknown class \"" + kind + "\"");
}

// Both members are read before the casts, so a "text" that is not a string throws even on a
// button, which otherwise ignores it. The delegate is connected later, so the owner is not told of
// this first text.
void applyText(Control& control, const json& description, const std::string& id) {
  const auto text = stringMember(description, "text", id);
  const auto title = stringMember(description, "title", id);
  if (auto* field = dynamic_cast<TextField*>(&control)) field->setStringValue(text);
  if (auto* button = dynamic_cast<Button*>(&control)) button->setTitle(title);
}

void connect(const std::shared_ptr<Control>& control, const json& description,
             const std::string& id, ViewOwner& owner) {
  const auto delegate = stringMember(description, "delegate", id);
  if (!delegate.empty()) {
    auto* field = dynamic_cast<TextField*>(control.get());
    if (delegate != "owner" || field == nullptr || owner.textFieldDelegate() == nullptr) {
      throw ViewLoadError("control \"" + id + "\": no such delegate \"" + delegate + "\"");
    }
    field->setDelegate(owner.textFieldDelegate());
  }
  const auto action = stringMember(description, "action", id);
  if (!action.empty()) {
    auto* button = dynamic_cast<Button*>(control.get());
    // An empty handler is how the owner says it does not know the name.
    auto handler = owner.action(action);
    if (button == nullptr || !handler) {
      throw ViewLoadError("control \"" + id + "\": no such action \"" + action + "\"");
    }
    button->setAction(std::move(handler));
  }
  // The outlet comes last, so the owner receives a control whose delegate and action are already
  // in place.
  const auto outlet = stringMember(description, "outlet", id);
  if (!outlet.empty() && !owner.connectOutlet(outlet, control)) {
    throw ViewLoadError("control \"" + id + "\": the owner has no outlet \"" + outlet +
                        "\" for this kind of control");
  }
}

ViewSize sizeOf(const json& description) {
  const auto found = description.find("size");
  if (found == description.end() || !found->is_object() || !found->contains("width") ||
      !found->contains("height")) {
    throw ViewLoadError("the view needs a \"size\" with \"width\" and \"height\"");
  }
  return ViewSize{cell((*found)["width"], "size"), cell((*found)["height"], "size")};
}

}  // namespace

LoadedView loadView(std::string_view text, ViewOwner& owner) {
  // With exceptions off, text that is not JSON parses to a discarded value, which is not an object
  // either, so one check covers both.
  const auto description = json::parse(text, nullptr, false);
  if (!description.is_object()) throw ViewLoadError("the view description is not a JSON object");
  const auto controls = description.find("controls");
  if (controls == description.end() || !controls->is_array()) {
    throw ViewLoadError("the view description has no \"controls\" list");
  }
  LoadedView loaded{std::make_unique<View>(), sizeOf(description)};
  // Build every control first, then connect: the owner may only see a complete view.
  std::vector<std::pair<std::shared_ptr<Control>, const json*>> built;
  for (const auto& item : *controls) {
    if (!item.is_object()) throw ViewLoadError("each control must be a JSON object");
    const auto id = stringMember(item, "id", "?");
    if (id.empty()) throw ViewLoadError("a control has no \"id\"");
    if (loaded.view->find(id) != nullptr)
      throw ViewLoadError("two controls are called \"" + id + "\"");
    auto control = makeControl(stringMember(item, "class", id), id);
    control->setFrame(frameOf(item, id));
    applyText(*control, item, id);
    loaded.view->addControl(control);
    // The pointers into `description` stay good for the second pass because nothing changes it and
    // it outlives the loop.
    built.emplace_back(std::move(control), &item);
  }
  for (const auto& [control, item] : built) connect(control, *item, control->identifier(), owner);
  return loaded;
}

LoadedView loadViewFile(const std::filesystem::path& path, ViewOwner& owner) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ViewLoadError("cannot read the view description " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return loadView(text.str(), owner);
}

}  // namespace host
