#include "verification/strict_json_reader.h"

#include <cstddef>
#include <exception>
#include <string>

#include "support/utf8.h"

namespace verification {
namespace {

using nlohmann::json;
using DomBuilder = nlohmann::detail::json_sax_dom_parser<json>;

// The library's own builder of the value, with the nesting counted on the way: the parse stops at
// the first syntax error or at the first level beyond the limit, so that a hostile reply costs no
// more than its length, in one pass.
class NestingBoundBuilder final {
 public:
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  explicit NestingBoundBuilder(json& value) : builder_(value, /*allow_exceptions=*/false) {}

  bool null() { return builder_.null(); }
  bool boolean(bool value) { return builder_.boolean(value); }
  bool number_integer(number_integer_t value) { return builder_.number_integer(value); }
  bool number_unsigned(number_unsigned_t value) { return builder_.number_unsigned(value); }
  bool number_float(number_float_t value, const string_t& text) {
    return builder_.number_float(value, text);
  }
  bool string(string_t& value) { return builder_.string(value); }
  bool binary(binary_t& value) { return builder_.binary(value); }
  bool start_object(std::size_t size) { return enterLevel() && builder_.start_object(size); }
  bool key(string_t& value) { return builder_.key(value); }
  bool end_object() { return leaveLevel() && builder_.end_object(); }
  bool start_array(std::size_t size) { return enterLevel() && builder_.start_array(size); }
  bool end_array() { return leaveLevel() && builder_.end_array(); }
  // The error's own text is dropped: it can quote the reply.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

 private:
  bool enterLevel() { return ++depth_ <= kMaxJsonNesting; }
  bool leaveLevel() {
    --depth_;
    return true;
  }

  DomBuilder builder_;
  std::size_t depth_ = 0;
};

}  // namespace

std::optional<json> readStrictJson(std::string_view text) {
  // JSON has no place for a raw NUL, and the reader must not be trusted to see past one.
  if (text.find('\0') != std::string_view::npos || !support::isValidUtf8(text)) {
    return std::nullopt;
  }
  try {
    json value;
    NestingBoundBuilder builder(value);
    if (!json::sax_parse(text, &builder) || (!value.is_object() && !value.is_array())) {
      return std::nullopt;
    }
    return value;
  } catch (const std::exception&) {
    // Only memory exhaustion is left to throw here; it means no usable reply all the same.
    return std::nullopt;
  }
}

}  // namespace verification
