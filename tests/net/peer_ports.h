// The ports of the network tests' peers. No peer has a fixed port: each gets its ports when
// its fixture starts it (tests/net/http/peers/peers.py), so that the tests of several checkouts
// can run on one machine at once, and writes them to <QUORVEL_PEER_DIR>/<peer>/ports as
// "name port" lines ("port" for a peer with a single one).
#pragma once

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

// The port `name` of `peer`, as text. Raises std::runtime_error naming what is missing (the
// variable, the file or the name): a test aimed at a port that is not known must fail saying
// so, not try port 0 or whoever happens to listen somewhere.
inline std::string PeerPort(const std::string& peer, const std::string& name = "port") {
  const char* dir = std::getenv("QUORVEL_PEER_DIR");
  if (dir == nullptr || *dir == '\0') {
    throw std::runtime_error(
        "QUORVEL_PEER_DIR is not set: run the test through CTest, whose "
        "fixtures start the peers");
  }
  const std::string path = std::string(dir) + "/" + peer + "/ports";
  std::ifstream file(path);
  if (!file) throw std::runtime_error("no " + path + ": is the peer " + peer + " started?");
  std::string key, port;
  while (file >> key >> port) {
    if (key == name) return port;
  }
  throw std::runtime_error(path + " names no port \"" + name + "\"");
}
