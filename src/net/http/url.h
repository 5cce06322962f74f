// Splitting URLs into the parts the HTTP client connects with, and a substring position helper.
#pragma once

#include <string>
#include <string_view>

// Splits `url` into Proto, User, Pass, Host, Port and Path. `Path` is in-out: on entry it holds
// the path the URL may be relative to; every output is emptied first.
// - "./x" and "../x" resolve against the folder of the entry Path (each "../" climbs one
//   level, never above "/"); only Path is set.
// - "scheme://" sets Proto to the scheme in lower case when it holds only a-z, 0-9, "+", "-"
//   and "."; any other "://" is not a separator and gives Proto "http".
// - "/path" and "http:path" give Proto "http" and a Path; "//host/path" names a host (Proto
//   "http"); "mailto:user@host" gives Proto "mailto".
// - Path runs from the first "/" or "?" of what follows the scheme, query included. The
//   authority before it splits at its last "@" and at a ":" after that "@" into
//   user[:pass]@host[:port].
// No default port, no percent decoding, no check of the host's form.
void ParseURL(std::string_view url, std::string& Proto, std::string& User, std::string& Pass,
              std::string& Host, std::string& Port, std::string& Path);

// 1-based position of an occurrence of `sub` in `s`, 0 when there is none: for count -1 the
// last occurrence; for count n > 0 the n-th from the start, each search going on after the
// end of the previous hit (hits do not overlap). An empty `sub` and any other count give 0.
int PosN(std::string_view sub, std::string_view s, int count);
