/*
 * Finds the issue inside an ELF program held in memory, writes a new image over it, and builds a
 * copy of the program without its unloaded sections. ReadElf fills an Elf with the headers and the
 * section name table, and both FindIssue and StripProgram work from that. PutIssue gets its place
 * from FindIssue, so reading and writing agree on where the issue lies. An image appended behind
 * the program with a trailer is looked for before the section.
 */
#include "program.h"

#include <elf.h>

#include <cstring>
#include <string_view>

#include "document/image.h"

namespace mkissue {
namespace {

template <typename T>
bool ReadAt(const std::vector<uint8_t>& bytes, size_t offset, T& out) {
  // Subtracts instead of adding, so that a huge offset from the file cannot wrap round and pass.
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
  std::memcpy(&out, bytes.data() + offset, sizeof(T));
  return true;
}

struct Elf {
  Elf64_Ehdr Header;
  std::vector<Elf64_Shdr> Sections;
  std::vector<Elf64_Phdr> Segments;
  // A view into the bytes given to ReadElf: that vector must outlive the Elf and keep its size.
  std::string_view Names;  // the section name table
};

bool ReadElf(const std::vector<uint8_t>& bytes, Elf& elf) {
  if (!ReadAt(bytes, 0, elf.Header)) return false;
  const Elf64_Ehdr& h = elf.Header;
  if (std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0 || h.e_ident[EI_CLASS] != ELFCLASS64 ||
      h.e_ident[EI_DATA] != ELFDATA2LSB || h.e_shentsize != sizeof(Elf64_Shdr) ||
      (h.e_phnum && h.e_phentsize != sizeof(Elf64_Phdr)))
    return false;
  elf.Sections.resize(h.e_shnum);
  for (size_t i = 0; i < h.e_shnum; ++i)
    if (!ReadAt(bytes, h.e_shoff + i * sizeof(Elf64_Shdr), elf.Sections[i])) return false;
  elf.Segments.resize(h.e_phnum);
  for (size_t i = 0; i < h.e_phnum; ++i)
    if (!ReadAt(bytes, h.e_phoff + i * sizeof(Elf64_Phdr), elf.Segments[i])) return false;
  // A file without sections fails here as well, since even index 0 is then out of range.
  if (h.e_shstrndx >= elf.Sections.size()) return false;
  const Elf64_Shdr& names = elf.Sections[h.e_shstrndx];
  if (names.sh_offset > bytes.size() || bytes.size() - names.sh_offset < names.sh_size) return false;
  elf.Names = std::string_view(reinterpret_cast<const char*>(bytes.data() + names.sh_offset), names.sh_size);
  return true;
}

std::string_view NameOf(const Elf& elf, const Elf64_Shdr& s) {
  if (s.sh_name >= elf.Names.size()) return {};
  std::string_view rest = elf.Names.substr(s.sh_name);
  // Without a closing zero, find gives npos and the name runs to the end of the table.
  return rest.substr(0, rest.find('\0'));
}

}  // namespace

bool IsProgram(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 4 && std::memcmp(bytes.data(), ELFMAG, SELFMAG) == 0;
}

std::optional<FilePlace> FindIssue(const std::vector<uint8_t>& program, bool* appended) {
  if (appended) *appended = false;
  document::PackTrailer trailer;
  size_t n = program.size();
  if (n >= sizeof trailer + document::kImageSize && ReadAt(program, n - sizeof trailer, trailer) &&
      std::memcmp(trailer.Magic, document::kPackMagic, sizeof trailer.Magic) == 0 &&
      trailer.ImageSize == document::kImageSize) {
    if (appended) *appended = true;
    // The file ends with image, then trailer, so the image begins at the size less both.
    return FilePlace{n - sizeof trailer - document::kImageSize, document::kImageSize};
  }
  Elf elf;
  if (!ReadElf(program, elf)) return std::nullopt;
  for (const Elf64_Shdr& s : elf.Sections)
    if (NameOf(elf, s) == kIssueSection && s.sh_type == SHT_PROGBITS && s.sh_offset <= n &&
        n - s.sh_offset >= s.sh_size)
      return FilePlace{s.sh_offset, s.sh_size};
  return std::nullopt;
}

bool PutIssue(std::vector<uint8_t>& program, const std::vector<uint8_t>& image, std::string& error) {
  bool appended = false;
  std::optional<FilePlace> place = FindIssue(program, &appended);
  if (appended) {
    // An image appended by an older version: the program's own section lies beneath.
    program.resize(place->Offset);
    place = FindIssue(program);
  }
  if (!place) {
    error = "it has no " + std::string(kIssueSection) + " section to carry an issue: not a reader program";
    return false;
  }
  if (place->Size < image.size()) {
    error = "its issue section holds " + std::to_string(place->Size) + " bytes, not an image's " +
            std::to_string(image.size());
    return false;
  }
  // A shorter image leaves the rest of the section as it was.
  std::memcpy(program.data() + place->Offset, image.data(), image.size());
  return true;
}

std::vector<uint8_t> StripProgram(const std::vector<uint8_t>& program) {
  Elf elf;
  if (!ReadElf(program, elf)) return program;
  // The end of everything the segments and the program header table take up in the file; all
  // before it is copied unchanged, so the loaded offsets stay valid.
  size_t loadedEnd = 0;
  for (const Elf64_Phdr& p : elf.Segments) loadedEnd = std::max<size_t>(loadedEnd, p.p_offset + p.p_filesz);
  loadedEnd = std::max<size_t>(loadedEnd, elf.Header.e_phoff + elf.Header.e_phnum * sizeof(Elf64_Phdr));
  if (loadedEnd > program.size()) return program;
  // Kept: the null section and every loaded one, all of which must lie in the loaded part.
  std::vector<int> newIndex(elf.Sections.size(), 0);
  std::vector<Elf64_Shdr> kept;
  std::string names(1, '\0');
  for (size_t i = 0; i < elf.Sections.size(); ++i) {
    const Elf64_Shdr& s = elf.Sections[i];
    if (i != 0 && !(s.sh_flags & SHF_ALLOC)) continue;
    if (i != 0 && s.sh_type != SHT_NOBITS && s.sh_offset + s.sh_size > loadedEnd) return program;
    // Dropped sections keep 0 in newIndex, the null section, and links to them become 0 below.
    newIndex[i] = int(kept.size());
    Elf64_Shdr copy = s;
    // The null section keeps its name offset 0, which is the empty name at the start of names.
    if (i != 0) {
      copy.sh_name = uint32_t(names.size());
      names += NameOf(elf, s);
      names += '\0';
    }
    kept.push_back(copy);
  }
  for (Elf64_Shdr& s : kept) {
    s.sh_link = s.sh_link < newIndex.size() ? uint32_t(newIndex[s.sh_link]) : 0;
    if (s.sh_flags & SHF_INFO_LINK) s.sh_info = s.sh_info < newIndex.size() ? uint32_t(newIndex[s.sh_info]) : 0;
  }
  std::vector<uint8_t> out(program.begin(), program.begin() + long(loadedEnd));
  Elf64_Shdr table{};
  table.sh_name = uint32_t(names.size());
  names += ".shstrtab";
  names += '\0';
  table.sh_type = SHT_STRTAB;
  table.sh_offset = out.size();
  table.sh_size = names.size();
  table.sh_addralign = 1;
  out.insert(out.end(), names.begin(), names.end());
  // Added last, so that its index is the count less one, as e_shstrndx says below.
  kept.push_back(table);
  while (out.size() % 8) out.push_back(0);
  Elf64_Ehdr h = elf.Header;
  h.e_shoff = out.size();
  h.e_shnum = uint16_t(kept.size());
  h.e_shstrndx = uint16_t(kept.size() - 1);
  for (const Elf64_Shdr& s : kept) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&s);
    out.insert(out.end(), p, p + sizeof s);
  }
  // The header goes in last because the table's offset and count are known only now.
  std::memcpy(out.data(), &h, sizeof h);
  return out;
}

}  // namespace mkissue
