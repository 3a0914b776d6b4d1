# `make package`: a Debian package of the two programs and their desktop files.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME barcode-reader)
set(CPACK_PACKAGE_VENDOR "The Barcode Reader developers")
set(CPACK_PACKAGE_CONTACT "The Barcode Reader developers <maintainers@barcodereader.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Reads a JAN (EAN-13) or CODE39 barcode out of a picture")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "A desktop tool: paste or open a picture, drag a rectangle across the barcode and\n"
    "read it as JAN (EAN-13) or CODE39; the result follows the rectangle while it is\n"
    "dragged. barcode-scan does the same on picture files from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's captions and messages are Japanese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic | fonts-noto-cjk")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
