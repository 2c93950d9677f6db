#include "printing/held_jobs.h"

#include <cups/cups.h>

#include <algorithm>
#include <array>
#include <memory>

#include "printing/spooler_request.h"

namespace printing {

std::optional<std::vector<MemberJob>> memberJobs(const std::string& queue) {
  IppPtr request(ippNewRequest(IPP_OP_GET_JOBS));
  addPrinterUri(request.get(), queue);
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  ippAddBoolean(request.get(), IPP_TAG_OPERATION, "my-jobs", 1);
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr,
               "not-completed");
  static const std::array<const char*, 3> wanted = {"job-id", "job-state", "job-state-reasons"};
  ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(wanted.size()), nullptr, wanted.data());

  const auto response = answer(std::move(request));
  if (!response) return std::nullopt;

  std::vector<MemberJob> jobs;
  MemberJob job;
  bool held = false;
  bool waitsForLogin = false;
  const auto finish = [&] {
    if (job.id > 0) {
      job.heldForAuthentication = held && waitsForLogin;
      jobs.push_back(job);
    }
    job = {};
    held = waitsForLogin = false;
  };
  // The jobs follow each other, each a group of attributes, separated by a separator.
  for (ipp_attribute_t* attribute = ippFirstAttribute(response.get()); attribute != nullptr;
       attribute = ippNextAttribute(response.get())) {
    const char* name = ippGetName(attribute);
    if (name == nullptr) {
      finish();
      continue;
    }
    const std::string_view named(name);
    if (named == "job-id" && ippGetValueTag(attribute) == IPP_TAG_INTEGER) {
      job.id = ippGetInteger(attribute, 0);
    } else if (named == "job-state" && ippGetValueTag(attribute) == IPP_TAG_ENUM) {
      held = ippGetInteger(attribute, 0) == IPP_JSTATE_HELD;
    } else if (named == "job-state-reasons") {
      for (int i = 0; i < ippGetCount(attribute); ++i) {
        const char* reason = ippGetString(attribute, i, nullptr);
        if (reason != nullptr && std::string_view(reason) == "cups-held-for-authentication") {
          waitsForLogin = true;
        }
      }
    }
  }
  finish();
  return jobs;
}

std::optional<std::string> deviceUriOf(const std::string& queue) {
  IppPtr request(ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES));
  addPrinterUri(request.get(), queue);
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "device-uri");
  const auto response = answer(std::move(request));
  if (!response) return std::nullopt;
  ipp_attribute_t* device = ippFindAttribute(response.get(), "device-uri", IPP_TAG_URI);
  if (device == nullptr) return std::nullopt;
  const char* uri = ippGetString(device, 0, nullptr);
  if (uri == nullptr) return std::nullopt;
  return std::string(uri);
}

std::string authenticateJob(const std::string& queue, int jobId, std::string_view login,
                            std::string_view password) {
  IppPtr request(ippNewRequest(IPP_OP_CUPS_AUTHENTICATE_JOB));
  addPrinterUri(request.get(), queue);
  ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  // Two values of one attribute, each whole: an option string such as "auth-info=LOGIN,PASSWORD"
  // would split a password at its commas.
  const std::string loginText(login);
  const std::string passwordText(password);
  const std::array<const char*, 2> values = {loginText.c_str(), passwordText.c_str()};
  ippAddStrings(request.get(), IPP_TAG_JOB, IPP_TAG_TEXT, "auth-info",
                static_cast<int>(values.size()), nullptr, values.data());
  const auto response = answer(std::move(request));
  if (response) return {};
  return spoolerReason();
}

}  // namespace printing
