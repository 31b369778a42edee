# Deployment settings, compiled in. The defaults live in the reserved velka.test domain so that
# no build reaches a real host by accident; a deployment sets the real values at configure time.
set(VELKA_MAKER_DOMAIN "velka.test" CACHE STRING "The maker's domain (any https subdomain may call commands)")
set(VELKA_PLATFORM_HOST "panel.velka.test" CACHE STRING "Host of the platform origin")
set(VELKA_SECOND_HOST "play.velka.test" CACHE STRING "Second https host of the maker's domain")
set(VELKA_IDENTIFIER "zz.velka.desktop.inventory" CACHE STRING "Reverse-domain identifier")
set(VELKA_SIGNIN_SERVICE "velka.test.desktop" CACHE STRING "Credential-store service name of the shared sign-in")
set(VELKA_INSTALLER_SIGNER_FPR "" CACHE STRING "OpenPGP fingerprint of the installer publisher key")
set(VELKA_INSTALLER_SIGNER_KEY "" CACHE FILEPATH "Binary OpenPGP public key of the installer publisher")
set(VELKA_INSTALLER_AUTHENTICODE_SIGNER "" CACHE STRING
    "SHA-256 hash (hex) of the code-signing certificate that signs the .exe and .msi installers")
