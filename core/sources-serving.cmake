# Where serving an order reads its settings, for both programs.
list(APPEND QV_CORE_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/ServingSettings.cpp
)
