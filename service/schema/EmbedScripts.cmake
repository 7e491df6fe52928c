# Writes the schema scripts into a C++ include file as raw string literals:
# one { "NAME", R"...(text)..." } entry per script, in name order.
# Called with -DSQL_DIR=<folder of the .sql files> -DOUT=<file to write>.
file(GLOB scripts RELATIVE "${SQL_DIR}" "${SQL_DIR}/V_*.sql")
list(SORT scripts)
set(text "// Generated from service/schema/sql at build time; do not edit.\n")
foreach(script IN LISTS scripts)
  file(READ "${SQL_DIR}/${script}" body)
  string(FIND "${body}" ")qvsql\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${script} holds the literal's closing mark")
  endif()
  get_filename_component(name "${script}" NAME_WE)
  string(APPEND text "{\"${name}\", R\"qvsql(${body})qvsql\"},\n")
endforeach()
file(WRITE "${OUT}.tmp" "${text}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
