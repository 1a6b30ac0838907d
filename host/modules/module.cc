#include "host/modules/module.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "module_build.h"

// The folder an install wrote into the installed program (CMakeLists.txt
// rewrites this section in the installed copy); all zeros in the build
// folder's program. Read-only at run time, as any constant.
extern "C" __attribute__((section(".kpg_module_folder"), used)) const char kpg_module_folder[4096] = {};

namespace kpg {
namespace {

namespace fs = std::filesystem;

constexpr const char* kReinstall = "(reinstall parkguide)";

std::string_view installed_folder() {
  const char* text = kpg_module_folder;
  // What is here is known only once installed: keep the compiler from
  // reading the zeros it was built with.
  asm volatile("" : "+r"(text));
  return std::string_view(text, ::strnlen(text, sizeof kpg_module_folder));
}

// ---- Who may write the files loaded ----

std::string user_name(uid_t uid) {
  if (const passwd* user = ::getpwuid(uid)) return user->pw_name;
  return "uid " + std::to_string(uid);
}

/// Whether a folder's or file's group may write it without letting in
/// anybody else: root's group, or this process's own group when nobody else
/// is listed in it (a user's private group, where the umask is 002).
bool trusted_group(gid_t gid) {
  if (gid == 0) return true;
  if (gid != ::getegid()) return false;
  const group* entry = ::getgrgid(gid);
  if (entry == nullptr) return false;
  const passwd* self = ::getpwuid(::geteuid());
  for (char** member = entry->gr_mem; *member != nullptr; ++member)
    if (self == nullptr || std::strcmp(*member, self->pw_name) != 0) return false;
  return true;
}

/// Why `path` (a folder when `folder`) lets another user change what is
/// loaded; empty when it does not.
std::string unsafe_entry(const fs::path& path, bool folder) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return {};  // what is not there is told elsewhere
  const bool sticky = folder && (status.st_mode & S_ISVTX) != 0;
  if (status.st_uid != 0 && status.st_uid != ::geteuid())
    return path.string() + " belongs to " + user_name(status.st_uid);
  if ((status.st_mode & S_IWOTH) != 0 && !sticky) return path.string() + " can be written by every user";
  if ((status.st_mode & S_IWGRP) != 0 && !sticky && !trusted_group(status.st_gid)) {
    const group* entry = ::getgrgid(status.st_gid);
    return path.string() + " can be written by the group " +
           (entry != nullptr ? std::string(entry->gr_name) : std::to_string(status.st_gid));
  }
  return {};
}

/// The folders from the root down to `path`'s own.
std::vector<fs::path> folders_to(const fs::path& path) {
  std::vector<fs::path> folders;
  fs::path at = path.root_path();
  folders.push_back(at);
  const fs::path parents = path.parent_path().relative_path();
  for (const fs::path& part : parents) {
    at /= part;
    folders.push_back(at);
  }
  return folders;
}

// ---- The file's own header ----

#if defined(__x86_64__)
constexpr int kThisMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int kThisMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr int kThisMachine = EM_386;
#elif defined(__arm__)
constexpr int kThisMachine = EM_ARM;
#elif defined(__riscv)
constexpr int kThisMachine = EM_RISCV;
#elif defined(__powerpc__)
constexpr int kThisMachine = __LP64__ ? EM_PPC64 : EM_PPC;
#elif defined(__s390x__)
constexpr int kThisMachine = EM_S390;
#elif defined(__mips__)
constexpr int kThisMachine = EM_MIPS;
#elif defined(__loongarch__)
constexpr int kThisMachine = EM_LOONGARCH;
#else
constexpr int kThisMachine = EM_NONE;
#endif
constexpr unsigned char kThisClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kThisData = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

using ElfHeader = std::conditional_t<sizeof(void*) == 8, Elf64_Ehdr, Elf32_Ehdr>;
using SectionHeader = std::conditional_t<sizeof(void*) == 8, Elf64_Shdr, Elf32_Shdr>;

/// The machine an ELF file of class `elf_class` and machine `machine` is
/// for, as its users call it.
std::string machine_name(unsigned char elf_class, unsigned machine) {
  const bool wide = elf_class == ELFCLASS64;
  switch (machine) {
    case EM_X86_64: return wide ? "x86-64" : "x32";
    case EM_386: return "32-bit x86";
    case EM_AARCH64: return "aarch64";
    case EM_ARM: return "32-bit arm";
    case EM_RISCV: return wide ? "riscv64" : "riscv32";
    case EM_PPC64: return "ppc64";
    case EM_PPC: return "32-bit powerpc";
    case EM_S390: return wide ? "s390x" : "s390";
    case EM_MIPS: return wide ? "mips64" : "mips";
    case EM_LOONGARCH: return "loongarch64";
    case EM_SPARCV9: return "sparc64";
    default: return "machine " + std::to_string(machine) + (wide ? ", 64-bit" : ", 32-bit");
  }
}

/// Reads `size` bytes at `offset`; false where the file is shorter.
bool read_at(int fd, off_t offset, void* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, static_cast<char*>(out) + done, size - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

/// The contents of the section `wanted` of the ELF file open on `fd`, at
/// most `limit` bytes; nullopt-like empty when there is none.
std::string section_text(int fd, const ElfHeader& header, std::string_view wanted, std::size_t limit) {
  if (header.e_shentsize != sizeof(SectionHeader) || header.e_shnum == 0 || header.e_shstrndx >= header.e_shnum ||
      header.e_shnum > 4096)
    return {};
  std::vector<SectionHeader> sections(header.e_shnum);
  if (!read_at(fd, static_cast<off_t>(header.e_shoff), sections.data(), sections.size() * sizeof(SectionHeader)))
    return {};
  const SectionHeader& names = sections[header.e_shstrndx];
  if (names.sh_size > (1u << 20)) return {};
  std::string name_text(names.sh_size, '\0');
  if (!read_at(fd, static_cast<off_t>(names.sh_offset), name_text.data(), name_text.size())) return {};
  for (const SectionHeader& section : sections) {
    if (section.sh_name >= name_text.size()) continue;
    if (std::string_view(name_text.c_str() + section.sh_name) != wanted) continue;
    std::string text(std::min<std::size_t>(section.sh_size, limit), '\0');
    if (!read_at(fd, static_cast<off_t>(section.sh_offset), text.data(), text.size())) return {};
    return std::string(text.c_str());
  }
  return {};
}

/// Why `file` is not a module of this build for this machine, from its own
/// bytes, before the loader runs any of it; empty when it is one.
std::string not_this_build(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return "the module " + file.string() + " cannot be read: " + std::strerror(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    return file.string() + " is not a module (not a regular file)";
  std::array<unsigned char, EI_NIDENT> ident{};
  if (!read_at(fd, 0, ident.data(), ident.size()) || std::memcmp(ident.data(), ELFMAG, SELFMAG) != 0)
    return file.string() + " is not a module (not an ELF file)";
  Elf32_Half machine = 0;
  if (!read_at(fd, offsetof(Elf32_Ehdr, e_machine), &machine, sizeof machine))
    return file.string() + " is not a module (a truncated ELF file)";
  if (ident[EI_DATA] != kThisData) machine = static_cast<Elf32_Half>((machine >> 8) | (machine << 8));
  if (ident[EI_CLASS] != kThisClass || ident[EI_DATA] != kThisData || machine != kThisMachine) {
    std::string what = machine_name(ident[EI_CLASS], machine);
    if (ident[EI_DATA] != kThisData && ident[EI_CLASS] == kThisClass && machine == kThisMachine)
      what += ident[EI_DATA] == ELFDATA2MSB ? ", big-endian" : ", little-endian";
    return file.string() + " is not a module for this machine (ELF for " + what + ")";
  }
  ElfHeader header{};
  if (!read_at(fd, 0, &header, sizeof header)) return file.string() + " is not a module (a truncated ELF file)";
  if (header.e_type != ET_DYN) return file.string() + " is not a module (not a shared object)";
  const std::string mark = section_text(fd, header, ".kpg_module", 64);
  if (mark != KPG_MODULE_BUILD)
    return "the module " + file.string() + " is from another version of parkguide " + kReinstall;
  return {};
}

// ---- What the dynamic loader says ----

/// The Debian packages of the libraries the modules need, by the name
/// before ".so", so that a newer or older number is named too.
constexpr std::pair<std::string_view, std::string_view> kPackages[] = {
    {"libSDL2-2.0", "libsdl2-2.0-0"}, {"libX11", "libx11-6"},     {"libchafa", "libchafa0"},
    {"libglib-2.0", "libglib2.0-0"},  {"libsixel", "libsixel1"}, {"libpng16", "libpng16-16"},
    {"libstdc++", "libstdc++6"},      {"libgcc_s", "libgcc-s1"},
};

/// The line for a module that the dynamic loader refused with `why`.
std::string load_failure(const fs::path& file, std::string_view why) {
  // "<library>: cannot open shared object file: ..." names a library
  // missing; anything else (a symbol not found in an older library) is told
  // in the loader's words.
  constexpr std::string_view kCannotOpen = ": cannot open shared object file";
  const std::size_t at = why.find(kCannotOpen);
  if (at != std::string_view::npos) {
    std::string_view library = why.substr(0, at);
    if (const std::size_t slash = library.rfind('/'); slash != std::string_view::npos) library.remove_prefix(slash + 1);
    if (library != file.filename().string()) {
      std::string line = "the module " + file.string() + " needs " + std::string(library) + ", which is not installed";
      const std::string_view stem = library.substr(0, library.find(".so"));
      for (const auto& [name, package] : kPackages)
        if (stem == name) line += " (install the package " + std::string(package) + ")";
      return line;
    }
  }
  return "the module " + file.string() + " does not load: " + std::string(why);
}

/// The modules loaded so far, by file: a second loader of the same file
/// (a new picture for a resized terminal) gets the same entry.
struct Loaded {
  fs::path file;
  void* entry;
};

}  // namespace

ModuleFolder find_module_folder(std::string_view installed, const fs::path& self) {
  if (!installed.empty()) return {fs::path(installed), {}};
  std::error_code error;
  const fs::path program = fs::read_symlink(self, error);
  if (error || !program.is_absolute())
    return {{}, "no modules: the program's own file cannot be found through " + self.string() +
                    (error ? " (" + error.message() + ")" : "")};
  return {program.parent_path() / KPG_MODULES_DIR, {}};
}

const ModuleFolder& module_folder() {
  static const ModuleFolder folder = find_module_folder(installed_folder(), "/proc/self/exe");
  return folder;
}

std::string unsafe_to_load(const fs::path& file) {
  std::error_code error;
  const fs::path given = fs::absolute(file, error);
  std::vector<fs::path> folders = folders_to(given);
  const fs::path real = fs::canonical(file, error);
  if (!error && real != given)
    for (const fs::path& folder : folders_to(real)) folders.push_back(folder);
  for (const fs::path& folder : folders)
    if (std::string why = unsafe_entry(folder, true); !why.empty()) return why;
  return unsafe_entry(error ? file : real, false);
}

void* load_module_entry(const fs::path& folder, std::string_view name, std::string& error) {
  static std::mutex lock;
  static std::vector<Loaded> loaded;
  const std::lock_guard<std::mutex> held(lock);
  const fs::path file = folder / (std::string(name) + ".so");
  for (const Loaded& module : loaded)
    if (module.file == file) return module.entry;

  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) {
    error = errno == ENOENT || errno == ENOTDIR
                ? "the module " + file.string() + " is not installed " + kReinstall
                : "the module " + file.string() + " cannot be read: " + std::strerror(errno);
    return nullptr;
  }
  if (std::string why = unsafe_to_load(file); !why.empty()) {
    error = "the module " + file.string() + " is refused: " + why;
    return nullptr;
  }
  if (std::string why = not_this_build(file); !why.empty()) {
    error = std::move(why);
    return nullptr;
  }
  // Every symbol resolved now, so that a library of the wrong version
  // fails here, once, rather than at some later call; kept to itself, so
  // that the copies of our own code it carries meet nothing else.
  void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = ::dlerror();
    error = load_failure(file, why ? why : "no reason given");
    return nullptr;
  }
  const auto* exported = static_cast<const ModuleExport*>(::dlsym(module, "kpg_module_" KPG_MODULE_BUILD));
  if (exported == nullptr || exported->entry == nullptr) {
    error = "the module " + file.string() + " is from another version of parkguide " + kReinstall;
    return nullptr;
  }
  if (name != exported->name) {
    error = file.string() + " is the module " + exported->name + ".so, not " + std::string(name) + ".so " + kReinstall;
    return nullptr;
  }
  loaded.push_back({file, exported->entry});
  return exported->entry;
}

ModuleLoader::ModuleLoader(ModuleFolder folder, std::string_view name, std::function<void(std::string_view)> report)
    : folder_(std::move(folder)), name_(name), report_(std::move(report)) {}

void* ModuleLoader::entry() {
  if (tried_) return entry_;
  tried_ = true;
  if (folder_.path.empty()) {
    failure_ = folder_.none.empty() ? "no modules" : folder_.none;
    return nullptr;
  }
  entry_ = load_module_entry(folder_.path, name_, failure_);
  if (entry_ == nullptr && report_) report_(failure_);
  return entry_;
}

void ModuleLoader::fail(std::string why) {
  tried_ = true;
  entry_ = nullptr;
  failure_ = std::move(why);
  if (report_) report_(failure_);
}

}  // namespace kpg
