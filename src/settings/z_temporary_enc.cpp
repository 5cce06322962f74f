/*
 * Stores a value as Base64 text and guards it with the hex MD5 of the plain bytes followed by a
 * salt; reading it back gives the default whenever the recomputed digest differs from the stored
 * one.
 */
#include "settings/z_temporary_enc.h"

#include "settings/z_base64.h"
#include "settings/z_md5.h"

std::string EncodeValue(std::string_view plain) { return Base64EncodeText(plain); }

std::string ValueChecksum(std::string_view plain, std::string_view salt) {
  Md5Context context;
  context.Update(plain.data(), plain.size());
  context.Update(salt.data(), salt.size());
  return Md5ToHex(context.Finish());
}

std::string DecodeValue(std::string_view stored, std::string_view stored_checksum,
                        std::string_view salt, std::string_view default_value) {
  std::string plain = Base64DecodeText(stored);
  if (ValueChecksum(plain, salt) == stored_checksum) return plain;
  return std::string(default_value);
}
