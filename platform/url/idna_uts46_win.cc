// UTS #46 from the ICU that Windows carries as icu.dll since Windows 10 1903, found at run time
// so that the program still starts where it is absent (older systems, Wine). Its C interface
// is ICU's own, unversioned; the few declarations needed are written out here.
#include <windows.h>

#include <climits>
#include <cstdint>
#include <string>

#include "platform/os/wide.h"
#include "platform/url/idna_uts46.h"

namespace velka::platform::url_detail {
namespace {

// ICU's option bits for uidna_openUTS46.
constexpr uint32_t kCheckBidi = 0x4;
constexpr uint32_t kCheckContextJ = 0x8;
constexpr uint32_t kNontransitionalToAscii = 0x10;
constexpr uint32_t kNontransitionalToUnicode = 0x20;

// ICU's error bits in the info record. The URL Standard turns the hyphen and length checks off;
// ICU always makes them, so their reports are dropped.
constexpr uint32_t kErrorEmptyLabel = 0x1;
constexpr uint32_t kErrorLabelTooLong = 0x2;
constexpr uint32_t kErrorDomainNameTooLong = 0x4;
constexpr uint32_t kErrorLeadingHyphen = 0x8;
constexpr uint32_t kErrorTrailingHyphen = 0x10;
constexpr uint32_t kErrorHyphen34 = 0x20;
constexpr uint32_t kErrorBidi = 0x800;
constexpr uint32_t kIgnoredErrors = kErrorEmptyLabel | kErrorLabelTooLong |
                                    kErrorDomainNameTooLong | kErrorLeadingHyphen |
                                    kErrorTrailingHyphen | kErrorHyphen34;

// ICU's status codes: zero is success, positive values are failures.
using IcuStatus = int32_t;
constexpr IcuStatus kIcuOk = 0;
constexpr IcuStatus kIcuBufferOverflow = 15;

struct IcuUts46;  // opaque

// ICU's info record, laid out as ICU lays it out; `size` tells ICU which layout it is given.
struct IcuIdnaInfo {
  int16_t size = sizeof(IcuIdnaInfo);
  int8_t is_transitional_different = 0;
  int8_t reserved_b3 = 0;
  uint32_t errors = 0;
  int32_t reserved_i2 = 0;
  int32_t reserved_i3 = 0;
};

using OpenUts46 = IcuUts46* (*)(uint32_t options, IcuStatus* status);
using NameToAscii = int32_t (*)(const IcuUts46* idna, const char16_t* name, int32_t length,
                                char16_t* dest, int32_t capacity, IcuIdnaInfo* info,
                                IcuStatus* status);

struct Icu {
  const IcuUts46* idna = nullptr;
  NameToAscii name_to_ascii = nullptr;
};

// Loaded once, from the system folder only, and kept for the life of the process; the UTS #46
// object is immutable and may be shared between threads.
const Icu& icu() {
  static const Icu loaded = [] {
    Icu found;
    HMODULE module = LoadLibraryExW(L"icu.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return found;
    auto open = reinterpret_cast<OpenUts46>(
        reinterpret_cast<void*>(GetProcAddress(module, "uidna_openUTS46")));
    auto to_ascii = reinterpret_cast<NameToAscii>(
        reinterpret_cast<void*>(GetProcAddress(module, "uidna_nameToASCII")));
    if (open == nullptr || to_ascii == nullptr) return found;
    IcuStatus status = kIcuOk;
    const IcuUts46* idna = open(
        kCheckBidi | kCheckContextJ | kNontransitionalToAscii | kNontransitionalToUnicode, &status);
    if (status > kIcuOk || idna == nullptr) return found;
    found.idna = idna;
    found.name_to_ascii = to_ascii;
    return found;
  }();
  return loaded;
}

}  // namespace

bool uts46_available() {
  return icu().idna != nullptr;
}

Uts46Answer run_uts46(std::string_view domain) {
  Uts46Answer answer;
  const Icu& lib = icu();
  if (lib.idna == nullptr || domain.size() > INT32_MAX / 4) return answer;
  const std::wstring wide = to_wide(domain);
  const std::u16string name(wide.begin(), wide.end());
  std::u16string out(2 * name.size() + 64, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    IcuStatus status = kIcuOk;
    IcuIdnaInfo info;
    const int32_t length =
        lib.name_to_ascii(lib.idna, name.data(), static_cast<int32_t>(name.size()), out.data(),
                          static_cast<int32_t>(out.size()), &info, &status);
    if (status == kIcuBufferOverflow && attempt == 0) {
      out.assign(static_cast<size_t>(length), u'\0');
      continue;
    }
    if (status > kIcuOk || (info.errors & ~(kIgnoredErrors | kErrorBidi)) != 0) return answer;
    out.resize(static_cast<size_t>(length));
    answer.ok = true;
    answer.bidi_error = (info.errors & kErrorBidi) != 0;
    answer.ascii = from_wide(std::wstring(out.begin(), out.end()));
    return answer;
  }
  return answer;
}

}  // namespace velka::platform::url_detail
