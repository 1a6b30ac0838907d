// The rule of what a key types, on the shared table the window and the page
// pass through their own events too.
#include <gtest/gtest.h>

#include "console/keyboard.h"
#include "host/pixels/typed_key.h"
#include "tests/support/typed_key_cases.h"

namespace kpg {
namespace {

std::optional<KeyPress> us_place(char c) { return KeyPress{Key::kCharacter, static_cast<std::uint8_t>(c), 0}; }

// An empty result has two causes, no key press from typed_key() or one for which translate_key()
// queues nothing, so a case expecting "" does not tell them apart.
std::string text_of(std::optional<KeyPress> press) {
  if (!press) return {};
  std::uint8_t flags = 0;
  std::optional<QueuedKey> queued = translate_key(*press, flags);
  return queued ? queued->text : std::string();
}

TEST(TypedKey, EveryCaseOfTheSharedTable) {
  for (const testing::TypedKeyCase& c : testing::typed_key_cases()) {
    std::uint8_t held = 0;
    if (c.shift) held |= kShiftHeld;
    if (c.ctrl) held |= kCtrlHeld;
    if (c.alt) held |= kAltHeld;
    // An empty `typed` in the table is passed on as "Dead", the name of a dead key, because empty
    // text has a meaning of its own to typed_key(): the key then goes by place.
    const std::string_view typed = c.typed.empty() ? "Dead" : c.typed;
    EXPECT_EQ(c.text, text_of(typed_key(us_place(c.place), typed, held))) << c.name;
  }
}

TEST(TypedKey, KeysThatPrintNothingGoByPlaceWhateverTheLayoutSays) {
  const KeyPress down{Key::kDown, 0, 0};
  // The braces keep the leading null byte, at which a plain "\0P" would end the string.
  EXPECT_EQ(std::string({'\0', 'P'}), text_of(typed_key(down, "ArrowDown", 0)));
  EXPECT_EQ(std::string({'\0', 'P'}), text_of(typed_key(down, "2", 0)));
  EXPECT_EQ((KeyPress{Key::kF1, 0, kShiftHeld}), typed_key(KeyPress{Key::kF1, 0, 0}, "", kShiftHeld));
}

TEST(TypedKey, WhereTheHostCannotTellTheLayoutTheKeyGoesByPlace) {
  EXPECT_EQ("\\", text_of(typed_key(us_place('\\'), "", 0)));
  EXPECT_EQ("`", text_of(typed_key(us_place('`'), "", 0)));
}

TEST(TypedKey, TextWithoutAKeyTypesItsCharacterOrNothing) {
  EXPECT_EQ("@", text_of(typed_key(std::nullopt, "@", 0)));
  EXPECT_EQ("\x84", text_of(typed_key(std::nullopt, "\u00e4", 0)));
  EXPECT_EQ("", text_of(typed_key(std::nullopt, "\u20ac", 0)));
  EXPECT_EQ("", text_of(typed_key(std::nullopt, "@", kCtrlHeld))) << "with Ctrl the key went by place";
  EXPECT_EQ("", text_of(typed_key(std::nullopt, "ab", 0)));
}

}  // namespace
}  // namespace kpg
