// TFont: a small font value as the business objects keep it for a button
// (name, size in points, colour, style set). A new font carries the class
// library's defaults: "Tahoma", 8 points, the window-text system colour,
// no style. Header only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace qv {

// Colours are 0x00BBGGRR; values with the top bit set name system colours.
using TColor = int32_t;
constexpr TColor clBlack = 0x000000;
// The system colours are 0xFF000000 plus the system colour index.
constexpr TColor clWindowText = static_cast<TColor>(0xFF000008u);  // stored as -16777208

enum class TFontStyle : uint8_t { fsBold = 0, fsItalic = 1, fsUnderline = 2, fsStrikeOut = 3 };

// A set of font styles, one bit per TFontStyle.
class TFontStyles {
 public:
  constexpr TFontStyles() = default;
  constexpr TFontStyles(std::initializer_list<TFontStyle> styles) {
    for (TFontStyle s : styles) Include(s);
  }
  constexpr bool Contains(TFontStyle s) const { return (bits_ & Bit(s)) != 0; }
  constexpr void Include(TFontStyle s) { bits_ = static_cast<uint8_t>(bits_ | Bit(s)); }
  constexpr void Exclude(TFontStyle s) { bits_ = static_cast<uint8_t>(bits_ & ~Bit(s)); }
  constexpr void Clear() { bits_ = 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  // The set as a bit mask (bit n = style n).
  constexpr uint8_t Bits() const { return bits_; }
  constexpr bool operator==(const TFontStyles&) const = default;

 private:
  static constexpr uint8_t Bit(TFontStyle s) { return static_cast<uint8_t>(1u << static_cast<uint8_t>(s)); }
  uint8_t bits_ = 0;
};

class TFont {
 public:
  static constexpr const char* kDefaultName = "Tahoma";
  static constexpr int32_t kDefaultSize = 8;
  static constexpr TColor kDefaultColor = clWindowText;

  std::string Name = kDefaultName;
  int32_t Size = kDefaultSize;
  TColor Color = kDefaultColor;
  TFontStyles Style;

  // Copies name, size, colour and style.
  void Assign(const TFont& o) { *this = o; }
  bool operator==(const TFont&) const = default;
};

}  // namespace qv
