# The host's sources whose texts are translated: host/app, host/terminal, host/desktop and
# programs/installer-host, tests left out. Sets brelm_host_sources (paths relative to SOURCE_DIR).
file(GLOB brelm_host_sources RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/host/app/*.cc" "${SOURCE_DIR}/host/app/*.h"
     "${SOURCE_DIR}/host/terminal/*.cc" "${SOURCE_DIR}/host/terminal/*.h"
     "${SOURCE_DIR}/host/desktop/*.cc" "${SOURCE_DIR}/host/desktop/*.h"
     "${SOURCE_DIR}/programs/installer-host/*.cc" "${SOURCE_DIR}/programs/installer-host/*.h")
list(FILTER brelm_host_sources EXCLUDE REGEX "_test\\.cc$")
list(SORT brelm_host_sources)
