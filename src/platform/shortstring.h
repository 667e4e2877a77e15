// Length-prefixed text of at most N code page 437 bytes, as the run time
// keeps its strings: a length byte and N character bytes, no pointer, so it
// can live in the memory image.  Assigning or appending past N cuts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace platform {

template <int N>
struct ShortString {
  static_assert(N >= 1 && N <= 255, "a short string holds 1 to 255 bytes");
  static constexpr int Max = N;

  uint8_t Length = 0;
  uint8_t Chars[N] = {};

  ShortString() = default;
  ShortString(const char* text) { Assign(text); }
  ShortString(std::string_view text) { Assign(text); }
  template <int M>
  ShortString(const ShortString<M>& other) { Assign(other.Data(), other.Length); }

  template <int M>
  ShortString& operator=(const ShortString<M>& other) {
    Assign(other.Data(), other.Length);
    return *this;
  }
  ShortString& operator=(const char* text) { return Assign(text); }
  ShortString& operator=(std::string_view text) { return Assign(text); }

  ShortString& Assign(const uint8_t* bytes, size_t count) {
    if (count > size_t(N)) count = N;
    // An empty view may have no data at all (a null pointer).
    if (count > 0) std::memmove(Chars, bytes, count);
    Length = uint8_t(count);
    return *this;
  }
  ShortString& Assign(std::string_view text) {
    return Assign(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  ShortString& Assign(const char* text) { return Assign(std::string_view(text)); }

  int Len() const { return Length; }
  bool Empty() const { return Length == 0; }
  const uint8_t* Data() const { return Chars; }
  uint8_t* Data() { return Chars; }

  // 0-based access; callers keep i below Len().
  uint8_t operator[](int i) const { return Chars[i]; }
  uint8_t& operator[](int i) { return Chars[i]; }

  // 1-based access, as positions are counted in the system's texts.
  uint8_t At(int pos) const { return Chars[pos - 1]; }

  std::string_view View() const {
    return std::string_view(reinterpret_cast<const char*>(Chars), Length);
  }

  void Clear() { Length = 0; }
  // Cut to at most count bytes.
  void Cut(int count) {
    if (count < 0) count = 0;
    if (count < Length) Length = uint8_t(count);
  }

  ShortString& Append(uint8_t ch) {
    if (Length < N) Chars[Length++] = ch;
    return *this;
  }
  ShortString& Append(const uint8_t* bytes, size_t count) {
    size_t room = size_t(N) - Length;
    if (count > room) count = room;
    if (count > 0) std::memcpy(Chars + Length, bytes, count);
    Length = uint8_t(Length + count);
    return *this;
  }
  ShortString& Append(std::string_view text) {
    return Append(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  ShortString& Append(const char* text) { return Append(std::string_view(text)); }
  template <int M>
  ShortString& Append(const ShortString<M>& other) {
    return Append(other.Data(), other.Length);
  }
  ShortString& AppendRepeated(uint8_t ch, int count) {
    for (int i = 0; i < count && Length < N; ++i) Chars[Length++] = ch;
    return *this;
  }

  // 1-based position of the first occurrence of sub, 0 when there is none
  // (an empty sub is never found).
  int Pos(std::string_view sub) const {
    if (sub.empty() || sub.size() > Length) return 0;
    size_t at = View().find(sub);
    return at == std::string_view::npos ? 0 : int(at) + 1;
  }
  template <int M>
  int Pos(const ShortString<M>& sub) const { return Pos(sub.View()); }

  // 1-based position of the first ch at or after from, 0 when there is none.
  int PosFrom(uint8_t ch, int from) const {
    for (int i = (from < 1 ? 1 : from); i <= Length; ++i)
      if (Chars[i - 1] == ch) return i;
    return 0;
  }

  bool StartsWith(std::string_view prefix) const {
    return View().substr(0, prefix.size()) == prefix;
  }

  template <int M>
  bool operator==(const ShortString<M>& other) const { return View() == other.View(); }
  bool operator==(std::string_view text) const { return View() == text; }
};

using String255 = ShortString<255>;
using String80 = ShortString<80>;

// A read-only view of system text (code page 437 bytes) for operations that
// take any text: a ShortString of any size or a literal.
struct TextRef {
  const uint8_t* Data = nullptr;
  int Len = 0;

  TextRef() = default;
  TextRef(const char* text)
      : Data(reinterpret_cast<const uint8_t*>(text)), Len(int(std::strlen(text))) {}
  TextRef(std::string_view text)
      : Data(reinterpret_cast<const uint8_t*>(text.data())), Len(int(text.size())) {}
  TextRef(const uint8_t* data, int len) : Data(data), Len(len) {}
  template <int N>
  TextRef(const ShortString<N>& s) : Data(s.Chars), Len(s.Length) {}

  std::string_view View() const {
    return std::string_view(reinterpret_cast<const char*>(Data), size_t(Len));
  }
};

}  // namespace platform
