// Temporary buffers of a G.723.1 frame routine, taken from the record's
// scratch area and given back when the routine returns.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace g723 {

class ScratchArea
{
public:
  explicit ScratchArea(uint8_t *& current) : current_(current) {}

  template <class T>
  class Buffer
  {
  public:
    Buffer(ScratchArea & area, size_t count, size_t alignment = alignof(T)) : current_(area.current_), old_(current_)
    {
      const uintptr_t at = (reinterpret_cast<uintptr_t>(current_) + alignment - 1) & ~(uintptr_t)(alignment - 1);
      data_ = reinterpret_cast<T *>(at);
      current_ = reinterpret_cast<uint8_t *>(at + count * sizeof(T));
    }
    ~Buffer() { current_ = old_; }
    Buffer(const Buffer &) = delete;
    Buffer & operator=(const Buffer &) = delete;

    T * get() const { return data_; }
    T & operator[](size_t i) const { return data_[i]; }

  private:
    uint8_t *& current_;
    uint8_t * old_;
    T * data_;
  };

private:
  uint8_t *& current_;
};

} // namespace g723
