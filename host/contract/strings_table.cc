/*
 * Parses a strings table in one forward pass, with no separate token stage. parseStringsTable
 * drops a leading byte order mark and hands the rest to a Reader, whose methods share and advance
 * one position. table() alternates between skipping blanks and reading strings, and a syntax error
 * discards the entries read so far. A bad Unicode escape is milder: it is replaced or kept as
 * text, and parsing goes on.
 */
#include "host/contract/strings_table.h"

#include <cstdint>

#include "support/utf8.h"

namespace host {
namespace {

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Needs a character that isHexDigit accepts. Digits sort below both letter ranges, so one
// comparison tells them apart; | 0x20 folds upper case to lower, so 'E' becomes 'e' and gives 14.
std::uint32_t hexValue(char c) {
  if (c <= '9') return static_cast<std::uint32_t>(c - '0');
  return static_cast<std::uint32_t>((c | 0x20) - 'a' + 10);
}

// As '/' is a word character, a//b is one word: comments are recognized only between tokens.
bool isWordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<StringsTable> table() {
    StringsTable entries;
    while (skipBlanksAndComments()) {
      if (atEnd()) return entries;
      auto key = string();
      if (!key || !skipBlanksAndComments() || atEnd()) return std::nullopt;
      std::optional<std::string> value;
      if (peek() == ';') {
        // Copied, not moved, because the key itself is still needed for the insertion below.
        value = key;
      } else {
        if (peek() != '=') return std::nullopt;
        ++pos_;
        if (!skipBlanksAndComments() || atEnd()) return std::nullopt;
        value = string();
        if (!value || !skipBlanksAndComments() || atEnd() || peek() != ';') return std::nullopt;
      }
      ++pos_;
      entries.insert_or_assign(std::move(*key), std::move(*value));
    }
    // Reached only when a comment before a key never ends.
    return std::nullopt;
  }

 private:
  bool atEnd() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }

  // False on a comment that never ends.
  bool skipBlanksAndComments() {
    while (!atEnd()) {
      const char c = peek();
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        ++pos_;
      } else if (text_.substr(pos_, 2) == "//") {
        const auto end = text_.find('\n', pos_);
        pos_ = end == std::string_view::npos ? text_.size() : end + 1;
      } else if (text_.substr(pos_, 2) == "/*") {
        const auto end = text_.find("*/", pos_ + 2);
        if (end == std::string_view::npos) return false;
        pos_ = end + 2;
      } else {
        return true;
      }
    }
    return true;
  }

  // Must not be called at the end of the text, since peek() does not check. An unquoted word needs
  // at least one character, while a quoted string may be empty.
  std::optional<std::string> string() {
    if (peek() == '"') return quoted();
    const auto start = pos_;
    while (!atEnd() && isWordCharacter(peek())) ++pos_;
    if (pos_ == start) return std::nullopt;
    return std::string(text_.substr(start, pos_ - start));
  }

  std::optional<std::string> quoted() {
    ++pos_;
    std::string out;
    while (!atEnd()) {
      const char c = text_[pos_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      // escape() reads its first character unchecked, so a backslash that ends the text has to be
      // caught here.
      if (atEnd()) return std::nullopt;
      escape(out);
    }
    return std::nullopt;
  }

  void escape(std::string& out) {
    const char c = text_[pos_++];
    switch (c) {
      case 'a':
        out += '\a';
        return;
      case 'b':
        out += '\b';
        return;
      case 'f':
        out += '\f';
        return;
      case 'n':
        out += '\n';
        return;
      case 'r':
        out += '\r';
        return;
      case 't':
        out += '\t';
        return;
      case 'v':
        out += '\v';
        return;
      case 'U':
      case 'u':
        unicodeEscape(out);
        return;
      default:
        break;
    }
    if (c >= '0' && c <= '7') {
      std::uint32_t code = static_cast<std::uint32_t>(c - '0');
      // Takes at most two more digits, so \101 gives 1*64 + 0*8 + 1 = 65, 'A'. The result is a
      // code point: values above 127 become several bytes of UTF-8.
      for (int i = 0; i < 2 && !atEnd() && peek() >= '0' && peek() <= '7'; ++i) {
        code = code * 8 + static_cast<std::uint32_t>(text_[pos_++] - '0');
      }
      support::appendUtf8(out, code);
      return;
    }
    out += c;  // \" \\ \' and any other character stand for themselves
  }

  // Either consumes exactly four hex digits or leaves the position untouched; unicodeEscape relies
  // on that.
  std::optional<std::uint32_t> utf16Unit() {
    if (text_.size() - pos_ < 4) return std::nullopt;
    std::uint32_t unit = 0;
    for (int i = 0; i < 4; ++i) {
      if (!isHexDigit(text_[pos_ + i])) return std::nullopt;
      unit = unit * 16 + hexValue(text_[pos_ + i]);
    }
    pos_ += 4;
    return unit;
  }

  void unicodeEscape(std::string& out) {
    constexpr std::uint32_t kReplacement = 0xFFFD;
    const auto unit = utf16Unit();
    if (!unit) {
      // Without four hex digits the escape's own letter is kept, as for an unknown escape: \Uxyz
      // reads as Uxyz.
      out += text_[pos_ - 1];
      return;
    }
    if (*unit >= 0xDC00 && *unit <= 0xDFFF) {
      support::appendUtf8(out, kReplacement);
    } else if (*unit >= 0xD800 && *unit <= 0xDBFF) {
      // A high half counts only with a low half escaped right after it. For \UD83D\UDE00 the sum
      // is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      const auto save = pos_;
      if (text_.substr(pos_, 2) == "\\U" || text_.substr(pos_, 2) == "\\u") {
        pos_ += 2;
        const auto low = utf16Unit();
        if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
          support::appendUtf8(out, 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00));
          return;
        }
      }
      // Goes back so that the escape after a lone half is read for itself: \UD83D\U0041 gives the
      // replacement character and then A.
      pos_ = save;
      support::appendUtf8(out, kReplacement);
    } else {
      support::appendUtf8(out, *unit);
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<StringsTable> parseStringsTable(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return Reader(text).table();
}

}  // namespace host
