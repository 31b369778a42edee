#include <glib.h>

#include "platform/os/sha256.h"

namespace velka::platform {

struct Sha256::State {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  ~State() { g_checksum_free(checksum); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}

Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
  // GChecksum takes a signed length and reads -1 as "up to a NUL": hand it over in pieces that
  // are always positive.
  constexpr size_t kPiece = size_t{1} << 30;
  while (!bytes.empty()) {
    const size_t n = bytes.size() < kPiece ? bytes.size() : kPiece;
    g_checksum_update(state_->checksum, reinterpret_cast<const guchar*>(bytes.data()),
                      static_cast<gssize>(n));
    bytes.remove_prefix(n);
  }
}

Result<Sha256::Digest> Sha256::finish() {
  Digest digest{};
  gsize size = digest.size();
  g_checksum_get_digest(state_->checksum, digest.data(), &size);
  return digest;
}

}  // namespace velka::platform
