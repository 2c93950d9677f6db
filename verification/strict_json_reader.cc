#include "verification/strict_json_reader.h"

#include <cstddef>
#include <exception>
#include <string>

#include "support/utf8.h"

namespace verification {
namespace {

using nlohmann::json;

// A first pass over the text that builds nothing: it stops at the first syntax error or at the
// first level beyond the limit, so that a hostile reply costs no more than its length before the
// value is built.
class NestingGuard final : public nlohmann::json_sax<json> {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return enterLevel(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return leaveLevel(); }
  bool start_array(std::size_t) override { return enterLevel(); }
  bool end_array() override { return leaveLevel(); }
  // The error's own text is dropped: it can quote the reply.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool enterLevel() { return ++depth_ <= kMaxJsonNesting; }
  bool leaveLevel() {
    --depth_;
    return true;
  }

  std::size_t depth_ = 0;
};

}  // namespace

std::optional<json> readStrictJson(std::string_view text) {
  // JSON has no place for a raw NUL, and the reader must not be trusted to see past one.
  if (text.find('\0') != std::string_view::npos || !support::isValidUtf8(text)) {
    return std::nullopt;
  }
  try {
    NestingGuard guard;
    if (!json::sax_parse(text, &guard)) {
      return std::nullopt;
    }
    json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!value.is_object() && !value.is_array()) {
      return std::nullopt;
    }
    return value;
  } catch (const std::exception&) {
    // Only memory exhaustion is left to throw here; it means no usable reply all the same.
    return std::nullopt;
  }
}

}  // namespace verification
