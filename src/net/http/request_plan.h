// Where a new request goes, decided from the URL, the proxy settings and the previous request:
// the server and path, whether the request goes through the HTTP proxy, the host and port the
// connection is made to, and whether a connection kept alive can carry it. No I/O: the client
// applies the plan.
#pragma once

#include <string>
#include <string_view>

#include "net/http/http_target.h"

struct HttpRequestPlan {
  HttpTarget target;         // the document's server and path (the URL's credentials included)
  bool via_proxy = false;    // the request goes to the HTTP proxy
  std::string connect_host;  // where the connection is made: the server, or the proxy
  std::string connect_port;
  std::string doc_name;  // proposed from the path
};

// `url` is the request's URL; "./x" and "../x" keep the previous target's scheme, host and
// port and resolve against its path (against "/" through a proxy). `proxy` is the HTTP
// proxy's host or URL, "" for a direct connection; `proxy_port` its port when `proxy` names
// none.
HttpRequestPlan PlanHttpRequest(std::string_view url, const HttpTarget& previous,
                                std::string_view proxy, std::string_view proxy_port);

// The origin credentials belong to: scheme ("http" when none), host in lower case and port
// (the scheme's default when none), as "scheme://host:port".
std::string OriginOf(const HttpTarget& target);

// What tells one connection from another for reuse: where it goes and the scheme it serves.
struct HttpConnectionKey {
  std::string host, port, protocol;
  bool operator==(const HttpConnectionKey&) const = default;
};

HttpConnectionKey ConnectionKeyOf(const HttpRequestPlan& plan);

// A connection kept alive carries the next request when it is still open and goes to the same
// place for the same scheme (`same_socks` says whether the SOCKS settings are unchanged).
bool CanReuseConnection(bool open, const HttpConnectionKey& open_key, const HttpRequestPlan& plan,
                        bool same_socks);
