# What the trees built apart with clang (service/fuzz, service/tsan) share:
# clang itself, C++20 and ccache when there is one. WHY is what the tree
# needs clang for, told when another compiler is given.
macro(qv_clang_tree why)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "${why}: -DCMAKE_CXX_COMPILER=clang++-14")
  endif()
  set(CMAKE_CXX_STANDARD 20)
  set(CMAKE_CXX_STANDARD_REQUIRED ON)
  set(CMAKE_CXX_EXTENSIONS OFF)
  find_program(CCACHE_PROGRAM ccache)
  if(CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
  endif()
endmacro()
