# The one status table (docs/status_table.txt), turned at build time into
# kelvctl's rows, docs/statuses.md and a compile-time check against the
# headers. Targets:
#   kelvapi_status_table  the generated files, in <build>/generated and <build>/docs
#   status_docs           rewrites the committed docs/statuses.md from the table
set(KELVAPI_STATUS_TABLE ${PROJECT_SOURCE_DIR}/docs/status_table.txt)
set(KELVAPI_STATUS_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/status_table.cmake)
set(KELVAPI_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(KELVAPI_STATUS_ROWS ${KELVAPI_GENERATED_DIR}/kelvctl/status_table.inc)
set(KELVAPI_STATUS_CHECK ${KELVAPI_GENERATED_DIR}/status_table_check.h)
set(KELVAPI_STATUS_DOCS ${CMAKE_BINARY_DIR}/docs/statuses.md)
file(MAKE_DIRECTORY ${KELVAPI_GENERATED_DIR}/kelvctl ${CMAKE_BINARY_DIR}/docs)

add_custom_command(
  OUTPUT ${KELVAPI_STATUS_ROWS} ${KELVAPI_STATUS_CHECK} ${KELVAPI_STATUS_DOCS}
  COMMAND ${CMAKE_COMMAND} -DMODE=generate -DTABLE=${KELVAPI_STATUS_TABLE}
    -DCXX_OUT=${KELVAPI_STATUS_ROWS} -DCHECK_OUT=${KELVAPI_STATUS_CHECK} -DMD_OUT=${KELVAPI_STATUS_DOCS}
    -P ${KELVAPI_STATUS_SCRIPT}
  DEPENDS ${KELVAPI_STATUS_TABLE} ${KELVAPI_STATUS_SCRIPT}
  COMMENT "Generating the status names and docs/statuses.md from docs/status_table.txt"
  VERBATIM)
add_custom_target(kelvapi_status_table ALL DEPENDS ${KELVAPI_STATUS_ROWS} ${KELVAPI_STATUS_CHECK} ${KELVAPI_STATUS_DOCS})

add_custom_target(status_docs
  COMMAND ${CMAKE_COMMAND} -E copy ${KELVAPI_STATUS_DOCS} ${PROJECT_SOURCE_DIR}/docs/statuses.md
  DEPENDS kelvapi_status_table
  COMMENT "Writing docs/statuses.md from docs/status_table.txt")
