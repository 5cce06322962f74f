#include "net/http/request_plan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

HttpTarget Previous() {
  HttpTarget t;
  t.protocol = "http";
  t.host = "old.example";
  t.port = "8080";
  t.path = "/a/b/page.htm";
  return t;
}

TEST(PlanHttpRequest, TargetAndConnection) {
  struct Case {
    const char* url;
    const char* proxy;
    const char* proxy_port;
    const char* host;
    const char* path;
    const char* connect_host;
    const char* connect_port;
    const char* doc_name;
  };
  const Case cases[] = {
      {"http://h/x/f.bin", "", "80", "h", "/x/f.bin", "h", "80", "f.bin"},
      {"http://h:81/", "", "80", "h", "/", "h", "81", "document.htm"},
      {"http://h", "", "80", "h", "/", "h", "80", "document.htm"},
      {"https://h/s", "", "80", "h", "/s", "h", "443", "s"},
      {"http://h/x", "proxy.local", "3128", "h", "/x", "proxy.local", "3128", "x"},
      {"http://h/x", "proxy.local:8000", "3128", "h", "/x", "proxy.local", "8000", "x"},
      {"http://h/x", "http://proxy.local:8001/", "3128", "h", "/x", "proxy.local", "8001", "x"},
      // relative URLs keep the previous server
      {"./c.htm", "", "80", "old.example", "/a/b/c.htm", "old.example", "8080", "c.htm"},
      {"../c.htm", "", "80", "old.example", "/a/c.htm", "old.example", "8080", "c.htm"},
      // through a proxy they resolve against "/"
      {"./c.htm", "p", "3128", "old.example", "/c.htm", "p", "3128", "c.htm"},
  };
  for (const Case& k : cases) {
    const HttpRequestPlan plan = PlanHttpRequest(k.url, Previous(), k.proxy, k.proxy_port);
    EXPECT_EQ(plan.via_proxy, *k.proxy != '\0') << k.url;
    EXPECT_EQ(plan.target.host, k.host) << k.url;
    EXPECT_EQ(plan.target.path, k.path) << k.url;
    EXPECT_EQ(plan.connect_host, k.connect_host) << k.url << " " << k.proxy;
    EXPECT_EQ(plan.connect_port, k.connect_port) << k.url << " " << k.proxy;
    EXPECT_EQ(plan.doc_name, k.doc_name) << k.url;
  }
  const HttpRequestPlan relative = PlanHttpRequest("./c.htm", Previous(), "", "80");
  EXPECT_EQ(relative.target.protocol, "http");
  EXPECT_EQ(relative.target.port, "8080");
  const HttpRequestPlan with_user = PlanHttpRequest("http://u:p@h/", Previous(), "", "80");
  EXPECT_EQ(with_user.target.user, "u");
  EXPECT_EQ(with_user.target.password, "p");
  EXPECT_EQ(with_user.connect_host, "h");
}

TEST(CanReuseConnection, SamePlaceAndSchemeOnly) {
  const HttpRequestPlan plan = PlanHttpRequest("http://h:81/x", Previous(), "", "80");
  const HttpConnectionKey key = ConnectionKeyOf(plan);
  EXPECT_EQ(key, (HttpConnectionKey{"h", "81", "http"}));
  EXPECT_TRUE(CanReuseConnection(true, key, plan, true));
  EXPECT_FALSE(CanReuseConnection(false, key, plan, true));  // closed
  EXPECT_FALSE(CanReuseConnection(true, key, plan, false));  // other SOCKS settings
  for (const HttpConnectionKey& other :
       {HttpConnectionKey{"g", "81", "http"}, HttpConnectionKey{"h", "80", "http"},
        HttpConnectionKey{"h", "81", "https"}}) {
    EXPECT_FALSE(CanReuseConnection(true, other, plan, true)) << other.host << other.port;
  }
  // Every request through one proxy goes to the same place.
  const HttpRequestPlan a = PlanHttpRequest("http://a/", Previous(), "p", "3128");
  const HttpRequestPlan b = PlanHttpRequest("http://b/", Previous(), "p", "3128");
  EXPECT_TRUE(CanReuseConnection(true, ConnectionKeyOf(a), b, true));
  // But a tunnel through it leads to its one server.
  const HttpRequestPlan sa = PlanHttpRequest("https://a/", Previous(), "p", "3128");
  const HttpRequestPlan sa2 = PlanHttpRequest("https://a:443/x", Previous(), "p", "3128");
  const HttpRequestPlan sb = PlanHttpRequest("https://b/", Previous(), "p", "3128");
  EXPECT_TRUE(CanReuseConnection(true, ConnectionKeyOf(sa), sa2, true));
  EXPECT_FALSE(CanReuseConnection(true, ConnectionKeyOf(sa), sb, true));
  EXPECT_FALSE(CanReuseConnection(true, ConnectionKeyOf(a), sa, true));
}

}  // namespace
