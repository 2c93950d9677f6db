// The stand-in member service of the end-to-end tests: brelm-dev-service with the build's
// development certificates, the demo accounts and the build's token multiplier, stopped when the
// test is done with it. Built into each end-to-end test (brelm_end_to_end_test), which gives it
// the paths of the program and its files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "testing/child_process.h"

namespace testing_support {

// The port of the endpoint the tests' bundle was built for (testEndpointPort in a dev build).
int endpointPort();

// The token multiplier the tests' bundle and the service are built with.
std::int64_t builtTokenMultiplier();

class DevService {
 public:
  // On `port`, by default the tests' endpoint's; 0 takes any free port.
  explicit DevService(int port = endpointPort());
  // With a certificate and key of the test's own (PEM files) in place of the build's, and a token
  // multiplier other than the build's when given.
  DevService(int port, const std::string& certificateFile, const std::string& keyFile,
             std::optional<std::int64_t> tokenMultiplier = std::nullopt);
  ~DevService();
  DevService(const DevService&) = delete;
  DevService& operator=(const DevService&) = delete;

  bool listening() const { return port_ != 0; }
  // The port it listens on; 0 when it did not start, and failure() says why.
  int port() const { return port_; }
  const std::string& failure() const { return failure_; }

 private:
  ChildProcess process_;
  int port_ = 0;
  std::string failure_;
};

}  // namespace testing_support
