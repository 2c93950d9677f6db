/*
 * Validates a compiled gettext catalogue held in memory and looks up translations in it by binary
 * search. Parsing settles the byte order, checks that both tables fit, then takes over the bytes
 * and checks each entry's bounds, terminator and order. Lookups rely on those checks, and their
 * results point into the stored bytes, so they last no longer than the catalogue.
 */
#include "host/app/message_catalogue.h"

#include <cstdint>
#include <cstring>

namespace host {
namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::size_t kHeaderBytes = 28;

// Copying the word avoids an unaligned read. The caller must make sure that four bytes exist at
// the offset.
std::uint32_t readWord(const std::string& bytes, std::size_t offset, bool swapped) {
  std::uint32_t word = 0;
  std::memcpy(&word, bytes.data() + offset, sizeof word);
  return swapped ? __builtin_bswap32(word) : word;
}

}  // namespace

std::optional<MessageCatalogue> MessageCatalogue::parse(std::string bytes) {
  if (bytes.size() < kHeaderBytes) return std::nullopt;
  MessageCatalogue catalogue;
  const auto magic = readWord(bytes, 0, false);
  if (magic != kMagic && __builtin_bswap32(magic) != kMagic) return std::nullopt;
  catalogue.swapped_ = magic != kMagic;
  if (readWord(bytes, 4, catalogue.swapped_) >> 16 != 0) return std::nullopt;  // major revision
  catalogue.count_ = readWord(bytes, 8, catalogue.swapped_);
  catalogue.originals_ = readWord(bytes, 12, catalogue.swapped_);
  catalogue.translations_ = readWord(bytes, 16, catalogue.swapped_);
  for (const auto table : {catalogue.originals_, catalogue.translations_}) {
    // The first test keeps the subtraction from wrapping, and dividing the room by 8, the size of
    // a table entry, avoids overflow in a multiplication.
    if (table > bytes.size() || catalogue.count_ > (bytes.size() - table) / 8) return std::nullopt;
  }
  // The bytes must be in place before the loop, because entry() reads them from the member.
  catalogue.bytes_ = std::move(bytes);
  // Every entry is checked once here, so that a lookup only compares.
  std::string_view previous;
  for (std::size_t i = 0; i < catalogue.count_; ++i) {
    const auto entry = catalogue.entry(i);
    // Strictly ascending order is what the binary search needs, and it refuses duplicates as well.
    if (!entry || (i > 0 && !(previous < entry->original))) return std::nullopt;
    previous = entry->original;
  }
  return catalogue;
}

std::optional<MessageCatalogue::Entry> MessageCatalogue::entry(std::size_t index) const {
  const auto text = [&](std::size_t table) -> std::optional<std::string_view> {
    const std::size_t length = readWord(bytes_, table + 8 * index, swapped_);
    const std::size_t offset = readWord(bytes_, table + 8 * index + 4, swapped_);
    // Using >= leaves room for the NUL: in 100 bytes, a text at offset 90 may have at most 9.
    if (offset > bytes_.size() || length >= bytes_.size() - offset) return std::nullopt;
    if (bytes_[offset + length] != '\0') return std::nullopt;
    return std::string_view(bytes_.data() + offset, length);
  };
  const auto original = text(originals_);
  const auto translation = text(translations_);
  if (!original || !translation) return std::nullopt;
  return Entry{*original, translation->data()};
}

const char* MessageCatalogue::find(std::string_view original) const {
  if (original.empty()) return nullptr;
  std::size_t low = 0;
  std::size_t high = count_;
  while (low < high) {
    const auto middle = low + (high - low) / 2;
    const auto candidate = entry(middle);
    // Dereferenced without a check, as parse() has already accepted every index below the count.
    if (candidate->original == original) {
      return *candidate->translation != '\0' ? candidate->translation : nullptr;
    }
    if (candidate->original < original) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return nullptr;
}

}  // namespace host
