/*
 * Reads the server challenge out of an NTLM challenge header and drives the state bytes of
 * HttpAuthentication. Decide first moves each state on according to the answer's status. It then
 * passes a matching 401 or 407 to NtlmStep or BasicStep, which advance the server or proxy byte
 * and choose to retry or give up. AuthorizationLine and SendingNtlmNegotiate read those bytes,
 * together with NtlmForServer and BasicForServer, so what they return follows the last Decide.
 */
#include "net/http/http_auth.h"

#include "base/base64.h"
#include "net/http/http_error.h"
#include "net/http/http_header.h"
#include "net/ntlm/ntlm_message.h"

namespace {

// Limits how many characters after the scheme prefix are decoded.
constexpr std::size_t kMaxChallengeText = 1000;

// The last challenge of a scheme, or nullptr.
const std::string* LastChallenge(const std::vector<std::string>& challenges,
                                 std::string_view scheme) {
  // Searching from the back makes the last matching challenge win.
  for (auto it = challenges.rbegin(); it != challenges.rend(); ++it) {
    if (StartsWithIgnoreCase(*it, scheme)) return &*it;
  }
  return nullptr;
}

}  // namespace

std::optional<NtlmChallenge> NtlmServerChallenge(std::string_view header_value) {
  // Skips the five characters of "NTLM " and keeps at most kMaxChallengeText after them. The
  // std::min keeps substr from throwing on a value shorter than five.
  const std::string_view text =
      header_value.substr(std::min<std::size_t>(5, header_value.size()), kMaxChallengeText);
  const std::optional<std::string> message = TryBase64Decode(text);
  // Bytes 8 to 11, read as a little-endian 32-bit number, must equal 2.
  if (!message || message->size() < 32 ||
      message->compare(0, 8, std::string("NTLMSSP\0", 8)) != 0 || (*message)[8] != 2 ||
      (*message)[9] != 0 || (*message)[10] != 0 || (*message)[11] != 0) {
    return std::nullopt;
  }
  NtlmChallenge challenge;
  // Copies the challenge from offset 24. The 32-byte minimum above keeps an 8-byte challenge
  // inside the message.
  for (std::size_t i = 0; i < challenge.size(); ++i) {
    challenge[i] = static_cast<std::uint8_t>((*message)[24 + i]);
  }
  return challenge;
}

void HttpAuthentication::ForgetFinished() {
  // Finished means 4 for NTLM and 2 for Basic. A finished proxy exchange clears the server's byte
  // as well.
  if (AuthNTLMState == 4) AuthNTLMState = 0;
  if (ProxyAuthNTLMState == 4) ProxyAuthNTLMState = AuthNTLMState = 0;
  if (AuthBasicState == 2) AuthBasicState = 0;
  if (ProxyAuthBasicState == 2) ProxyAuthBasicState = AuthBasicState = 0;
}

HttpAuthDecision HttpAuthentication::Decide(int status, std::vector<std::string>& challenges,
                                            const HttpCredentials& server,
                                            const HttpCredentials& proxy, bool ntlm_enabled,
                                            bool basic_enabled, bool& keep_alive_needed) {
  keep_alive_needed = false;
  if (ntlm_enabled) {
    // A sent exchange (NTLM 3, Basic 1) whose answer is not the matching status counts as
    // authenticated. An authenticated one that is challenged again drops to 0, so the step below
    // starts it afresh.
    if (AuthNTLMState == 3 && status != 401)
      AuthNTLMState = 4;
    else if (AuthNTLMState == 4 && status == 401)
      AuthNTLMState = 0;
    if (ProxyAuthNTLMState == 3 && status != 407)
      ProxyAuthNTLMState = 4;
    else if (ProxyAuthNTLMState == 4 && status == 407)
      ProxyAuthNTLMState = AuthNTLMState = 0;

    // NTLM returns before Basic is looked at, so an answer offering both schemes gets NTLM.
    if (status == 401 && server.Complete() && LastChallenge(challenges, "NTLM")) {
      return NtlmStep(true, challenges, keep_alive_needed);
    }
    if (status == 407 && proxy.Complete() && LastChallenge(challenges, "NTLM")) {
      return NtlmStep(false, challenges, keep_alive_needed);
    }
  }
  if (basic_enabled) {
    if (AuthBasicState == 1 && status != 401)
      AuthBasicState = 2;
    else if (AuthBasicState == 2 && status == 401)
      AuthBasicState = 0;
    if (ProxyAuthBasicState == 1 && status != 407)
      ProxyAuthBasicState = 2;
    else if (ProxyAuthBasicState == 2 && status == 407)
      ProxyAuthBasicState = AuthBasicState = 0;

    if (status == 401 && server.Complete() && LastChallenge(challenges, "Basic")) {
      return BasicStep(true, challenges);
    }
    if (status == 407 && proxy.Complete() && LastChallenge(challenges, "Basic")) {
      return BasicStep(false, challenges);
    }
  }
  return HttpAuthDecision::kNone;
}

HttpAuthDecision HttpAuthentication::NtlmStep(bool server, std::vector<std::string>& challenges,
                                              bool& keep_alive_needed) {
  std::uint8_t& state = server ? AuthNTLMState : ProxyAuthNTLMState;
  // State 4 never reaches this switch for a matching status, because Decide resets it to 0 first.
  // Only 2 or values above 4 throw.
  switch (state) {
    case 0:
      NtlmForServer = server;
      state = 1;
      keep_alive_needed = true;
      return HttpAuthDecision::kRetry;
    case 1: {
      const std::optional<NtlmChallenge> challenge =
          NtlmServerChallenge(*LastChallenge(challenges, "NTLM"));
      if (!challenge) {  // nothing to answer: the 401 or 407 stands
        challenges.clear();
        state = 0;
        return HttpAuthDecision::kGiveUp;
      }
      challenge_ = *challenge;
      state = 3;
      return HttpAuthDecision::kRetry;
    }
    case 3:
      challenges.clear();
      state = 0;
      return HttpAuthDecision::kGiveUp;
    default:
      throw EHttpException(server ? "Unexpected AuthNTLMState" : "Unexpected ProxyAuthNTLMState",
                           6);
  }
}

HttpAuthDecision HttpAuthentication::BasicStep(bool server, std::vector<std::string>& challenges) {
  std::uint8_t& state = server ? AuthBasicState : ProxyAuthBasicState;
  // Basic has a single round: a second challenge while at 1 means the credentials were refused.
  switch (state) {
    case 0:
      BasicForServer = server;
      state = 1;
      return HttpAuthDecision::kRetry;
    case 1:
      challenges.clear();
      state = 0;
      return HttpAuthDecision::kGiveUp;
    default:
      throw EHttpException(server ? "Unexpected AuthBasicState" : "Unexpected ProxyAuthBasicState",
                           6);
  }
}

std::string HttpAuthentication::AuthorizationLine(const HttpCredentials& server,
                                                  const HttpCredentials& proxy,
                                                  std::string_view workstation) const {
  // The ForServer flag set by the last step picks whose state byte and credentials apply. The
  // first match gives the only line.
  if (NtlmForServer && AuthNTLMState == 1) {
    return "Authorization: NTLM " + BuildNtlmNegotiate("", "");
  }
  if (NtlmForServer && AuthNTLMState == 3) {
    return "Authorization: NTLM " +
           BuildNtlmAuthenticate("", workstation, server.user, server.password, challenge_);
  }
  if (!NtlmForServer && ProxyAuthNTLMState == 1) {
    return "Proxy-Authorization: NTLM " + BuildNtlmNegotiate("", "");
  }
  if (!NtlmForServer && ProxyAuthNTLMState == 3) {
    return "Proxy-Authorization: NTLM " +
           BuildNtlmAuthenticate("", workstation, proxy.user, proxy.password, challenge_);
  }
  if (BasicForServer && AuthBasicState == 1) {
    return "Authorization: Basic " + Base64Encode(server.user + ":" + server.password);
  }
  if (!BasicForServer && ProxyAuthBasicState == 1) {
    return "Proxy-Authorization: Basic " + Base64Encode(proxy.user + ":" + proxy.password);
  }
  return "";
}

bool HttpAuthentication::SendingNtlmNegotiate() const {
  return (NtlmForServer && AuthNTLMState == 1) || (!NtlmForServer && ProxyAuthNTLMState == 1);
}
