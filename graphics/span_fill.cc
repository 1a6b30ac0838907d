#include "graphics/span_fill.h"

#include <algorithm>

#include "base/error.h"

namespace kpg {

// Left uninitialised: a run is written before it is read, and a program
// that never fills touches none of the room.
FillQueue::FillQueue(std::size_t capacity)
    : capacity_(std::max<std::size_t>(capacity, 2)), runs_(new FillRun[capacity_]) {}

FillQueue::FillQueue(const FillQueue& other)
    : capacity_(other.capacity_), runs_(new FillRun[capacity_]), head_(other.head_), size_(other.size_) {
  for (std::size_t i = 0; i < size_; ++i) runs_[(head_ + i) % capacity_] = other.runs_[(head_ + i) % capacity_];
}

FillQueue& FillQueue::operator=(const FillQueue& other) {
  if (this == &other) return *this;
  FillQueue copy(other);
  capacity_ = copy.capacity_;
  runs_ = std::move(copy.runs_);
  head_ = copy.head_;
  size_ = copy.size_;
  return *this;
}

void FillQueue::push(const FillRun& run) {
  if (size_ == capacity_) raise_error(kOutOfMemory);
  runs_[(head_ + size_) % capacity_] = run;
  ++size_;
}

FillRun FillQueue::pop() {
  FillRun run = runs_[head_];
  head_ = (head_ + 1) % capacity_;
  --size_;
  return run;
}

namespace {

class Filler {
 public:
  Filler(std::uint8_t* pixels, std::uint8_t paint, std::uint8_t border, FillQueue& queue)
      : pixels_(pixels), paint_(paint), border_(border), queue_(queue) {}

  FillResult run(int x, int y) {
    queue_.clear();
    if (x < 0 || x >= kFillWidth || y < 0 || y >= kFillHeight || at(x, y) == border_) return result_;
    const int left = stretch_left(x, y);
    const int right = stretch_right(x, y);
    paint(left, right, y, left);
    queue(y, left, right, -1);
    queue(y, left, right, +1);
    while (!queue_.empty()) carry_on(queue_.pop());
    return result_;
  }

 private:
  std::uint8_t* pixels_;
  std::uint8_t paint_, border_;
  FillQueue& queue_;
  FillResult result_;

  std::uint8_t& at(int x, int y) { return pixels_[y * kFillWidth + x]; }

  int stretch_left(int x, int y) {
    while (x > 0 && at(x - 1, y) != border_) --x;
    return x;
  }
  int stretch_right(int x, int y) {
    while (x < kFillWidth - 1 && at(x + 1, y) != border_) ++x;
    return x;
  }

  struct Painted {
    bool any = false;      // some pixel of left..right changed
    bool before = false;   // some pixel left of `split` changed
  };
  Painted paint(int left, int right, int y, int split) {
    Painted painted;
    for (int x = left; x <= right; ++x) {
      std::uint8_t& pixel = at(x, y);
      if (pixel == paint_) continue;
      pixel = paint_;
      painted.any = true;
      if (x < split) painted.before = true;
    }
    result_.changed = result_.changed || painted.any;
    return painted;
  }

  void queue(int y, int left, int right, int direction) {
    queue_.push({static_cast<std::int16_t>(y), static_cast<std::int16_t>(left), static_cast<std::int16_t>(right),
                 static_cast<std::int8_t>(direction)});
    ++result_.pushes;
  }

  // Paints every stretch of the next row that lies at least partly under
  // `run`. A stretch's part more than one pixel beyond either end of the run
  // has nothing painted on the other side of it, so it goes back that way.
  // The pixel right past each end needs no going back: on the run's side it
  // faces the border pixel that ended the run, or a pixel of the stretch
  // the run was cut from, which is painted already.
  void carry_on(const FillRun& run) {
    const int y = run.row + run.direction;
    if (y < 0 || y >= kFillHeight) return;
    int x = run.left;
    while (x <= run.right) {
      if (at(x, y) == border_) {
        ++x;
        continue;
      }
      const int left = stretch_left(x, y);
      const int right = stretch_right(x, y);
      const Painted painted = paint(left, right, y, run.left - 1);
      if (painted.any) queue(y, left, right, run.direction);
      if (right > run.right + 1) queue(y, run.right + 2, right, -run.direction);
      if (left < run.left - 1 && painted.before) queue(y, left, run.left - 2, -run.direction);
      x = right + 2;
    }
  }
};

}  // namespace

FillResult span_fill(std::uint8_t* pixels, int x, int y, std::uint8_t paint, std::uint8_t border,
                     FillQueue& queue) {
  return Filler(pixels, paint, border, queue).run(x, y);
}

}  // namespace kpg
