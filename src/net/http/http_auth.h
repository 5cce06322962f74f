// The client's answers to authentication challenges (Basic and NTLM, for the server and for
// the proxy) as a state machine: the client reports each final answer, this decides whether
// the request runs again with credentials, and gives the header line to send with it.
// Credentials are only ever sent in answer to a challenge.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/ntlm/ntlm_response.h"

struct HttpCredentials {
  std::string user;
  std::string password;
  bool Complete() const { return !user.empty() && !password.empty(); }
};

// What to do with a finished answer.
enum class HttpAuthDecision {
  kNone,    // no exchange started: the request is done
  kRetry,   // run the request again (same steps, credentials in the header)
  kGiveUp,  // the credentials were refused: the request is done with the 401 or 407
};

class HttpAuthentication {
 public:
  // State bytes: NTLM 0 none, 1 negotiate sent, 3 authenticate sent, 4 authenticated;
  // Basic 0 none, 1 credentials sent, 2 authenticated.
  std::uint8_t AuthNTLMState = 0;
  std::uint8_t ProxyAuthNTLMState = 0;
  std::uint8_t AuthBasicState = 0;
  std::uint8_t ProxyAuthBasicState = 0;
  bool NtlmForServer = true;   // the NTLM exchange under way concerns the server
  bool BasicForServer = true;  // the Basic exchange under way concerns the server

  // A new connection: finished exchanges are forgotten (a finished proxy exchange takes the
  // server's with it).
  void ForgetFinished();

  // The server's exchanges are forgotten (the request goes to another origin now).
  void ForgetServer() { AuthNTLMState = AuthBasicState = 0; }

  // The proxy opened a tunnel: credentials sent to it were accepted, and none go further.
  void ProxyAccepted() {
    if (ProxyAuthBasicState == 1) ProxyAuthBasicState = 2;
    if (ProxyAuthNTLMState == 3) ProxyAuthNTLMState = 4;
  }

  // Forgets everything, as at construction.
  void Reset() { *this = HttpAuthentication(); }

  // Decides on a final answer with `status` and the challenge values of its WWW-Authenticate
  // and Proxy-Authenticate headers. NTLM is tried before Basic (each only when enabled); the
  // last challenge of a scheme counts. A challenge whose scheme is answered a second time gives
  // kGiveUp and empties `challenges`. An NTLM challenge message that cannot be read gives
  // kGiveUp as well. `keep_alive_needed` is set when NTLM starts: its messages must travel on
  // one connection. Raises EHttpException (code 6) for a state byte out of its range.
  HttpAuthDecision Decide(int status, std::vector<std::string>& challenges,
                          const HttpCredentials& server, const HttpCredentials& proxy,
                          bool ntlm_enabled, bool basic_enabled, bool& keep_alive_needed);

  // The one authorization header line for the next request, "" when none applies.
  // `workstation` names this machine in the NTLM authenticate message.
  std::string AuthorizationLine(const HttpCredentials& server, const HttpCredentials& proxy,
                                std::string_view workstation) const;

  // True while an NTLM negotiate message is the request's authorization: a POST or PUT then
  // says "Content-Length: 0" and sends no body.
  bool SendingNtlmNegotiate() const;

 private:
  HttpAuthDecision NtlmStep(bool server, std::vector<std::string>& challenges,
                            bool& keep_alive_needed);
  HttpAuthDecision BasicStep(bool server, std::vector<std::string>& challenges);

  NtlmChallenge challenge_{};
};

// The 8-byte server challenge of an NTLM challenge header value ("NTLM " + Base64), read from
// the fixed part of the message only, so a message with a damaged target name or target
// information still yields it. nullopt unless the value is Base64 of at least 32 bytes with the
// NTLMSSP signature and message type 2.
std::optional<NtlmChallenge> NtlmServerChallenge(std::string_view header_value);
