#include "src/signin/last_seen_signed_out.h"

namespace velka::signin {

std::atomic<int64_t> last_seen_signed_out_at{0};

}  // namespace velka::signin
