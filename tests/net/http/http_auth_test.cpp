/*
 * Tests HttpAuthentication, which turns a response's status and challenge headers into a decision
 * (retry, give up or nothing) through Decide, then builds the next request's authorization line
 * through AuthorizationLine; the tests call the two in turn, Decide first. Server (401) and proxy
 * (407) exchanges keep separate Basic and NTLM state fields, and the tests read those fields
 * directly. ForgetServer, ForgetFinished and ProxyAccepted reset or settle those fields between
 * requests. The NTLM tests drive the three-message exchange with hand-built challenge messages.
 * The last test checks NtlmServerChallenge, which pulls the eight-byte nonce out of a challenge
 * header value.
 */
#include "net/http/http_auth.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/base64.h"
#include "net/http/http_error.h"
#include "net/ntlm/ntlm_message.h"

namespace {

// kServer answers 401 challenges and kProxy answers 407 ones; kNone is empty, and the first case
// below shows Decide treats it as no credentials.
const HttpCredentials kServer{"alice", "s3cret"};
const HttpCredentials kProxy{"proxy", "pw"};
const HttpCredentials kNone{};

// A challenge message with the given nonce; `damage_target` gives the target name an offset
// far past the message's end, as some servers send it.
std::string ChallengeValue(const std::string& nonce, bool damage_target = false) {
  // The 48 bytes hold the fixed header: signature at 0, message type 2 at byte 8, the target-name
  // field at 12 to 19, flags from 20 and the nonce at 24 to 31.
  std::string message(48, '\0');
  message.replace(0, 8, std::string("NTLMSSP\0", 8));
  message[8] = 2;
  message[20] = 0x01;  // flags: Unicode
  message[21] = static_cast<char>(0x82);
  // Callers pass exactly eight bytes; any other length would resize the message and shift
  // everything after byte 24.
  message.replace(24, 8, nonce);
  if (damage_target) {
    message[12] = 8;  // length 8
    message[14] = 8;
    // Bytes 16 and 17 are the offset in little-endian order, so 0xF0 then 0x7F gives 0x7FF0, far
    // beyond the 48 bytes, and the eight-byte name cannot be read.
    message[16] = static_cast<char>(0xF0);  // offset 0x7FF0
    message[17] = 0x7F;
  }
  return "NTLM " + Base64Encode(message);
}

struct Step {
  int status;
  std::vector<std::string> challenges;
  HttpAuthDecision decision;
  const char* line_prefix;  // the authorization line of the next request starts with this
};

// For each step, calls Decide and then AuthorizationLine with workstation "WS", and checks that
// the line starts with line_prefix. A prefix check alone would accept any line, so an empty prefix
// also demands an empty line. keep_alive is fresh for each step and never checked.
void RunSteps(HttpAuthentication& auth, const std::vector<Step>& steps,
              const HttpCredentials& server, const HttpCredentials& proxy, bool ntlm = true,
              bool basic = true) {
  int i = 0;
  for (Step step : steps) {
    bool keep_alive = false;
    EXPECT_EQ(auth.Decide(step.status, step.challenges, server, proxy, ntlm, basic, keep_alive),
              step.decision)
        << "step " << i;
    const std::string line = auth.AuthorizationLine(server, proxy, "WS");
    EXPECT_EQ(line.substr(0, std::string(step.line_prefix).size()), step.line_prefix)
        << "step " << i << ": " << line;
    if (std::string(step.line_prefix).empty()) {
      EXPECT_EQ(line, "") << "step " << i;
    }
    ++i;
  }
}

TEST(HttpAuthentication, BasicOnceThenSecond401EndsTheRequest) {
  HttpAuthentication auth;
  RunSteps(auth,
           {{401,
             {"Basic realm=\"x\""},
             HttpAuthDecision::kRetry,
             "Authorization: Basic YWxpY2U6czNjcmV0"},
            {401, {"Basic realm=\"x\""}, HttpAuthDecision::kGiveUp, ""}},
           kServer, kNone);
  // The refusal returns the Basic state to 0 rather than leaving it mid-exchange.
  EXPECT_EQ(auth.AuthBasicState, 0);
}

// A relocation to another origin forgets the server's exchange under way: nothing is sent
// there; the proxy's stays.
TEST(HttpAuthentication, ForgetServerLeavesTheProxy) {
  HttpAuthentication auth;
  std::vector<std::string> challenges = {"Basic realm=\"p\""};
  bool keep_alive = false;
  ASSERT_EQ(auth.Decide(407, challenges, kNone, kProxy, true, true, keep_alive),
            HttpAuthDecision::kRetry);
  challenges = {"Basic realm=\"s\""};
  ASSERT_EQ(auth.Decide(401, challenges, kServer, kProxy, true, true, keep_alive),
            HttpAuthDecision::kRetry);
  // ForgetServer clears only the server's Basic state; the proxy's accepted state 2 stays.
  auth.ForgetServer();
  EXPECT_EQ(auth.AuthBasicState, 0);
  EXPECT_EQ(auth.ProxyAuthBasicState, 2);  // accepted by the proxy, still
}

// A proxy's tunnel opened: the credentials it took were accepted, and the requests in the
// tunnel carry no Proxy-Authorization.
TEST(HttpAuthentication, ProxyAcceptedEndsTheProxyLines) {
  // Basic needs one 407 to produce a Proxy-Authorization line, while NTLM needs a second 407
  // carrying the challenge before it sends its authenticate line.
  for (bool ntlm : {false, true}) {
    HttpAuthentication auth;
    bool keep_alive = false;
    std::vector<std::string> challenges = {ntlm ? "NTLM" : "Basic realm=\"p\""};
    ASSERT_EQ(auth.Decide(407, challenges, kNone, kProxy, ntlm, true, keep_alive),
              HttpAuthDecision::kRetry);
    if (ntlm) {
      challenges = {ChallengeValue("12345678")};
      ASSERT_EQ(auth.Decide(407, challenges, kNone, kProxy, true, true, keep_alive),
                HttpAuthDecision::kRetry);
    }
    EXPECT_EQ(auth.AuthorizationLine(kNone, kProxy, "WS").rfind("Proxy-Authorization: ", 0), 0u);
    // ProxyAccepted empties the line and sets the accepted value: 2 for Basic and 4 for NTLM, the
    // same values a 200 sets elsewhere in these tests.
    auth.ProxyAccepted();
    EXPECT_EQ(auth.AuthorizationLine(kNone, kProxy, "WS"), "") << ntlm;
    EXPECT_EQ(ntlm ? auth.ProxyAuthNTLMState : auth.ProxyAuthBasicState, ntlm ? 4 : 2);
  }
}

TEST(HttpAuthentication, BasicAcceptedBecomesAuthenticatedAndIsForgottenOnNewConnection) {
  HttpAuthentication auth;
  RunSteps(auth,
           {{401, {"Basic realm=\"x\""}, HttpAuthDecision::kRetry, "Authorization: Basic "},
            {200, {}, HttpAuthDecision::kNone, ""}},
           kServer, kNone);
  EXPECT_EQ(auth.AuthBasicState, 2);
  // ForgetFinished returns the accepted Basic state from 2 to 0.
  auth.ForgetFinished();
  EXPECT_EQ(auth.AuthBasicState, 0);
}

TEST(HttpAuthentication, NothingWithoutCredentialsChallengeOrWhenSwitchedOff) {
  struct Case {
    int status;
    std::vector<std::string> challenges;
    HttpCredentials server, proxy;
    bool ntlm, basic;
  };
  // Each case lacks one thing Decide needs. It may lack usable credentials for the challenging
  // side (an empty password counts as none), a challenge in a handled scheme, that scheme switched
  // on, or an authentication status at all. The 407 and 401 rows pair the status with the other
  // side's credentials only.
  const Case cases[] = {
      {401, {"Basic realm=x"}, kNone, kNone, true, true},
      {401, {"Basic realm=x"}, {"alice", ""}, kNone, true, true},
      {401, {}, kServer, kNone, true, true},
      {401, {"Digest realm=x"}, kServer, kNone, true, true},
      {401, {"Basic realm=x"}, kServer, kNone, true, false},
      {401, {"NTLM"}, kServer, kNone, false, true},
      {407, {"Basic realm=x"}, kServer, kNone, true, true},  // server credentials only
      {401, {"Basic realm=x"}, kNone, kProxy, true, true},   // proxy credentials only
      {200, {"Basic realm=x"}, kServer, kProxy, true, true},
  };
  for (Case c : cases) {
    HttpAuthentication auth;
    // keep_alive starts true, so the check below shows Decide writes false on kNone instead of
    // leaving the caller's value.
    bool keep_alive = true;
    EXPECT_EQ(auth.Decide(c.status, c.challenges, c.server, c.proxy, c.ntlm, c.basic, keep_alive),
              HttpAuthDecision::kNone)
        << c.status;
    EXPECT_FALSE(keep_alive);
    EXPECT_EQ(auth.AuthorizationLine(c.server, c.proxy, "WS"), "");
  }
}

TEST(HttpAuthentication, ProxyBasicThenServerBasic) {
  HttpAuthentication auth;
  RunSteps(auth,
           {{407,
             {"Basic realm=\"proxy\""},
             HttpAuthDecision::kRetry,
             "Proxy-Authorization: Basic cHJveHk6cHc="},
            {401, {"Basic realm=\"srv\""}, HttpAuthDecision::kRetry, "Authorization: Basic "},
            {200, {}, HttpAuthDecision::kNone, ""}},
           kServer, kProxy);
  EXPECT_EQ(auth.ProxyAuthBasicState, 2);
  EXPECT_EQ(auth.AuthBasicState, 2);
  // A later 407 after the proxy had accepted: start again.
  std::vector<std::string> challenges{"Basic realm=\"proxy\""};
  bool keep_alive;
  // A 407 after both sides were accepted restarts the proxy exchange at state 1, its first step,
  // and drops the server's accepted state to 0.
  EXPECT_EQ(auth.Decide(407, challenges, kServer, kProxy, true, true, keep_alive),
            HttpAuthDecision::kRetry);
  EXPECT_EQ(auth.AuthBasicState, 0);
  EXPECT_EQ(auth.ProxyAuthBasicState, 1);
}

TEST(HttpAuthentication, NtlmThreeMessages) {
  HttpAuthentication auth;
  // Both schemes are offered and enabled; the negotiate line below shows NTLM is chosen.
  std::vector<std::string> challenges{"NTLM", "Basic realm=x"};
  bool keep_alive = false;
  ASSERT_EQ(auth.Decide(401, challenges, kServer, kNone, true, true, keep_alive),
            HttpAuthDecision::kRetry);
  // The three NTLM messages must share one connection, so Decide asks for it to be kept alive.
  EXPECT_TRUE(keep_alive);
  EXPECT_TRUE(auth.SendingNtlmNegotiate());
  // The first message must equal BuildNtlmNegotiate called with two empty strings.
  EXPECT_EQ(auth.AuthorizationLine(kServer, kNone, "WS"),
            "Authorization: NTLM " + BuildNtlmNegotiate("", ""));

  const std::string nonce = "\x01\x23\x45\x67\x89\xab\xcd\xef";
  challenges = {ChallengeValue(nonce)};
  ASSERT_EQ(auth.Decide(401, challenges, kServer, kNone, true, true, keep_alive),
            HttpAuthDecision::kRetry);
  EXPECT_FALSE(auth.SendingNtlmNegotiate());
  // The expected nonce is copied from the same eight bytes. The authenticate line must match one
  // built with the "WS" that AuthorizationLine received and with kServer's credentials, which
  // shows the nonce was read from the challenge.
  NtlmChallenge expected;
  std::copy(nonce.begin(), nonce.end(), expected.begin());
  EXPECT_EQ(auth.AuthorizationLine(kServer, kNone, "WS"),
            "Authorization: NTLM " + BuildNtlmAuthenticate("", "WS", "alice", "s3cret", expected));

  challenges.clear();
  EXPECT_EQ(auth.Decide(200, challenges, kServer, kNone, true, true, keep_alive),
            HttpAuthDecision::kNone);
  // After the 200 the NTLM state is 4, the accepted value, and no line follows.
  EXPECT_EQ(auth.AuthNTLMState, 4);
  EXPECT_EQ(auth.AuthorizationLine(kServer, kNone, "WS"), "");
}

TEST(HttpAuthentication, NtlmRefusedEndsWithThe401) {
  HttpAuthentication auth;
  RunSteps(auth,
           {{401, {"NTLM"}, HttpAuthDecision::kRetry, "Authorization: NTLM "},
            {401, {ChallengeValue("abcdefgh")}, HttpAuthDecision::kRetry, "Authorization: NTLM "},
            {401, {"NTLM"}, HttpAuthDecision::kGiveUp, ""}},
           kServer, kNone);
  EXPECT_EQ(auth.AuthNTLMState, 0);
}

TEST(HttpAuthentication, ProxyNtlmSurvivesDamagedTargetName) {
  // substr(5) drops "NTLM ". ParseNtlmChallenge rejects the damaged message, yet Decide below
  // still retries with an authenticate line, and NtlmServerChallenge in the last test accepts the
  // same message.
  ASSERT_FALSE(ParseNtlmChallenge(ChallengeValue("abcdefgh", true).substr(5)).Valid);
  HttpAuthentication auth;
  RunSteps(
      auth,
      {{407, {"NTLM", "Basic realm=p"}, HttpAuthDecision::kRetry, "Proxy-Authorization: NTLM "},
       {407,
        {ChallengeValue("abcdefgh", true)},
        HttpAuthDecision::kRetry,
        "Proxy-Authorization: NTLM "},
       {200, {}, HttpAuthDecision::kNone, ""}},
      kServer, kProxy);
  EXPECT_EQ(auth.ProxyAuthNTLMState, 4);
  auth.ForgetFinished();
  EXPECT_EQ(auth.ProxyAuthNTLMState, 0);
}

TEST(HttpAuthentication, UnreadableNtlmChallengeEndsTheRequest) {
  // The first value is not base64 and the second has nothing after the scheme; with each, Decide
  // gives up and no line is built.
  for (const char* challenge : {"NTLM !!!", "NTLM " /* empty */, "NTLM TlRMTVNTUAABAAAA"}) {
    HttpAuthentication auth;
    RunSteps(auth,
             {{401, {"NTLM"}, HttpAuthDecision::kRetry, "Authorization: NTLM "},
              {401, {challenge}, HttpAuthDecision::kGiveUp, ""}},
             kServer, kNone);
  }
}

TEST(HttpAuthentication, StateOutOfRangeRaisesCode6) {
  const std::pair<std::uint8_t HttpAuthentication::*, const char*> cases[] = {
      {&HttpAuthentication::AuthNTLMState, "Unexpected AuthNTLMState"},
      {&HttpAuthentication::AuthBasicState, "Unexpected AuthBasicState"},
  };
  for (const auto& [member, text] : cases) {
    HttpAuthentication auth;
    // The comparison adds 0 or 1, so the NTLM state gets 2 and the Basic state gets 3. ntlm is
    // enabled only in the NTLM case, so the Basic case takes the Basic path.
    auth.*member = 2 + (member == &HttpAuthentication::AuthBasicState);
    std::vector<std::string> challenges{"NTLM", "Basic realm=x"};
    bool keep_alive;
    try {
      auth.Decide(401, challenges, kServer, kNone, member == &HttpAuthentication::AuthNTLMState,
                  true, keep_alive);
      // Reached only if Decide returns instead of throwing.
      ADD_FAILURE() << text;
    } catch (const EHttpException& e) {
      EXPECT_STREQ(e.what(), text);
      EXPECT_EQ(e.ErrorCode(), 6);
    }
  }
}

TEST(NtlmServerChallenge, FixedPartOnly) {
  // The unreadable target name does not stop NtlmServerChallenge: it still returns the nonce bytes
  // from offsets 24 to 31.
  const auto nonce = NtlmServerChallenge(ChallengeValue("ABCDEFGH", true));
  ASSERT_TRUE(nonce);
  EXPECT_EQ(std::string(nonce->begin(), nonce->end()), "ABCDEFGH");
  // This builds a well-formed header of type 1 rather than 2. The value list checks four
  // rejections: no payload, a payload that is not base64, this type-1 message, and 31 bytes, one
  // short of the 32 needed to reach the nonce's last byte.
  std::string type1(32, '\0');
  type1.replace(0, 8, std::string("NTLMSSP\0", 8));
  type1[8] = 1;
  for (const std::string& value :
       {std::string("NTLM"), std::string("NTLM x"), "NTLM " + Base64Encode(type1),
        "NTLM " + Base64Encode(std::string(31, 'N'))}) {
    EXPECT_FALSE(NtlmServerChallenge(value)) << value;
  }
}

}  // namespace
