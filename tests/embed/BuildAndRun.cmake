# Configures, builds and runs the embedding project; fails on any step.
foreach(step
    "${CMAKE_COMMAND};-S;${SOURCE_DIR};-B;${BINARY_DIR};-G;${GENERATOR};-DBARCODE_READER_DIR=${BARCODE_READER_DIR}"
    "${CMAKE_COMMAND};--build;${BINARY_DIR};--target;embedding_check"
    "${BINARY_DIR}/embedding_check")
  execute_process(COMMAND ${step} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${step}")
  endif()
endforeach()
