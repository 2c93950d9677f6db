// The libcurl transport loaded from its module (backends/http_curl_module.h) on first use: at
// prepare() or at the first send, whichever comes first. A module that cannot be loaded, or that
// cannot make the transport, makes every send a failed transport; the load is tried once.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/http_curl.h"
#include "backends/http_curl_module.h"
#include "platform/http_transport.h"

namespace backends {

class LoadedHttpTransport final : public platform::HttpTransport {
 public:
  LoadedHttpTransport(std::filesystem::path module, CurlHttpTransport::Options options);
  ~LoadedHttpTransport() override;

  void prepare() override;
  std::optional<std::string> send(const platform::HttpRequest& request) override;

  // Checks the service as asked through the module (BackendsCheckCurlService), loading it first
  // if need be: its status (0 answered and trusted, 1 not) and its report in `report`; 1 and why
  // in `report` when the module cannot be loaded (as JSON when JSON was asked for).
  int checkService(const ServiceCheckRequest& request, std::string& report);

  // Each certificate of the PEM text, read through the module, loading it first if need be;
  // nothing when the module cannot be loaded (loadError() says why).
  std::optional<std::vector<CertificateFacts>> describeCertificates(const std::string& pem);

  // Why the load failed, once it has; empty while it has not.
  const std::string& loadError() const { return loadError_; }

 private:
  std::filesystem::path module_;
  CurlHttpTransport::Options options_;
  bool tried_ = false;
  void* handle_ = nullptr;
  std::unique_ptr<platform::HttpTransport> transport_;
  std::string loadError_;
};

}  // namespace backends
