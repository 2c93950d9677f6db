// A compiled message catalogue (msgfmt's .mo file): the translation of each text, looked up by the
// text itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

class MessageCatalogue {
 public:
  // The catalogue in `bytes`, or nothing when they are not one (a wrong magic number, a table or a
  // text outside the bytes, texts not NUL-terminated or not sorted as msgfmt writes them).
  static std::optional<MessageCatalogue> parse(std::string bytes);

  // The translation of `original`, NUL-terminated inside the catalogue, or nullptr when it has
  // none (or an empty one, which gettext takes for none). The catalogue's header (the empty
  // original) is no translation.
  const char* find(std::string_view original) const;

 private:
  struct Entry {
    std::string_view original;
    const char* translation;
  };
  MessageCatalogue() = default;
  std::optional<Entry> entry(std::size_t index) const;

  std::string bytes_;
  bool swapped_ = false;
  std::size_t count_ = 0;
  std::size_t originals_ = 0;  // offsets of the two tables
  std::size_t translations_ = 0;
};

}  // namespace host
