// The entry points of the transport's module: the only symbols it exports.

#include "backends/http_curl_module.h"

#include <chrono>
#include <type_traits>

#include "backends/connection_check_report.h"

// Null options and a constructor that throws give the caller the same null pointer, so the reason
// for a failure does not come through this entry.
extern "C" __attribute__((visibility("default"))) platform::HttpTransport*
BackendsCreateCurlTransport(const backends::CurlHttpTransport::Options* options) {
  if (options == nullptr) return nullptr;
  try {
    return new backends::CurlHttpTransport(*options);
  } catch (...) {
    return nullptr;  // nothing may cross into the caller
  }
}

extern "C" __attribute__((visibility("default"))) int BackendsCheckCurlService(
    const backends::CurlHttpTransport::Options* options,
    const backends::ServiceCheckRequest* request, std::string* report) {
  // An extern "C" symbol carries no parameter types, so a caller that looks it up by name relies
  // on the header's function type. This stops the build when the two drift apart.
  static_assert(
      std::is_same_v<decltype(&BackendsCheckCurlService), BackendsCheckCurlServiceFunction>);
  if (options == nullptr || request == nullptr || report == nullptr) return 1;
  try {
    backends::CurlHttpTransport transport(*options);
    const auto check = transport.checkConnection(request->url);
    backends::ProbeResult probe{.asked = static_cast<bool>(request->probe)};
    // The probe sends a real request, so it runs only after the check has trusted the endpoint.
    // When it is skipped, asked stays true and answer stays unset, which the report functions
    // receive as they are.
    if (probe.asked && check.trusted) probe.answer = request->probe();
    const auto now = std::chrono::system_clock::now();
    *report = request->json ? backends::connectionCheckJson(request->url, check, probe, now)
                            : backends::connectionCheckReport(request->url, check, probe, now);
    // The probe's answer does not enter the result: a trusted endpoint gives 0 whatever the probe
    // answered.
    return check.trusted ? 0 : 1;
  } catch (const std::exception& failure) {
    *report = std::string("The service cannot be checked: ") + failure.what() + "\n";
    return 1;
  }
}

extern "C" __attribute__((visibility("default"))) void BackendsDescribeCertificates(
    const std::string* pem, std::vector<backends::CertificateFacts>* certificates) {
  static_assert(std::is_same_v<decltype(&BackendsDescribeCertificates),
                               BackendsDescribeCertificatesFunction>);
  if (pem == nullptr || certificates == nullptr) return;
  try {
    *certificates = backends::certificatesInPem(*pem);
  } catch (...) {
    certificates->clear();  // nothing may cross into the caller
  }
}
