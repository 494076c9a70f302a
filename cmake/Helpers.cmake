# One GoogleTest executable from every *_test.cpp of a folder.
function(qp_gtest name dir)
  file(GLOB _tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  if(NOT _tests)
    return()
  endif()
  file(GLOB _support CONFIGURE_DEPENDS ${dir}/support/*.cpp)
  add_executable(${name} ${_tests} ${_support})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock)
  file(GLOB _main CONFIGURE_DEPENDS ${dir}/main.cpp)
  if(_main)
    target_sources(${name} PRIVATE ${_main})
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  # The environment goes through a launcher: a semicolon-separated ENVIRONMENT
  # property does not survive test discovery.
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR
    env QT_QPA_PLATFORM=offscreen QP_PROGRAM_DIR=${QP_PROGRAM_DIR} QP_SOURCE_DIR=${CMAKE_SOURCE_DIR})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
endfunction()

# One Qt Test executable per tst_*.cpp of a folder.
function(qp_qtests dir)
  file(GLOB _tests CONFIGURE_DEPENDS ${dir}/tst_*.cpp)
  file(GLOB _support CONFIGURE_DEPENDS ${dir}/support/*.cpp ${dir}/support/*.h)
  foreach(_t ${_tests})
    get_filename_component(_n ${_t} NAME_WE)
    add_executable(${_n} ${_t} ${_support})
    target_link_libraries(${_n} PRIVATE ${ARGN} Qt6::Test)
    add_test(NAME ${_n} COMMAND ${_n})
    set_tests_properties(${_n} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QP_PROGRAM_DIR=${QP_PROGRAM_DIR};QP_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
      TIMEOUT 300)
  endforeach()
endfunction()
