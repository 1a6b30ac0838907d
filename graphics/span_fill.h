// The fill bounded by one colour, over a 320 x 200 picture of one byte a
// pixel, as a span fill: it paints whole horizontal runs and keeps a queue of
// runs still to be carried one row up or down.
//
// Why the queue has a fixed room: a fill must not grow without bound, and
// running out of room is the program's "Out of memory", not a crash. How
// much room is enough: when the paint is the border, every pixel the fill
// paints becomes border, so each stretch of a row is found and painted once.
// Painting a stretch queues at most three runs (its continuation and the two
// parts beyond the run it came from), the second only when the stretch is at
// least 3 pixels wide, the third only when it is at least 5 wide. Painted
// stretches of a row never touch (the first painted would have taken in the
// other), so a stretch of width w uses w + 1 of the row's 321 pixels and
// separators, and never queues more than (w + 1) / 2 runs. The whole fill
// therefore queues at most 2 + 200 * 160 = 32002 runs, whatever the picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kpg {

/// The picture the fill works on: kFillWidth bytes a row, kFillHeight rows.
inline constexpr int kFillWidth = 320;
inline constexpr int kFillHeight = 200;

/// A painted run of one row, waiting to be carried on: columns left..right
/// (0-based, inclusive) of `row`, to be continued into row + direction.
struct FillRun {
  std::int16_t row, left, right;
  std::int8_t direction;  ///< -1 up, +1 down
};

/// First in, first out, with a room fixed when it is made; no allocation
/// after that.
class FillQueue {
 public:
  /// Room for `capacity` runs, at least 2 (the fill queues its first run
  /// twice).
  explicit FillQueue(std::size_t capacity);
  /// A copy has the same room and runs.
  FillQueue(const FillQueue& other);
  FillQueue& operator=(const FillQueue& other);

  std::size_t capacity() const { return capacity_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  /// Raises error 7 when the queue is full.
  void push(const FillRun& run);
  /// The oldest run; the queue must not be empty.
  FillRun pop();
  void clear() { head_ = size_ = 0; }

 private:
  std::size_t capacity_;
  std::unique_ptr<FillRun[]> runs_;
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

struct FillResult {
  bool changed = false;     ///< some pixel took a new attribute
  std::size_t pushes = 0;   ///< runs queued in all
};

/// Fills from (x, y) over `pixels` (kFillWidth * kFillHeight bytes, row after
/// row) with `paint`, stopped only by pixels of `border` and the picture's
/// edge: the run through the start is painted and queued up and down; a
/// queued run paints, in the next row in its direction, each stretch of
/// non-border pixels that lies at least partly under it, and queues that
/// stretch on in the same direction unless every pixel of it already held
/// the paint. The part of a stretch reaching more than one pixel past the
/// run's right end (less its first pixel) is queued back the other way; so
/// is the part past the left end, when painting it changed a pixel. A start
/// off the picture or on a border pixel paints nothing. Error 7 from the
/// queue when it is full; what was painted stays painted.
FillResult span_fill(std::uint8_t* pixels, int x, int y, std::uint8_t paint, std::uint8_t border,
                     FillQueue& queue);

}  // namespace kpg
