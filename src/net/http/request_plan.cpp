/*
 * Builds an HttpRequestPlan from a URL, the previous target and the proxy settings, and derives
 * from it the key that decides whether an open connection can be reused. PlanHttpRequest fills the
 * target through ParseHttpTarget and picks the host and port to connect to. ConnectionKeyOf and
 * CanReuseConnection then compare a plan against a connection that is kept alive.
 */
#include "net/http/request_plan.h"

#include "base/ascii_case.h"

HttpRequestPlan PlanHttpRequest(std::string_view url, const HttpTarget& previous,
                                std::string_view proxy, std::string_view proxy_port) {
  HttpRequestPlan plan;
  plan.via_proxy = !proxy.empty();
  const bool relative = url.substr(0, 2) == "./" || url.substr(0, 3) == "../";
  plan.target = ParseHttpTarget(url, plan.via_proxy ? std::string_view("/") : previous.path);
  // ParseURL sets only the path for "./" and "../", so the scheme, host and port come from the
  // previous target.
  if (relative) {  // same server as before
    plan.target.protocol = previous.protocol;
    plan.target.host = previous.host;
    plan.target.port = previous.port;
  }
  if (plan.via_proxy) {
    const HttpTarget proxy_target = ParseHttpTarget(proxy, "/");
    plan.connect_host = proxy_target.host;
    plan.connect_port = proxy_target.port.empty() ? std::string(proxy_port) : proxy_target.port;
  } else {
    plan.connect_host = plan.target.host;
    plan.connect_port = ServerPort(plan.target, false);
  }
  plan.doc_name = DocNameFromPath(plan.target.path);
  return plan;
}

HttpConnectionKey ConnectionKeyOf(const HttpRequestPlan& plan) {
  HttpConnectionKey key{plan.connect_host, plan.connect_port, plan.target.protocol};
  // A proxy's tunnel leads to one server only.
  if (plan.via_proxy && plan.target.protocol == "https") {
    key.protocol += "://" + plan.target.host + ":" + ServerPort(plan.target, true);
  }
  return key;
}

bool CanReuseConnection(bool open, const HttpConnectionKey& open_key, const HttpRequestPlan& plan,
                        bool same_socks) {
  return open && same_socks && open_key == ConnectionKeyOf(plan);
}

std::string OriginOf(const HttpTarget& target) {
  const std::string scheme = target.protocol.empty() ? "http" : target.protocol;
  std::string port = target.port;
  if (port.empty()) port = scheme == "https" ? "443" : "80";
  return scheme + "://" + AsciiLowerCase(target.host) + ":" + port;
}
