/*
 * Computes SHA-256 through CNG. The constructor and update have no way to return a failure, so
 * they leave its status in the shared State, and finish turns that into an Error. An NTSTATUS
 * below zero is an error, which is what the sign tests look for.
 */
#include <windows.h>

#include <bcrypt.h>

#include <cstdio>

#include "platform/os/sha256.h"

namespace velka::platform {

struct Sha256::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  NTSTATUS failure = 0;  // the first failing call's status; later calls do nothing

  // The hash goes before the provider it was created from. Either handle is still null if the
  // constructor failed before making it.
  ~State() {
    if (hash) BCryptDestroyHash(hash);
    if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  NTSTATUS status =
      BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  if (status >= 0) {
    status = BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0);
  }
  if (status < 0) state_->failure = status;
}

Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
  // CNG takes a 32-bit length.
  constexpr size_t kPiece = size_t{1} << 30;
  // After a failed constructor `hash` may be null; the test on `failure` keeps it from reaching
  // BCryptHashData.
  while (!bytes.empty() && state_->failure >= 0) {
    const size_t n = bytes.size() < kPiece ? bytes.size() : kPiece;
    const NTSTATUS status =
        BCryptHashData(state_->hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                       static_cast<ULONG>(n), 0);
    if (status < 0) state_->failure = status;
    bytes.remove_prefix(n);
  }
}

Result<Sha256::Digest> Sha256::finish() {
  Digest digest{};
  if (state_->failure >= 0) {
    const NTSTATUS status =
        BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
    if (status < 0) state_->failure = status;
  }
  if (state_->failure < 0) {
    char text[64];
    // The cast shows the status in its usual unsigned form: -1073741823 prints as 0xc0000001.
    std::snprintf(text, sizeof text, "SHA-256 failed (status 0x%08lx)",
                  static_cast<unsigned long>(state_->failure));
    return Error{text, static_cast<int>(state_->failure)};
  }
  return digest;
}

}  // namespace velka::platform
