/*
 * Keeps a setting as Base64 text and checks it on reading: the checksum is the MD5 of the plain
 * bytes followed by the salt bytes, and any mismatch yields the caller's default.
 */
#include "settings/protected_value.h"

#include "base/base64.h"
#include "settings/tolerant_base64.h"
#include "settings/md5.h"

std::string EncodeValue(std::string_view plain) { return Base64Encode(plain); }

std::string ValueChecksum(std::string_view plain, std::string_view salt) {
  Md5Context context;
  context.Update(plain.data(), plain.size());
  // Feeding the two pieces in turn gives the same digest as hashing their concatenation, without
  // building a joined copy.
  context.Update(salt.data(), salt.size());
  return Md5ToHex(context.Finish());
}

std::string DecodeValue(std::string_view stored, std::string_view stored_checksum,
                        std::string_view salt, std::string_view default_value) {
  std::string plain = TolerantBase64Decode(stored);
  if (ValueChecksum(plain, salt) == stored_checksum) return plain;
  return std::string(default_value);
}
