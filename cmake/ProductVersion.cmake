# The product's version, from project(), for every program's --version.
set(BRELM_VERSION_DIR "${PROJECT_BINARY_DIR}/generated")
configure_file("${CMAKE_CURRENT_LIST_DIR}/product_version.h.in"
               "${BRELM_VERSION_DIR}/product_version/product_version.h" @ONLY)

add_library(product_version INTERFACE)
target_include_directories(product_version INTERFACE "${BRELM_VERSION_DIR}")
