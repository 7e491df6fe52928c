# The customer pole display on a serial port.
list(APPEND QV_AREA_SOURCES
  DisplayTPV.cpp
)

qv_test(business_dormant_display_tests
  SOURCES
    tests/DisplayTPVTest.cpp
  LIBS business_all
)
