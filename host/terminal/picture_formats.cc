/*
 * Builds image sequences in memory for two protocols. For kitty, palette indexes become RGB bytes,
 * which are compressed, base64-coded and cut into chunks; for iTerm2, a finished PNG is
 * base64-coded into one sequence.
 */
#include "host/terminal/picture_formats.h"

#include <zlib.h>

#include <stdexcept>
#include <string_view>

namespace kpg {
namespace {

std::string deflate(std::string_view bytes) {
  // The worst-case size, so that compress2 cannot run out of room. It reads `size` as the capacity
  // and overwrites it with the length produced, hence the resize below.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
    throw std::runtime_error("zlib could not compress the picture");
  }
  out.resize(size);
  return out;
}

}  // namespace

std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    const unsigned group = static_cast<unsigned char>(bytes[at]) << 16 | static_cast<unsigned char>(bytes[at + 1]) << 8 |
                           static_cast<unsigned char>(bytes[at + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out += kDigits[(group >> shift) & 63];
  }
  // One byte left over gives two digits and "==", two give three digits and "=": "M" alone becomes
  // "TQ==".
  if (const std::size_t left = bytes.size() - at; left > 0) {
    unsigned group = static_cast<unsigned char>(bytes[at]) << 16;
    if (left == 2) group |= static_cast<unsigned char>(bytes[at + 1]) << 8;
    out += kDigits[(group >> 18) & 63];
    out += kDigits[(group >> 12) & 63];
    out += left == 2 ? kDigits[(group >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string kitty_image(const IndexedImage& image, int columns, int rows) {
  std::string rgb;
  rgb.reserve(image.pixels.size() * 3);
  for (std::uint8_t index : image.pixels) {
    const Rgb8 colour = image.palette[index];
    rgb += static_cast<char>(colour.red), rgb += static_cast<char>(colour.green), rgb += static_cast<char>(colour.blue);
  }
  const std::string payload = base64(deflate(rgb));
  // The protocol takes at most 4096 bytes of payload in one sequence. The
  // image lies under the text (z=-1), so that text printed over the picture,
  // the fatal report, can be read.
  constexpr std::size_t kChunk = 4096;
  std::string out;
  out.reserve(payload.size() + payload.size() / kChunk * 16 + 80);
  // An empty payload still gets one pass, and so one sequence. A payload of 10000 goes out as
  // 4096, 4096 and 1808 bytes with m=1, m=1 and m=0; the picture's keys go with the first alone.
  // The chunk size is a multiple of 4, so no base64 group is split.
  for (std::size_t at = 0; at < payload.size() || at == 0; at += kChunk) {
    const bool last = at + kChunk >= payload.size();
    out += "\x1b_G";
    if (at == 0) {
      out += "a=T,f=24,o=z,s=" + std::to_string(image.width) + ",v=" + std::to_string(image.height) +
             ",c=" + std::to_string(columns) + ",r=" + std::to_string(rows) + ",C=1,q=2,z=-1,";
    }
    out += last ? "m=0;" : "m=1;";
    out.append(payload, at, kChunk);
    out += "\x1b\\";
  }
  return out;
}

std::string iterm_image(std::string_view png, int columns, int rows) {
  // The size given is that of the PNG before base64, not of the text sent.
  return "\x1b]1337;File=inline=1;size=" + std::to_string(png.size()) + ";width=" + std::to_string(columns) +
         ";height=" + std::to_string(rows) + ";preserveAspectRatio=0:" + base64(png) + "\a";
}

}  // namespace kpg
