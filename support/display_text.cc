#include "support/display_text.h"

#include "support/utf8.h"

namespace support {
namespace {

constexpr std::uint32_t kControlPicturesBase = 0x2400;
constexpr std::uint32_t kDeletePicture = 0x2421;
constexpr std::uint32_t kReplacementCharacter = 0xFFFD;

// The code point of one well-formed piece from codePoints(), or nothing for a stray byte.
bool decode(std::string_view piece, std::uint32_t& codePoint) {
  if (!isValidUtf8(piece)) return false;
  const auto lead = static_cast<unsigned char>(piece[0]);
  if (piece.size() == 1) {
    codePoint = lead;
    return true;
  }
  // The mask drops the lead byte's length bits: for C3 A9 it is 0x1F, which leaves 3, and the loop
  // makes (3 << 6) | 0x29 = 0xE9.
  codePoint = lead & (0x7F >> piece.size());
  for (std::size_t i = 1; i < piece.size(); ++i) {
    codePoint = (codePoint << 6) | (static_cast<unsigned char>(piece[i]) & 0x3F);
  }
  return true;
}

// Characters that are not controls by their category but change the lines or the order in which
// the rest is shown: the line and paragraph separators, and the bidirectional formatting ones.
bool movesOtherText(std::uint32_t codePoint) {
  return codePoint == 0x2028 || codePoint == 0x2029 ||
         (codePoint >= 0x202A && codePoint <= 0x202E) ||
         (codePoint >= 0x2066 && codePoint <= 0x2069);
}

}  // namespace

std::string withVisibleControls(std::string_view utf8) {
  std::string shown;
  shown.reserve(utf8.size());
  for (const auto piece : codePoints(utf8)) {
    std::uint32_t codePoint = 0;
    if (!decode(piece, codePoint) || (codePoint >= 0x80 && codePoint < 0xA0) ||
        movesOtherText(codePoint)) {
      appendUtf8(shown, kReplacementCharacter);
    } else if (codePoint < 0x20) {
      appendUtf8(shown, kControlPicturesBase + codePoint);
    } else if (codePoint == 0x7F) {
      appendUtf8(shown, kDeletePicture);
    } else {
      shown += piece;
    }
  }
  return shown;
}

}  // namespace support
