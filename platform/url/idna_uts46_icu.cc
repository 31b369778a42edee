#include <unicode/uidna.h>

#include <climits>

#include "platform/url/idna_uts46.h"

namespace velka::platform::url_detail {
namespace {

// The URL Standard turns these checks off (CheckHyphens and VerifyDnsLength are false for a
// URL parser), but ICU always makes them; their reports are dropped.
constexpr uint32_t kIgnoredErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                    UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                    UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
constexpr uint32_t kBidiError = UIDNA_ERROR_BIDI;

// ICU's UTS #46 object is immutable once opened and safe to share between threads; it is made
// once and kept for the life of the process.
const UIDNA* uts46() {
  static const UIDNA* const idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* opened =
        uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                            UIDNA_NONTRANSITIONAL_TO_UNICODE,
                        &status);
    return U_FAILURE(status) ? nullptr : opened;
  }();
  return idna;
}

}  // namespace

bool uts46_available() {
  return uts46() != nullptr;
}

Uts46Answer run_uts46(std::string_view domain) {
  Uts46Answer answer;
  const UIDNA* idna = uts46();
  if (idna == nullptr || domain.size() > INT32_MAX / 4) return answer;
  std::string out(2 * domain.size() + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                               static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      out.assign(static_cast<size_t>(length), '\0');
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~(kIgnoredErrors | kBidiError)) != 0) return answer;
    out.resize(static_cast<size_t>(length));
    answer.ok = true;
    answer.bidi_error = (info.errors & kBidiError) != 0;
    answer.ascii = std::move(out);
    return answer;
  }
  return answer;
}

}  // namespace velka::platform::url_detail
