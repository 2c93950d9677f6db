# Third-party libraries, all from Debian's packages (see scripts/install-deps).
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBCURL REQUIRED IMPORTED_TARGET libcurl>=7.85)
find_package(nlohmann_json 3.11 REQUIRED)
pkg_check_modules(CPPHTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(OpenSSL REQUIRED)
find_package(Threads REQUIRED)
# The local spooler's client library (Debian's libcups2-dev ships no pkg-config file).
find_package(Cups 2.4 REQUIRED)
if(BRELM_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
