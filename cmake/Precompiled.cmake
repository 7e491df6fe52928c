# Precompiled headers. A precompiled header serves only compilations with the
# flags it was built with, so each kind of target reuses the header of one
# carrier target of the same flags:
#   lib     our libraries and programs: the standard library
#   test    GoogleTest programs and their helpers: the standard library and GoogleTest
#   qt      the panel's library and program: Qt Widgets and Network too
#   qttest  the panel's QtTest programs: Qt Test too
# The carriers "lib" and "test" are made here, "qt" and "qttest" where Qt is
# found (gui/CMakeLists.txt).
set(QV_PCH_STD
  <algorithm> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <exception>
  <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream>
  <stdexcept> <string> <string_view> <thread> <utility> <vector>)
set(QV_PCH_CARRIER_SOURCE ${CMAKE_BINARY_DIR}/qv_pch_carrier.cpp)
file(CONFIGURE OUTPUT ${QV_PCH_CARRIER_SOURCE} CONTENT "// Carrier of a shared precompiled header.\n")

# qv_pch_carrier(<kind> LIBS <libraries...> HEADERS <headers...>): the
# target qv_pch_<kind> whose precompiled header (the standard headers and the
# HEADERS) the targets of that kind reuse; LIBS give it their flags.
function(qv_pch_carrier kind)
  cmake_parse_arguments(C "" "" "LIBS;HEADERS" ${ARGN})
  if(NOT QV_PCH)
    return()
  endif()
  add_library(qv_pch_${kind} OBJECT ${QV_PCH_CARRIER_SOURCE})
  qv_warnings(qv_pch_${kind})
  target_link_libraries(qv_pch_${kind} PRIVATE ${C_LIBS})
  target_precompile_headers(qv_pch_${kind} PRIVATE ${QV_PCH_STD} ${C_HEADERS})
  # Through ccache, the carrier writes the header's checksum beside it in the
  # same step (cmake/pch-sum.sh), so that no compilation sees a stale one.
  if(CMAKE_CXX_COMPILER_LAUNCHER)
    set_property(TARGET qv_pch_${kind} PROPERTY CXX_COMPILER_LAUNCHER
      sh ${CMAKE_SOURCE_DIR}/cmake/pch-sum.sh ${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
endfunction()

# qv_pch(<target> <kind>): <target> compiles with the precompiled header of
# its kind.
function(qv_pch target kind)
  if(QV_PCH)
    target_precompile_headers(${target} REUSE_FROM qv_pch_${kind})
  endif()
endfunction()

# qv_pch_remaining(<dir>): every library and program under <dir> that has no
# precompiled header yet gets the one of its kind ("qt" for what links Qt or
# the panel's library, else "lib").
function(qv_pch_remaining dir)
  if(NOT QV_PCH)
    return()
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|EXECUTABLE)$" OR t MATCHES "^qv_pch_")
      continue()
    endif()
    get_target_property(reuse ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(own ${t} PRECOMPILE_HEADERS)
    if(reuse OR own)
      continue()
    endif()
    get_target_property(libs ${t} LINK_LIBRARIES)
    if(libs MATCHES "Qt6::|gui_lib")
      qv_pch(${t} qt)
    else()
      qv_pch(${t} lib)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d IN LISTS subdirs)
    qv_pch_remaining(${d})
  endforeach()
endfunction()

qv_pch_carrier(lib LIBS Threads::Threads)
qv_pch_carrier(test LIBS GTest::gtest Threads::Threads HEADERS <gtest/gtest.h>)
