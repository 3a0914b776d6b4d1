# Settings every target of this project shares. Kept per target so that a parent
# project that pulls this one in with add_subdirectory keeps its own flags.
function(barcode_reader_target_defaults target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra)
  endif()
endfunction()

# Installs the manual page Page (a file beside the calling CMakeLists.txt) in
# section 1, compressed as Debian's policy asks.
function(barcode_reader_install_man_page page)
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND gzip -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/${page} > ${compressed}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${page}
    COMMENT "Compressing the manual page ${page}")
  string(MAKE_C_IDENTIFIER "${page}" target)
  add_custom_target(barcode_reader_man_${target} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
