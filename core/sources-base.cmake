# Sources of the base units (data module, versions, logs, connections, helpers).
list(APPEND QV_CORE_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/LogFiles.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Version.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/AppVersionInfo.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/QuiventaVersion.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/StringsUtils.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/TicketBaiUtils.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/PortSettings.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ErpConnections.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ServiceStatus.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/VistaPaths.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/PrestaShopServerData.cpp
)
list(APPEND QV_CORE_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/LogFilesTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/VersionTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/StringsUtilsTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/ErpConnectionsTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/ServiceStatusTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/PrestaShopServerDataTest.cpp
)
