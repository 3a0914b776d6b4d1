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

# Declares Target free of Qt: once every target of the project is known, the
# configuration fails if Target links a Qt target, however indirectly.
function(barcode_reader_qt_free target)
  set_property(GLOBAL APPEND PROPERTY BARCODE_READER_QT_FREE_TARGETS ${target})
endfunction()

# The targets Target links, however indirectly, into the variable Out.
function(barcode_reader_linked_closure target out)
  set(seen "")
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      list(APPEND pending ${aliased})
    endif()
    get_target_property(type ${current} TYPE)
    set(properties INTERFACE_LINK_LIBRARIES)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND properties LINK_LIBRARIES)
    endif()
    foreach(property IN LISTS properties)
      get_target_property(linked ${current} ${property})
      if(linked)
        foreach(item IN LISTS linked)
          # $<LINK_ONLY:X> and other wrappers name the target inside.
          string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
          list(APPEND pending ${item})
        endforeach()
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(barcode_reader_check_qt_free)
  get_property(targets GLOBAL PROPERTY BARCODE_READER_QT_FREE_TARGETS)
  foreach(target IN LISTS targets)
    barcode_reader_linked_closure(${target} linked)
    foreach(item IN LISTS linked)
      if(item MATCHES "^Qt[0-9]*::")
        message(FATAL_ERROR "${target} must stay free of Qt, but links ${item}")
      endif()
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL barcode_reader_check_qt_free)
