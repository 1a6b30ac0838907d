#include "host/terminal/cp437.h"

#include <string_view>

namespace kpg {
namespace {

// ASCII stand-ins for codes 128-255, one character each.
constexpr std::string_view kHighAscii =
    "CueaaaaceeeiiiAA"   // 80
    "EaAooouuyOUcLYPf"   // 90
    "aiounNao????" "?!<>"   // A0 (split: no trigraphs)
    "###|++++++|+++++"   // B0
    "++++-++++++++-++"   // C0
    "+++++++++++#####"   // D0
    "aBGpSsmtFTOd??e?"   // E0
    "=?><?" "?/~o..?n2# ";  // F0
static_assert(kHighAscii.size() == 128);

}  // namespace

char cp437_to_ascii(std::uint8_t code) {
  if (code >= 32 && code < 127) return static_cast<char>(code);
  if (code >= 128) return kHighAscii[code - 128];
  switch (code) {
    case 0: return ' ';
    case 16: case 26: return '>';
    case 17: case 27: return '<';
    case 24: case 30: return '^';
    case 25: case 31: return 'v';
    case 18: case 23: return '|';
    case 29: return '-';
    case 7: case 9: return 'o';
    default: return '?';
  }
}

}  // namespace kpg
