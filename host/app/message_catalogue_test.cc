/*
 * Builds small catalogues byte by byte and checks what parse() accepts and what find() then
 * returns. Well-formed ones must work in either byte order, damaged ones must be refused. Several
 * damaged cases patch single bytes of a good little-endian catalogue, so their indexes depend on
 * the layout catalogueBytes() writes.
 */
#include "host/app/message_catalogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace host {
namespace {

// A catalogue laid out as msgfmt writes one (header, two tables, then the texts), in either byte
// order; no hash table.
std::string catalogueBytes(const std::vector<std::pair<std::string, std::string>>& entries,
                           bool bigEndian = false) {
  std::string bytes;
  const auto word = [&](std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      // Little-endian takes the shifts 0, 8, 16, 24 and big-endian 24, 16, 8, 0, so the first byte
      // written is the lowest or the highest.
      const int shift = bigEndian ? 24 - 8 * i : 8 * i;
      bytes += char((value >> shift) & 0xff);
    }
  };
  const auto count = std::uint32_t(entries.size());
  const std::uint32_t originals = 28;
  // A table entry takes 8 bytes, a length and an offset: with the five entries of kEntries the
  // tables start at 28 and 68 and the texts at 108.
  const std::uint32_t translations = originals + 8 * count;
  const std::uint32_t textOffset = translations + 8 * count;
  word(0x950412de);
  word(0);
  word(count);
  word(originals);
  word(translations);
  word(0);
  word(textOffset);
  std::string texts;
  for (const bool translation : {false, true}) {
    for (const auto& entry : entries) {
      const auto& text = translation ? entry.second : entry.first;
      // The length leaves out the NUL that is appended to the text below.
      word(std::uint32_t(text.size()));
      word(textOffset + std::uint32_t(texts.size()));
      texts += text + '\0';
    }
  }
  return bytes + texts;
}

// Sorted by unsigned bytes, as parse() requires: 0xC3 comes after the ASCII letters.
const std::vector<std::pair<std::string, std::string>> kEntries = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"&Continue", "&Continuer"},
    {"Empty", ""},
    {"Quit", "Quitter"},
    {"\xC3\xA9t\xC3\xA9", "summer"},
};

TEST(MessageCatalogue, FindsEachTranslationInEitherByteOrder) {
  for (const bool bigEndian : {false, true}) {
    const auto catalogue = MessageCatalogue::parse(catalogueBytes(kEntries, bigEndian));
    ASSERT_TRUE(catalogue.has_value()) << bigEndian;
    EXPECT_STREQ(catalogue->find("&Continue"), "&Continuer");
    EXPECT_STREQ(catalogue->find("Quit"), "Quitter");
    EXPECT_STREQ(catalogue->find("\xC3\xA9t\xC3\xA9"), "summer");
    // Not there, or there with nothing to say: no translation.
    for (const char* none : {"Continue", "&Continue ", "Quitter", "Empty", "", "\xC3\xA9"}) {
      EXPECT_EQ(catalogue->find(none), nullptr) << none;
    }
  }
}

TEST(MessageCatalogue, RefusesWhatIsNoCatalogue) {
  const auto good = catalogueBytes(kEntries);
  auto badMagic = good;
  badMagic[0] = 'x';
  auto laterRevision = good;
  // Byte 6 is the third of the little-endian revision word, so the word becomes 0x10000: major
  // revision 1.
  laterRevision[6] = 1;
  auto textOutside = good;
  // The offset becomes 255, while the whole catalogue has 204 bytes.
  textOutside[28 + 8 + 4] = char(0xff);  // the second original's offset
  auto notTerminated = good;
  notTerminated.back() = 'x';
  auto tooMany = good;
  // Byte 8 is the low byte of the count: 200 entries would need an originals table reaching to
  // byte 1628.
  tooMany[8] = char(200);
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"a header cut short", good.substr(0, 27)},
      {"a wrong magic number", badMagic},
      {"a later major revision", laterRevision},
      {"a text outside the bytes", textOutside},
      {"a text without its NUL", notTerminated},
      // The last byte taken away rather than replaced: what would end the text lies just past
      // the bytes.
      {"the last text's NUL left out", good.substr(0, good.size() - 1)},
      {"more entries than the tables hold", tooMany},
      {"the texts cut off", good.substr(0, good.size() - 10)},
      {"originals not sorted", catalogueBytes({{"b", "1"}, {"a", "2"}})},
      {"an original twice", catalogueBytes({{"a", "1"}, {"a", "2"}})},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(MessageCatalogue::parse(c.bytes).has_value()) << c.name;
  }
  EXPECT_TRUE(MessageCatalogue::parse(catalogueBytes({})).has_value()) << "no entries at all";
}

}  // namespace
}  // namespace host
