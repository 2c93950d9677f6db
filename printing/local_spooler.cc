#include "printing/local_spooler.h"

#include <cups/cups.h>

#include <thread>

namespace printing {
namespace {

struct IppDeleter {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDeleter>;

std::string queueUri(std::string_view name) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%s", std::string(name).c_str());
  return uri;
}

Ipp requestFor(ipp_op_t operation, std::string_view name) {
  Ipp request(ippNewRequest(operation));
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
               queueUri(name).c_str());
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  return request;
}

SpoolerError lastError(std::string_view what) {
  return SpoolerError{std::string(what) + ": " + cupsLastErrorString()};
}

bool succeeded() { return cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE; }

}  // namespace

struct LocalSpooler::Connection {
  http_t* http = nullptr;
  ~Connection() {
    if (http) httpClose(http);
  }
};

LocalSpooler::LocalSpooler(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}
LocalSpooler::LocalSpooler(LocalSpooler&&) noexcept = default;
LocalSpooler& LocalSpooler::operator=(LocalSpooler&&) noexcept = default;
LocalSpooler::~LocalSpooler() = default;

std::string LocalSpooler::address() {
  const std::string server = cupsServer();
  if (!server.empty() && server.front() == '/') return server;
  return server + ":" + std::to_string(ippPort());
}

std::variant<LocalSpooler, SpoolerError> LocalSpooler::connect(std::chrono::milliseconds timeout) {
  auto connection = std::make_unique<Connection>();
  connection->http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                  static_cast<int>(timeout.count()), nullptr);
  if (!connection->http) {
    return SpoolerError{"the spooler at " + address() +
                        " cannot be reached: " + cupsLastErrorString()};
  }
  return LocalSpooler(std::move(connection));
}

std::variant<LocalQueue, QueueAbsent, SpoolerError> LocalSpooler::find(std::string_view name) {
  Ipp request = requestFor(IPP_OP_GET_PRINTER_ATTRIBUTES, name);
  static const char* const kWanted[] = {"device-uri", "printer-make-and-model",
                                        "auth-info-required", "printer-is-shared"};
  ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                std::size(kWanted), nullptr, kWanted);
  Ipp response(cupsDoRequest(connection_->http, request.release(), "/"));
  if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) return QueueAbsent{};
  if (!response || !succeeded())
    return lastError("the queue \"" + std::string(name) + "\" could not be read");
  LocalQueue queue;
  if (auto* attribute = ippFindAttribute(response.get(), "device-uri", IPP_TAG_URI)) {
    queue.deviceUri = ippGetString(attribute, 0, nullptr);
  }
  if (auto* attribute = ippFindAttribute(response.get(), "printer-make-and-model", IPP_TAG_TEXT)) {
    queue.makeAndModel = ippGetString(attribute, 0, nullptr);
  }
  if (auto* attribute = ippFindAttribute(response.get(), "auth-info-required", IPP_TAG_KEYWORD)) {
    for (int i = 0; i < ippGetCount(attribute); ++i) {
      queue.authInfoRequired.emplace_back(ippGetString(attribute, i, nullptr));
    }
  }
  if (auto* attribute = ippFindAttribute(response.get(), "printer-is-shared", IPP_TAG_BOOLEAN)) {
    queue.shared = ippGetBoolean(attribute, 0);
  }
  return queue;
}

std::optional<SpoolerError> LocalSpooler::addOrModify(std::string_view name,
                                                      std::string_view deviceUri) {
  Ipp request = requestFor(IPP_OP_CUPS_ADD_MODIFY_PRINTER, name);
  ipp_t* ipp = request.get();
  ippAddString(ipp, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr,
               std::string(deviceUri).c_str());
  ippAddString(ipp, IPP_TAG_PRINTER, IPP_TAG_NAME, "ppd-name", nullptr, "everywhere");
  static const char* const kAuthInfo[] = {"username", "password"};
  ippAddStrings(ipp, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "auth-info-required", std::size(kAuthInfo),
                nullptr, kAuthInfo);
  ippAddBoolean(ipp, IPP_TAG_PRINTER, "printer-is-shared", 0);
  ippAddBoolean(ipp, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
  ippAddInteger(ipp, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
  Ipp response(cupsDoRequest(connection_->http, request.release(), "/admin/"));
  if (!succeeded()) return lastError("the queue \"" + std::string(name) + "\" could not be set up");
  return std::nullopt;
}

bool LocalSpooler::awaitDriver(std::string_view name, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (true) {
    auto found = find(name);
    if (auto* queue = std::get_if<LocalQueue>(&found);
        queue && !queue->makeAndModel.empty() && queue->makeAndModel != kRawQueueModel) {
      return true;
    }
    if (!std::holds_alternative<LocalQueue>(found) || std::chrono::steady_clock::now() >= end) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

std::optional<SpoolerError> LocalSpooler::remove(std::string_view name) {
  Ipp request = requestFor(IPP_OP_CUPS_DELETE_PRINTER, name);
  Ipp response(cupsDoRequest(connection_->http, request.release(), "/admin/"));
  if (!succeeded() && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
    return lastError("the queue \"" + std::string(name) + "\" could not be removed");
  }
  return std::nullopt;
}

bool isSetUpFor(const LocalQueue& queue, std::string_view deviceUri) {
  return queue.deviceUri == deviceUri && !queue.shared &&
         queue.authInfoRequired == std::vector<std::string>{"username", "password"} &&
         !queue.makeAndModel.empty() && queue.makeAndModel != kRawQueueModel;
}

}  // namespace printing
