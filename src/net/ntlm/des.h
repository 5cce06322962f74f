// The DES block cipher (FIPS 46). Used only for the LM and NT responses of NTLM, which are
// built on single DES; not for protecting anything new.
#pragma once

#include <array>
#include <cstdint>

using DesBlock = std::array<std::uint8_t, 8>;
using DesKey = std::array<std::uint8_t, 8>;  // 56 key bits; the lowest bit of each byte is
                                             // parity and is ignored
using DesKey7 = std::array<std::uint8_t, 7>;

enum class DesDirection { kEncrypt, kDecrypt };

// One 64-bit block under `key`, bytes in the standard's big-endian bit order.
DesBlock DesEncryptBlock(const DesKey& key, const DesBlock& input, DesDirection direction);

// Encrypts `block` with the 56 bits of `key` spread over the high seven bits of eight key
// bytes (parity bits cleared), as NTLM derives its DES keys.
DesBlock DesEncrypt7(const DesKey7& key, const DesBlock& block);
