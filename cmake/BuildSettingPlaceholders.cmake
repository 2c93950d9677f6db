# The placeholder values of the settings a build for a real service must set, on reserved names
# and addresses: the defaults of BuildSettings.cmake, and what scripts/package refuses.
set(BRELM_PLACEHOLDER_authEndpointUrl "https://brelm.example.org/drivers/auth")
set(BRELM_PLACEHOLDER_helpPageUrl "https://printers.example.org/")
set(BRELM_PLACEHOLDER_printServerAddress "192.0.2.10")
set(BRELM_PLACEHOLDER_tokenMultiplier "7919")
