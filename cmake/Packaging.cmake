# `make package`: a Debian package of the two programs and their desktop files.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME barcode-reader)
set(CPACK_PACKAGE_VENDOR "The Barcode Reader developers")
set(CPACK_PACKAGE_CONTACT "The Barcode Reader developers <maintainers@barcodereader.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Reads a JAN (EAN-13) or CODE39 barcode out of a picture")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "A desktop tool: paste, open or drop a picture, drag a rectangle across the\n"
    "barcode and read it as JAN (EAN-13) or CODE39; the result follows the\n"
    "rectangle while it is dragged. A tolerant reading reads photographs and\n"
    "scans. barcode-scan does the same on picture files from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's readers for WebP, TIFF and more, beside the ones Qt Gui brings; the
# libraries are worked out from the programs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-image-formats-plugins, qt6-translations-l10n")
# The window's captions and messages are Japanese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic | fonts-noto-cjk")
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
# What Debian's policy asks of every package: its changelog, compressed, and
# its copyright in the machine-readable form, the licence's text indented.
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
set(changelog ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the changelog")
add_custom_target(barcode_reader_changelog ALL DEPENDS ${changelog})
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_lines)
list(FIND license_lines "Permission is hereby granted, free of charge, to any person obtaining a copy"
     license_start)
list(SUBLIST license_lines ${license_start} -1 license_lines)
set(LICENSE_TEXT "")
foreach(line IN LISTS license_lines)
  if(line STREQUAL "")
    string(APPEND LICENSE_TEXT " .\n")
  else()
    string(APPEND LICENSE_TEXT " ${line}\n")
  endif()
endforeach()
string(STRIP "${LICENSE_TEXT}" LICENSE_TEXT)
set(LICENSE_TEXT " ${LICENSE_TEXT}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in
               ${PROJECT_BINARY_DIR}/packaging/copyright @ONLY)
install(FILES ${changelog} ${PROJECT_BINARY_DIR}/packaging/copyright DESTINATION ${doc_dir})

include(CPack)
