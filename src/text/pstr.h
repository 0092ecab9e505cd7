// Pstr: a text of bytes with a fixed capacity of at most 255, as the
// original program's strings were.  Storing a longer text cuts it to the
// capacity without a word; many fixed-size fields rely on that cut (file
// names 40, keys 20, names 30, fatal texts 60).  Texts are code page 437
// bytes and are never re-encoded inside the program.
#ifndef QUELDRAN_TEXT_PSTR_H_
#define QUELDRAN_TEXT_PSTR_H_

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace queldran {

template <int Cap>
class Pstr {
  static_assert(Cap >= 1 && Cap <= 255, "a Pstr holds at most 255 bytes");

 public:
  Pstr() = default;
  // Copies move only the bytes in use: the rest of a Pstr is never read.
  Pstr(const Pstr& other) { Assign(other.View()); }
  Pstr& operator=(const Pstr& other) {
    Assign(other.View());
    return *this;
  }
  Pstr(std::string_view text) { Assign(text); }  // NOLINT: cuts silently
  Pstr(const char* text) { Assign(std::string_view(text)); }  // NOLINT
  template <int Other>
  Pstr(const Pstr<Other>& other) { Assign(other.View()); }  // NOLINT

  Pstr& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  Pstr& operator=(const char* text) {
    Assign(std::string_view(text));
    return *this;
  }
  template <int Other>
  Pstr& operator=(const Pstr<Other>& other) {
    Assign(other.View());
    return *this;
  }

  // Appends as much of `text` as still fits.
  Pstr& operator+=(std::string_view text) {
    size_t room = static_cast<size_t>(Cap) - length_;
    size_t n = text.size() < room ? text.size() : room;
    if (n == 0) return *this;  // an empty view may hold no pointer at all
    std::memcpy(data_ + length_, text.data(), n);
    length_ = static_cast<uint8_t>(length_ + n);
    return *this;
  }
  Pstr& operator+=(char c) {
    if (length_ < Cap) data_[length_++] = c;
    return *this;
  }
  // Appends `n` copies of `c`, as many as still fit.
  Pstr& AppendFill(int n, char c) {
    const int room = Cap - length_;
    if (n > room) n = room;
    if (n <= 0) return *this;
    std::memset(data_ + length_, c, static_cast<size_t>(n));
    length_ = static_cast<uint8_t>(length_ + n);
    return *this;
  }
  template <int Other>
  Pstr& operator+=(const Pstr<Other>& other) {
    return *this += other.View();
  }

  int Length() const { return length_; }
  bool Empty() const { return length_ == 0; }
  // The i-th byte, counted from 0.
  uint8_t operator[](int i) const { return static_cast<uint8_t>(data_[i]); }
  void Set(int i, uint8_t b) { data_[i] = static_cast<char>(b); }
  std::string_view View() const { return std::string_view(data_, length_); }
  std::string Str() const { return std::string(data_, length_); }
  operator std::string_view() const { return View(); }  // NOLINT

  bool operator==(std::string_view text) const { return View() == text; }
  template <int Other>
  bool operator==(const Pstr<Other>& other) const {
    return View() == other.View();
  }

 private:
  void Assign(std::string_view text) {
    size_t n = text.size() < static_cast<size_t>(Cap) ? text.size() : Cap;
    if (n != 0) std::memmove(data_, text.data(), n);
    length_ = static_cast<uint8_t>(n);
  }

  uint8_t length_ = 0;
  // Only the first length_ bytes are ever read, so the rest is left as it
  // comes: a text that is filled from nothing on every record need not be
  // cleared first.
  char data_[Cap];
};

// The general-purpose text: every helper returns one of these.
using Text = Pstr<255>;

}  // namespace queldran

#endif  // QUELDRAN_TEXT_PSTR_H_
