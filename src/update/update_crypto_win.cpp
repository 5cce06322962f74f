/*
 * Computes SHA-256 through the system's CNG and checks ECDSA P-256 signatures over such a digest.
 * Sha256Of opens the SHA-256 provider and a hash object, lets a caller-supplied feed push bytes
 * through `add`, then finishes into a 32-byte Digest. Sha256 feeds one memory buffer in a single
 * piece, while FileSha256Hex feeds a file in 64 KiB reads. VerifyP256Sha256 hashes the message
 * first, then imports the raw public key and asks CNG to verify the signature over that digest.
 */
#include "update/update_crypto_win.h"

#include <windows.h>
// needs the types of windows.h
#include <bcrypt.h>

#include <array>
#include <cstring>
#include <vector>

#include "base/win/scoped_handle_win.h"

namespace {

// NTSTATUS success and informational codes are non-negative; warning and error codes have the top
// bit set and so are negative.
bool Succeeded(NTSTATUS status) { return status >= 0; }

// Each closer frees its CNG handle only if the open call filled it in, so every early return
// releases what was obtained; locals are destroyed in reverse order, the hash before its provider.
struct AlgorithmCloser {
  BCRYPT_ALG_HANDLE handle = nullptr;
  ~AlgorithmCloser() {
    if (handle) BCryptCloseAlgorithmProvider(handle, 0);
  }
};
struct KeyCloser {
  BCRYPT_KEY_HANDLE handle = nullptr;
  ~KeyCloser() {
    if (handle) BCryptDestroyKey(handle);
  }
};
struct HashCloser {
  BCRYPT_HASH_HANDLE handle = nullptr;
  ~HashCloser() {
    if (handle) BCryptDestroyHash(handle);
  }
};

using Digest = std::array<std::uint8_t, 32>;

// Two lower-case digits per byte, high nibble first: the byte 0xA7 gives "a7", so a digest becomes
// 64 characters.
std::string ToHex(const Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (std::uint8_t b : digest) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

// SHA-256 of what `feed` hands over piece by piece (false from it: no digest). The one-call
// BCryptHash would do for bytes in memory, but it is missing before Windows 10.
template <typename Feed>
std::optional<Digest> Sha256Of(Feed&& feed) {
  AlgorithmCloser algorithm;
  if (!Succeeded(
          BCryptOpenAlgorithmProvider(&algorithm.handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
    return std::nullopt;
  }
  HashCloser hash;
  if (!Succeeded(BCryptCreateHash(algorithm.handle, &hash.handle, nullptr, 0, nullptr, 0, 0))) {
    return std::nullopt;
  }
  const auto add = [&](const void* data, std::size_t size) {
    // The input is not written to, though the declaration says so.
    return Succeeded(BCryptHashData(hash.handle, static_cast<PUCHAR>(const_cast<void*>(data)),
                                    static_cast<ULONG>(size), 0));
  };
  // The feed answers false when a read or a BCryptHashData call fails; the partial hash is then
  // discarded.
  if (!feed(add)) return std::nullopt;
  Digest digest{};
  if (!Succeeded(
          BCryptFinishHash(hash.handle, digest.data(), static_cast<ULONG>(digest.size()), 0))) {
    return std::nullopt;
  }
  return digest;
}

std::optional<Digest> Sha256(std::string_view bytes) {
  // BCryptHashData takes a ULONG length, and this bound keeps the cast in `add` from truncating;
  // larger input yields no digest and so fails verification.
  if (bytes.size() > 0x7fffffff) return std::nullopt;
  return Sha256Of([&](const auto& add) { return add(bytes.data(), bytes.size()); });
}

}  // namespace

bool VerifyP256Sha256(const RawEcPublicKey& key, std::string_view message,
                      const RawEcdsaSignature& signature) {
  std::optional<Digest> digest = Sha256(message);
  if (!digest) return false;
  AlgorithmCloser algorithm;
  if (!Succeeded(BCryptOpenAlgorithmProvider(&algorithm.handle, BCRYPT_ECDSA_P256_ALGORITHM,
                                             nullptr, 0))) {
    return false;
  }
  // An ECC public blob is the header followed by X and then Y, 32 bytes each, so the raw key is
  // copied right after the header.
  std::array<UCHAR, sizeof(BCRYPT_ECCKEY_BLOB) + 64> blob{};
  const BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, 32};
  std::memcpy(blob.data(), &header, sizeof(header));
  std::memcpy(blob.data() + sizeof(header), key.data(), key.size());
  KeyCloser imported;
  if (!Succeeded(BCryptImportKeyPair(algorithm.handle, nullptr, BCRYPT_ECCPUBLIC_BLOB,
                                     &imported.handle, blob.data(), static_cast<ULONG>(blob.size()),
                                     0))) {
    return false;
  }
  // BCryptVerifySignature takes a non-const buffer, so a local copy is passed; only a zero status
  // counts as valid, and any error means a bad signature.
  RawEcdsaSignature raw = signature;
  return BCryptVerifySignature(imported.handle, nullptr, digest->data(),
                               static_cast<ULONG>(digest->size()), raw.data(),
                               static_cast<ULONG>(raw.size()), 0) == 0;
}

std::optional<std::string> Sha256Hex(std::string_view bytes) {
  std::optional<Digest> digest = Sha256(bytes);
  if (!digest) return std::nullopt;
  return ToHex(*digest);
}

// Other readers may open the file while it is hashed, but writers are refused for as long as the
// handle is open.
std::optional<std::string> FileSha256Hex(const std::string& path) {
  ScopedFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  // Reading in fixed 64 KiB pieces keeps memory use independent of the file size.
  std::vector<char> buffer(1 << 16);
  const std::optional<Digest> digest = Sha256Of([&](const auto& add) {
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
        return false;
      }
      // A synchronous ReadFile that reads zero bytes marks the end of the file, which ends the
      // feed successfully.
      if (got == 0) return true;
      if (!add(buffer.data(), got)) return false;
    }
  });
  if (!digest) return std::nullopt;
  return ToHex(*digest);
}
