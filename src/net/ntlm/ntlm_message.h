// The three NTLM messages of HTTP authentication, as Base64 text for the header value after
// "NTLM ": negotiate (type 1) and authenticate (type 3) are built, challenge (type 2) parsed.
#pragma once

#include <string>
#include <string_view>

#include "net/ntlm/ntlm_response.h"

// The parsed challenge. When Valid is false every other field is empty or zero.
struct TNTLM_Msg2_Info {
  bool Valid = false;
  std::u16string TargetName;
  std::u16string DomainName;  // target information entry of type 2
  std::u16string ServerName;  // target information entry of type 1
  NtlmChallenge Challenge{};
};

// Negotiate message: flags 0x8207, plus 0x2000 with a workstation and 0x1000 with a domain;
// both texts upper-cased (ASCII letters) and sent as 8-bit text, workstation first.
// Raises QuorvelError when a text is longer than a 16-bit length field can say.
std::string BuildNtlmNegotiate(std::string_view workstation, std::string_view domain);

// Parses a challenge message. Valid is false (and nothing else is set) when the text is empty,
// is not strict Base64, decodes to fewer than the 48 header bytes, lacks the "NTLMSSP" type-2
// signature, or has a target name, target information block or target information entry
// that reaches past its container. The target information entries are walked up to the end
// of their block or to the type-0, length-0 entry; a later entry of type 1 or 2 replaces an
// earlier one. Text fields are UTF-16LE (an odd last byte is dropped).
TNTLM_Msg2_Info ParseNtlmChallenge(std::string_view base64_text);

// Authenticate message with flags 0x8205: domain, user and workstation in Unicode form (case
// kept), then the LM and NT responses to `challenge`. Raises QuorvelError when a text's
// Unicode form is longer than a 16-bit length field can say.
std::string BuildNtlmAuthenticate(std::string_view domain, std::string_view workstation,
                                  std::string_view user, std::string_view password,
                                  const NtlmChallenge& challenge);
