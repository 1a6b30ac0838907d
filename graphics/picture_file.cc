// Loading a saved memory image into the frame buffer.
//
// The file is a 7-byte little-endian header (mark, segment, offset, length)
// and then the bytes to copy to segment:offset. The mark is read and never
// tested. This program only loads pictures into the frame buffer, so a
// header naming another segment, or a part that would run past the end of
// the buffer's 64 KB, is refused before anything is drawn. The data is read
// straight into the frame buffer, so that a file cut short leaves the bytes
// it did have on the screen.
#include <cstddef>
#include <utility>

#include "base/error.h"
#include "base/unique_fd.h"
#include "datafile/open_file.h"
#include "graphics/graphics_screen.h"

namespace kpg {
namespace {

constexpr std::size_t kHeaderSize = 7;
constexpr unsigned kFrameBufferSegment = 0xA000;

class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(UniqueFd descriptor) : descriptor_(std::move(descriptor)) {}

  /// Reads up to `size` bytes, fewer only at the end of the file; read
  /// failures raise the program's file errors.
  std::size_t read(std::uint8_t* into, std::size_t size) {
    std::size_t total = 0;
    while (total < size) {
      const std::size_t got = read_file(descriptor_.get(), into + total, size - total);
      if (got == 0) break;
      total += got;
    }
    return total;
  }

 private:
  UniqueFd descriptor_;
};

unsigned le16(const std::uint8_t* bytes) { return bytes[0] | static_cast<unsigned>(bytes[1]) << 8; }

}  // namespace

void GraphicsScreen::load_picture(const std::filesystem::path& folder, std::string_view name, SourcePlace where) {
  raised_at(where, [&] {
    ReadOnlyFile file(open_read_only(folder, name));
    std::uint8_t header[kHeaderSize];
    if (file.read(header, kHeaderSize) < kHeaderSize) raise_error(kBadFileMode);
    const unsigned segment = le16(header + 1);
    const std::size_t offset = le16(header + 3);
    const std::size_t length = le16(header + 5);
    if (segment != kFrameBufferSegment || offset + length > kFrameBufferSize) raise_error(kBadFileMode);
    if (length == 0) return;

    std::size_t got = 0;
    try {
      got = file.read(frame_buffer_.data() + offset, length);
    } catch (const ProgramError&) {
      ++generation_;  // a read that failed part way may have drawn some bytes
      throw;
    }
    if (got > 0) ++generation_;
    if (got < length) raise_error(kBadFileMode);
  });
}

}  // namespace kpg
