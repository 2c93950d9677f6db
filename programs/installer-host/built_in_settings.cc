/*
 * Copies the build's constants into one BuiltInSettings, then fills in the description of the
 * trusted certificates, the one value that has to be worked out at run time through the transport
 * module.
 */
#include "programs/installer-host/built_in_settings.h"

#include <string>

#include "backends/loaded_http_transport.h"
#include "build_settings/build_settings.h"
#include "printing/organisation_queues.h"
#include "product_version/product_version.h"

namespace installer_host {

BuiltInSettings builtInSettings(const std::filesystem::path& transportModule) {
  BuiltInSettings settings{
      .version = product_version::version,
      .endpointUrl = build_settings::authEndpointUrl,
      .helpPageUrl = build_settings::helpPageUrl,
      .printServerAddress = build_settings::printServerAddress,
      .printServerPort = build_settings::printServerPort,
      .queues = printing::organisationQueues(),
      .authorityPem = build_settings::authCaPem,
      .authorities = std::string(),
  };
  // Without a PEM the module is not loaded at all, and authorities stays empty.
  if (!settings.authorityPem.empty()) {
    backends::LoadedHttpTransport transport(transportModule, {});
    if (auto certificates = transport.describeCertificates(std::string(settings.authorityPem))) {
      settings.authorities = std::move(*certificates);
    } else {
      // The reason for the failure takes the place of the description, so a failed reading still
      // returns the other settings.
      settings.authorities = transport.loadError();
    }
  }
  return settings;
}

}  // namespace installer_host
